// The builder: lays out DOS structures in the simulated PC's memory.
//
// Three levels:
//   1. bytes, words, far pointers, texts and layout records at seg:off;
//   2. one writer per DOS structure (MCB, PSP, environment, device header,
//      file table block and entries, list of lists per DOS version, DOS 4+
//      sub-blocks, current directory structures, disk buffers, option ROM
//      headers, BIOS data area), each with a layout struct whose offsets are
//      checked by static_assert;
//   3. build_basic_machine(): a whole consistent PC with DOS from a few
//      options, and helpers that change it afterwards (residents, blocks,
//      upper memory), plus check_machine() that lists what is inconsistent.
//
// A test makes exactly the structures its case needs: either a basic
// machine changed in one place, or sim::reset() and a few writers.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dosaccess/layout/bios_data_area.h"
#include "dosaccess/layout/cds.h"
#include "dosaccess/layout/device_header.h"
#include "dosaccess/layout/disk_buffer.h"
#include "dosaccess/layout/dpb.h"
#include "dosaccess/layout/file_table.h"
#include "dosaccess/layout/list_of_lists.h"
#include "dosaccess/layout/mcb.h"
#include "dosaccess/layout/option_rom.h"
#include "dosaccess/layout/psp.h"
#include "dosaccess/layout/stacks.h"
#include "dosaccess/list_of_lists.h"
#include "dosaccess/machine/machine.h"
#include "sim/sim.h"

namespace sim {

// ---------------------------------------------------------------------------
// Layout records: the program's own declarations (src/dosaccess/layout/),
// packed, little-endian as in memory. Their fields are unaligned: copy one
// before binding it to a reference (EXPECT_EQ takes its arguments by
// reference; write EXPECT_EQ(+mcb.size, 0x10) or copy the field into a local
// first).

// ---------------------------------------------------------------------------
// Level 1: bytes, words, far pointers, texts, records

void put_byte(FarPtr at, uint8_t v);
void put_word(FarPtr at, uint16_t v);
void put_far(FarPtr at, FarPtr v);
void put_text(FarPtr at, std::string_view text);    // no terminator
void put_asciiz(FarPtr at, std::string_view text);  // with 00h
void fill(FarPtr at, uint32_t n, uint8_t v);        // offsets wrap in the segment
// Copies a layout record in or out of memory at seg:off.
template <class T> void put(FarPtr at, const T& record) {
    poke_block(at.seg, at.off, &record, (uint16_t)sizeof(T));
}
template <class T> T get(FarPtr at) {
    T record;
    peek_block(at.seg, at.off, &record, (uint16_t)sizeof(T));
    return record;
}
// An 8-byte name field: text cut to 8 and padded with pad (blanks for device
// names, zeros for MCB names).
void set_name8(char (&field)[8], std::string_view text, char pad);
// The 11-byte FCB form of "NAME.EXT" ("NAME    EXT").
std::string fcb_name(std::string_view dotted);

// ---------------------------------------------------------------------------
// Level 2: one writer per structure

// DOS versions the builder knows: 2.x, 3.0, 3.1-3.3, 4.x, 5+.
enum class DosLayout : uint8_t { dos2, dos30, dos31, dos4, dos5 };
DosLayout layout_for(uint8_t major, uint8_t minor);

// MCB at segment seg.
void write_mcb(uint16_t seg, char signature, uint16_t owner, uint16_t size,
               std::string_view name = "");
McbHeader read_mcb(uint16_t seg);

struct PspFields {
    uint16_t parent = 0;            // 0: the PSP itself
    uint16_t environment = 0;
    uint16_t memory_top = 0;        // 0: the end of the PSP's own block
    FarPtr terminate = {0, 0};      // 0000:0000: the parent's values are
    FarPtr ctrl_break = {0, 0};     //   used when the parent PSP holds them
    FarPtr critical_error = {0, 0};
    std::string command_tail;       // bytes after the program name, e.g. " /50"
    uint16_t handle_count = 20;
    FarPtr handle_table = {0, 0};   // 0000:0000: PSP:0018
};
// A PSP at segment psp (the block's MCB must be at psp - 1 for the defaults).
// The command tail is cut to 126 bytes and ended with 0Dh.
void write_psp(uint16_t psp, const PspFields& desc);
void set_command_tail(uint16_t psp, std::string_view tail);

// An environment: the variables ("NAME=value"), a second 00h, and when
// program_path is not empty the count word 0001h and the path with its 00h.
// Returns the bytes used.
uint16_t write_environment(uint16_t seg, const std::vector<std::string>& variables,
                           std::string_view program_path);

// Device headers. Character devices get their name blank-padded.
void write_device(FarPtr at, FarPtr next, uint16_t attributes, uint16_t strategy,
                  uint16_t interrupt, std::string_view name);
void write_block_device(FarPtr at, FarPtr next, uint16_t attributes, uint16_t strategy,
                        uint16_t interrupt, uint8_t units);
// Inserts the header at dev into the chain after the header at after.
void link_device_after(FarPtr after, FarPtr dev);
// The chain's headers from first, in order (stops at offset FFFFh or after
// 100 headers).
std::vector<FarPtr> device_chain(FarPtr first);
const FarPtr END_OF_CHAIN = {0xFFFF, 0xFFFF};

// System file table / FCB table blocks: a header and count zeroed entries of
// the layout's entry size (40, 53 or 59 bytes). Returns the block's size in
// bytes.
uint16_t entry_size(DosLayout layout);
uint16_t write_table_block(FarPtr at, FarPtr next, uint16_t count, DosLayout layout);
struct FileEntry {
    uint16_t open_count = 1;
    std::string name;           // "NAME.EXT" or already 11 bytes in FCB form
    uint16_t owner_psp = 0;     // not stored on DOS 2
    uint16_t open_mode = 2;
    uint32_t size = 0;
};
void write_file_entry(FarPtr block, uint16_t index, DosLayout layout, const FileEntry& e);

// The list of lists: the program's record of it (LolView) and the fields
// only a writer needs. write_list_of_lists puts each field at its version's
// offset and leaves out what the version lacks (nul_offset is the layout's,
// not the writer's); the word at LoL-2 gets first_mcb and the NUL header in
// the list links nul_next. The defaults are a list that leads nowhere.
struct ListOfLists : LolView {
    uint16_t first_mcb = 0;
    FarPtr nul_next = END_OF_CHAIN;
    FarPtr clock_device = END_OF_CHAIN, con_device = END_OF_CHAIN;
    uint8_t boot_drive = 3;             // DOS 4+
    uint16_t extended_kb = 0;           // DOS 4+
    ListOfLists();
};
void write_list_of_lists(FarPtr at, DosLayout layout, const ListOfLists& lol);
// The list at `at`, read by the program's views of the layouts (fields the
// version lacks are 0, as the program sees them). Written back, the list
// keeps what the record holds; the fields it does not hold (the NUL
// header's routines, DOS 4's IFS pointers) get the writer's values again,
// the ones the basic machine has.
ListOfLists list_of_lists(FarPtr at, DosLayout layout);

// A DOS 4+ sub-block header at segment seg (its data at seg + 1).
void write_sub_block(uint16_t seg, char type, uint16_t size, std::string_view name = "");

// Current directory structures for drives A: .. (count) with "X:\" paths;
// drives up to valid_drives are marked physical.
void write_cds(FarPtr at, DosLayout layout, uint8_t count, uint8_t valid_drives,
               FarPtr first_dpb);

// Drive parameter blocks for units drives, linked in order. Returns the
// address after the last one.
FarPtr write_dpbs(FarPtr at, DosLayout layout, uint8_t drives, FarPtr driver,
                  uint16_t bytes_per_sector = 512);
uint16_t dpb_size(DosLayout layout);

// Disk buffers at the given addresses, linked in order: DOS 2 and 3 by far
// pointers ending FFFF:FFFF; DOS 4+ by offsets in the segment of the first,
// circular (all must share that segment). Headers only; the data after each
// header is left as it is.
void write_buffers(DosLayout layout, const std::vector<FarPtr>& buffers);
// DOS 4.0x: the buffer record at `at` and its hash-chain heads at `heads`;
// the buffers are dealt to `chains` circles in turn. `long_form` writes the
// longer record (01h at 0Ch, the EMS mode at 17h) instead of the short one
// (the EMS mode at 0Ch); ems_mode FFh says the buffers are not in EMS;
// head_page is every head's EMS page word.
void write_buffer_info_dos4(FarPtr at, FarPtr heads, const std::vector<FarPtr>& buffers, uint16_t chains,
                            bool long_form, uint8_t ems_mode = 0xFF, uint16_t head_page = 0xFFFF);
void write_buffer_info_dos5(FarPtr at, FarPtr first_buffer, uint16_t lookahead_count,
                            bool in_hma);
uint16_t buffer_header_size(DosLayout layout);

// Stacks (sub-block 'S' data at data_seg:0): count entries of stack_size
// bytes; statuses (0 free, 1 in use, 3 corrupted), missing ones 0, are the
// first bytes of 8-byte entries at entries.
void write_stacks(uint16_t data_seg, uint16_t count, uint16_t stack_size, FarPtr entries,
                  const std::vector<uint8_t>& statuses = {});

// An option ROM at seg:0: the header (55h AAh, size in 512-byte units, a
// jump), text right after it, zeros to the end, and a last byte that makes
// the byte sum of the ROM 0 (mod 256), as the BIOS checks.
void write_option_rom(uint16_t seg, uint8_t size_512, std::string_view text = "");

BiosDataArea read_bda();
void write_bda(const BiosDataArea& bda);

// ---------------------------------------------------------------------------
// Residents: handlers at addresses inside their own memory, chaining.

// Answers a call (returns true) or passes it on (returns false): the
// previous vector's handler then runs with the same registers, as a
// resident's far jump to the old vector does.
using ResidentHandler = std::function<bool(Registers&)>;

// Installs a resident on vector: registers a handler at `at` (which should
// lie in the resident's memory block), writes a far jump to the previous
// vector there (EAh, offset, segment: what the code of a chaining resident
// looks like) and points the vector at it. Returns the previous vector.
FarPtr install_resident(uint8_t vector, FarPtr at, ResidentHandler handler);

// A multiplex (INT 2Fh) id that answers its installation check (AL=00h)
// with the given AL, e.g. FFh.
void install_mux_id(FarPtr at, uint8_t id, uint8_t answer = 0xFF);
// SHARE: AX=1000h answers AL=FFh.
void install_share(FarPtr at);
// Windows: enhanced mode answers AX=1600h with AL=major, AH=minor; standard
// or real mode answers AX=4680h with AX=0000h instead.
void install_windows(FarPtr at, bool enhanced = true, uint8_t major = 3, uint8_t minor = 10);
// A DOS extender: AX=F100h answers AL=FFh, SI=444Fh, DI=5358h.
void install_dos_extender(FarPtr at);
// HMA query of DOS 5+: AX=4A01h answers BX = free bytes, ES:DI the first
// free byte (FFFF:xxxx).
void install_hma_query(FarPtr at, uint16_t free_bytes, uint16_t first_free_offset = 0xFFFF - 0x0FFF);
// MSCDEX: INT 2Fh AX=1500h answers BX = count, CX = first (0 = A:);
// AX=150Bh with CX = a drive answers BX=ADADh and AX non-zero for its CD-ROM
// drives. The drives' directory structures should carry the network and
// physical flags, as MSCDEX sets them.
void install_mscdex(FarPtr at, uint8_t first_drive, uint8_t count);
// XMS: AX=4300h answers AL=80h, AX=4310h gives ES:BX = entry; the far entry
// answers functions 00h (version 3.00, HMA present), 03h-07h (A20) and 08h
// (free KB: extended memory minus the HMA). Also hooks INT 15h AH=88h to
// answer AX=0 (XMS owns the extended memory), at at + 10h.
void install_xms(FarPtr at, FarPtr entry);
// QEMM: INT 2Fh with AH=mux id: AL=00h answers AL=FFh; AL=01h with
// BX=5145h CX=4D4Dh DX=3432h answers BX=4F4Bh and ES:DI = entry; the far
// entry with AH=12h answers CF clear and BX = first_umb (CF set when 0).
void install_qemm(FarPtr at, FarPtr entry, uint8_t mux_id, uint16_t first_umb);

// Alternate multiplex (INT 2Dh) resident: AL=00h answers AL=FFh, CX =
// version, DX:DI = signature (written at signature_at: manufacturer and
// product blank-padded to 8, description with 00h); AL=01h answers AL=00h
// when private_entry is 0000:0000, else AL=FFh and DX:BX = private_entry.
struct AmisFields {
    uint8_t mux = 0;
    std::string manufacturer, product, description;
    uint8_t major = 1, minor = 0;
    FarPtr signature_at = {0, 0};
    FarPtr private_entry = {0, 0};
};
void install_amis(FarPtr at, const AmisFields& desc);

// EMS: a driver with the device header "EMMXXXX0" at driver_seg:0000 (so the
// name sits at offset 0Ah of the INT 67h handler's segment), its INT 67h
// handler at driver_seg:0100, linked into the device chain after the NUL
// header at nul when nul is not 0000:0000. Calls enable_ems.
void install_ems(uint16_t driver_seg, EmsConfig config, FarPtr nul);

// ---------------------------------------------------------------------------
// Level 3: the basic machine

enum class UpperMemory : uint8_t {
    none,
    linked,     // DOS 5+ style: 9FFFh 'M' owner 8 "SC" up to the UMB start,
                // the last conventional block is 'M'
    unlinked,   // the same blocks, but the last conventional block is 'Z'
};

struct ResidentFields {
    std::string name;               // MCB name (DOS 4+) and program name
    uint16_t paras = 0x100;         // program block size (PSP included)
    std::string path;               // environment trailer; default C:\NAME.COM
    bool environment = true;        // gets an environment block of its own
    std::string command_tail;
};

struct MachineOptions {
    uint8_t dos_major = 5, dos_minor = 0;   // 2.11, 3.0, 3.30, 4.01, 5.0, 6.22...
    uint8_t machine_id = 0xFC;
    Adapter adapter = Adapter::vga;
    uint16_t conventional_kb = 640;
    uint32_t extended_kb = 3072;
    bool ems = false;
    uint16_t ems_frame = 0xE000;
    uint16_t ems_pages = 64;
    bool ems_device_header = true;  // EMMXXXX0 linked into the device chain
    std::vector<EmsHandleInfo> ems_handles = {{8, ""}};  // open handles, 0 first
    bool dos_high = false;          // DOS 5+: DOS and its buffers in the HMA
    uint16_t hma_free = 0;          // DOS 5+: bytes free in the HMA (4A01h)
    bool xms = false;
    bool qemm = false;
    uint8_t qemm_mux_id = 0xD2;
    bool windows = false;           // enhanced mode 3.10
    bool share = false;             // DOS 3+
    bool dos_extender = false;      // answers INT 2Fh AX=F100h
    std::string rom_date = "01/01/92";  // F000:FFF5, 8 bytes, any bytes
    UpperMemory upper_memory = UpperMemory::none;
    uint16_t umb_start = 0xD000;
    uint16_t umb_paras = 0x1FFF;    // the free 'Z' block's size in upper memory
    uint16_t files = 30;            // SFT entries (5 in DOS's data, rest in a block)
    // The tables after DOS's own, when the rest is split over several
    // blocks (FreeDOS: 3 and 12 for FILES=20); empty: one block of files - 5.
    std::vector<uint16_t> file_blocks;
    uint16_t fcbs = 4;
    bool fcb_table = true;          // DOS 3+; false: no FCBS= table, its pointer 0000:0000 (FreeDOS)
    uint16_t buffers = 15;
    uint16_t buffer_hash_chains = 4;  // DOS 4.0x: the circles the buffers hang in (at most 8)
    bool buffer_record_long = true;   // DOS 4.0x: the long buffer record (short: false)
    uint16_t buffer_head_page = 0xFFFF; // DOS 4.0x: the heads' EMS page word
    uint8_t lastdrive = 5;          // E:
    uint8_t block_devices = 3;      // A: B: C: (A: and B: diskettes when there are more)
    uint8_t cpu_family = 3;         // Hardware::cpu_family
    uint32_t cpuid_signature = 0;   // Hardware::cpuid_signature (0: no CPUID)
    uint16_t vesa_version = 0;      // Hardware::vesa_version (0: no VESA BIOS)
    std::string vesa_oem;
    uint16_t vesa_memory_64k = 4;   // Hardware::vesa_memory_64k
    uint16_t stacks = 9, stack_size = 128;
    char switch_char = '/';
    std::string arguments;          // QUARN's command tail without the leading blank
    bool quarn_variable = false;    // QUARN=quarn_value in its environment
    std::string quarn_value;
    std::string program_path = "C:\\QUARN.EXE";  // after QUARN's environment (DOS 3+)
    std::vector<ResidentFields> residents;  // between the command interpreter and QUARN
    uint16_t program_paras = 0x1000;     // QUARN's block, PSP included
    std::string folder;             // host folder standing for C:\ ("": none)
    KeyMode key_mode = KeyMode::console;
};

// Where the basic machine put things.
struct Machine {
    DosLayout layout;
    uint16_t dos_segment;           // N: segment of the list of lists and NUL
    FarPtr list_of_lists;
    uint16_t first_mcb;
    FarPtr nul;
    FarPtr first_sft;
    FarPtr fcb_table;               // FFFF:FFFF on DOS 2
    FarPtr cds;                     // FFFF:FFFF on DOS 2
    FarPtr buffers;                 // the LoL's buffer pointer
    FarPtr first_dpb;
    uint16_t system_block;          // MCB of the owner-8 block
    uint16_t command_psp, command_env;
    std::vector<uint16_t> resident_psps;
    uint16_t quarn_psp, quarn_env;
    uint16_t free_mcb;              // the free block after QUARN
    uint16_t top;                   // conventional_kb * 64
    uint16_t umb_first;             // first MCB of the upper memory chain, 0 none
    FarPtr ems_handler, xms_entry, qemm_entry;
};

// Resets the PC (sim::reset with the options' hardware) and builds it. The
// layout, low to high: IVT, BDA, DOS data area at 0050h, the BIOS part of DOS
// at 0070h (CON AUX PRN CLOCK$ disk COM1 LPT1 LPT2 LPT3 COM2 COM3 COM4
// headers), the DOS segment N with the list of lists at N:0026 holding NUL,
// the first five SFT entries and the DOS kernel, a disk buffer right below
// the first drive parameter block, the drive parameter blocks up to the
// first MCB; then the MCB chain: DOS system block (owner 8; on DOS 4+ named
// "SD" with sub-blocks D for the drivers loaded by DEVICE=, F, X, B, L, S),
// the command interpreter's program block (parent = itself) and its
// environment, the residents (environment, program), QUARN's environment
// (variables of the interpreter's plus QUARN= when set, trailer
// "C:\QUARN.EXE") and program block (named "QUARN", command tail from
// arguments), and free memory to the top ('Z'). DOS's INT 20h-2Fh services
// live in N; INT 22h-24h point into the command interpreter. SHARE, Windows
// and a DOS extender are resident programs loaded after the listed
// residents; XMS, EMS and QEMM are DEVICE= drivers (sub-blocks 'D' on DOS
// 4+), linked into the device chain after NUL. All programs' PSP:02h hold
// the top of conventional memory, as when DOS loaded them. The sim's DOS
// state matches (version, LoL, current PSP, ...).
Machine build_basic_machine(const MachineOptions& options = MachineOptions());
// The machine the last build_basic_machine made.
const Machine& basic_machine();

// Changing a machine afterwards. Blocks are taken first-fit from the chain
// that starts at chain_first (0: the conventional chain), splitting a free
// block as DOS does. Returns the data segment (MCB + 1), 0 when no free block
// is large enough.
uint16_t allocate_block(uint16_t owner, uint16_t paras, std::string_view name = "",
                        uint16_t chain_first = 0);
// The owner of the block whose data starts at seg.
void set_owner(uint16_t seg, uint16_t owner);
// Marks the block whose data starts at seg free (owner 0), as INT 21h AH=49h.
void free_block(uint16_t seg);
// Loads a resident program after the fact: environment and program block
// allocated first-fit (so in the free memory after QUARN, or in upper memory
// when chain_first is the UMB chain). Returns its PSP.
uint16_t load_resident(const ResidentFields& desc, uint16_t chain_first = 0);
// Adds an upper memory chain to a basic machine built without one; returns
// its first MCB.
uint16_t add_upper_memory(UpperMemory kind, uint16_t start = 0xD000, uint16_t paras = 0x1FFF);

// ---------------------------------------------------------------------------
// Consistency

// What is wrong with the machine as it stands in memory and in the sim's DOS
// state: MCB chains that do not end or do not reach the top, sizes that do
// not add up, owners that are not PSPs, PSPs whose parent or environment is
// wrong, a list of lists that does not point at real tables (NUL first,
// device, SFT, FCB, buffer and DPB chains that do not end, CDS missing), a
// current PSP or transfer buffer outside QUARN's block, a BDA memory size
// that disagrees with INT 12h, an EMS manager without its name. Empty when
// all is well. Each fault is one line of text.
std::vector<std::string> check_machine();

}  // namespace sim
