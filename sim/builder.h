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

#include "dosaccess/machine/machine.h"
#include "sim/sim.h"

namespace sim {

// ---------------------------------------------------------------------------
// Layout records (packed, little-endian as in memory). Their fields are
// unaligned: copy one before binding it to a reference (EXPECT_EQ takes its
// arguments by reference; write EXPECT_EQ(+mcb.size, 0x10) or copy the
// field into a local first).

#pragma pack(push, 1)

struct McbLayout {
    uint8_t signature;      // 'M' or 'Z'
    uint16_t owner;         // PSP, 0 free, 8 DOS
    uint16_t size;          // paragraphs, header not counted
    uint8_t reserved[3];
    char name[8];           // DOS 4+: program or system name, zero-padded
};
static_assert(sizeof(McbLayout) == 16);
static_assert(__builtin_offsetof(McbLayout, owner) == 1);
static_assert(__builtin_offsetof(McbLayout, size) == 3);
static_assert(__builtin_offsetof(McbLayout, name) == 8);

// A DOS 4+ sub-block of the DOS system data block: an MCB-like header.
struct SubBlockLayout {
    uint8_t type;           // one of D E I T F X C B L S
    uint16_t data_segment;  // the paragraph after this header
    uint16_t size;          // paragraphs
    uint8_t reserved[3];
    char name[8];           // D and I: the driver's file name
};
static_assert(sizeof(SubBlockLayout) == 16);
static_assert(__builtin_offsetof(SubBlockLayout, size) == 3);
static_assert(__builtin_offsetof(SubBlockLayout, name) == 8);

struct PspLayout {
    uint8_t int20[2];       // CD 20
    uint16_t memory_top;    // 02h: first paragraph after the block
    uint8_t reserved04;
    uint8_t call_dos[5];    // 05h: far call to the DOS dispatcher
    FarPtr terminate;       // 0Ah
    FarPtr ctrl_break;      // 0Eh
    FarPtr critical_error;  // 12h
    uint16_t parent;        // 16h
    uint8_t handles[20];    // 18h: job file table
    uint16_t environment;   // 2Ch
    FarPtr stack;           // 2Eh: SS:SP at the last DOS call
    uint16_t handle_count;  // 32h
    FarPtr handle_table;    // 34h
    FarPtr previous_psp;    // 38h
    uint8_t reserved3c[20];
    uint8_t int21_retf[3];  // 50h: CD 21 CB
    uint8_t reserved53[9];
    uint8_t fcb1[16];       // 5Ch
    uint8_t fcb2[20];       // 6Ch
    uint8_t tail_length;    // 80h
    char tail[127];         // 81h: ends with 0Dh
};
static_assert(sizeof(PspLayout) == 256);
static_assert(__builtin_offsetof(PspLayout, memory_top) == 0x02);
static_assert(__builtin_offsetof(PspLayout, terminate) == 0x0A);
static_assert(__builtin_offsetof(PspLayout, ctrl_break) == 0x0E);
static_assert(__builtin_offsetof(PspLayout, critical_error) == 0x12);
static_assert(__builtin_offsetof(PspLayout, parent) == 0x16);
static_assert(__builtin_offsetof(PspLayout, environment) == 0x2C);
static_assert(__builtin_offsetof(PspLayout, handle_count) == 0x32);
static_assert(__builtin_offsetof(PspLayout, handle_table) == 0x34);
static_assert(__builtin_offsetof(PspLayout, fcb1) == 0x5C);
static_assert(__builtin_offsetof(PspLayout, tail_length) == 0x80);

struct DeviceHeaderLayout {
    FarPtr next;            // offset FFFFh ends the chain
    uint16_t attributes;    // bit 15: character device
    uint16_t strategy;
    uint16_t interrupt;
    char name[8];           // block device: byte 0 = number of units
};
static_assert(sizeof(DeviceHeaderLayout) == 18);
static_assert(__builtin_offsetof(DeviceHeaderLayout, attributes) == 4);
static_assert(__builtin_offsetof(DeviceHeaderLayout, name) == 10);

// Header of a system file table or FCB table block.
struct TableBlockLayout {
    FarPtr next;            // offset FFFFh ends the chain
    uint16_t count;         // entries in this block; they follow at +6
};
static_assert(sizeof(TableBlockLayout) == 6);

struct SftEntryDos2 {
    uint8_t open_count;     // 00h
    uint8_t open_mode;
    uint8_t attribute;
    uint8_t drive;          // 0 character device, 1 = A:
    char name[11];          // 04h: FCB form
    uint8_t rest[25];
};
static_assert(sizeof(SftEntryDos2) == 40);
static_assert(__builtin_offsetof(SftEntryDos2, name) == 4);

struct SftEntryDos3 {
    uint16_t open_count;    // 00h
    uint16_t open_mode;
    uint8_t attribute;
    uint16_t device_info;   // 05h
    FarPtr driver_or_dpb;   // 07h
    uint16_t first_cluster;
    uint16_t time, date;
    uint32_t size;          // 11h
    uint32_t position;      // 15h
    uint16_t relative_cluster;
    uint16_t absolute_cluster;
    uint16_t dir_sector;
    uint8_t dir_entry;
    char name[11];          // 20h
    FarPtr share_previous;  // 2Bh
    uint16_t machine;       // 2Fh
    uint16_t owner_psp;     // 31h
    uint16_t share_offset;  // 33h
};
static_assert(sizeof(SftEntryDos3) == 53);
static_assert(__builtin_offsetof(SftEntryDos3, size) == 0x11);
static_assert(__builtin_offsetof(SftEntryDos3, name) == 32);
static_assert(__builtin_offsetof(SftEntryDos3, owner_psp) == 49);

struct SftEntryDos4 {
    uint16_t open_count;    // 00h
    uint16_t open_mode;
    uint8_t attribute;
    uint16_t device_info;   // 05h
    FarPtr driver_or_dpb;   // 07h
    uint16_t first_cluster;
    uint16_t time, date;
    uint32_t size;          // 11h
    uint32_t position;      // 15h
    uint16_t relative_cluster;
    uint32_t dir_sector;    // 1Bh
    uint8_t dir_entry;
    char name[11];          // 20h
    FarPtr share_previous;  // 2Bh
    uint16_t machine;
    uint16_t owner_psp;     // 31h
    uint16_t share_offset;
    uint16_t absolute_cluster;  // 35h
    FarPtr ifs;             // 37h
};
static_assert(sizeof(SftEntryDos4) == 59);
static_assert(__builtin_offsetof(SftEntryDos4, name) == 32);
static_assert(__builtin_offsetof(SftEntryDos4, owner_psp) == 49);

// Lists of lists. Offsets from the address INT 21h AH=52h returns; the word
// before it (LoL-2) is the first MCB.
struct LolDos2 {
    FarPtr first_dpb;       // 00h
    FarPtr first_sft;       // 04h
    FarPtr clock;           // 08h
    FarPtr con;             // 0Ch
    uint8_t block_devices;  // 10h
    uint16_t max_sector;    // 11h
    FarPtr first_buffer;    // 13h
    DeviceHeaderLayout nul; // 17h
};
static_assert(sizeof(LolDos2) == 0x29);
static_assert(__builtin_offsetof(LolDos2, block_devices) == 0x10);
static_assert(__builtin_offsetof(LolDos2, max_sector) == 0x11);
static_assert(__builtin_offsetof(LolDos2, first_buffer) == 0x13);
static_assert(__builtin_offsetof(LolDos2, nul) == 0x17);

struct LolDos30 {
    FarPtr first_dpb;       // 00h
    FarPtr first_sft;       // 04h
    FarPtr clock;           // 08h
    FarPtr con;             // 0Ch
    uint8_t block_devices;  // 10h
    uint16_t max_sector;    // 11h
    FarPtr first_buffer;    // 13h
    FarPtr cds;             // 17h
    uint8_t lastdrive;      // 1Bh
    FarPtr string_area;     // 1Ch
    uint16_t string_size;   // 20h
    FarPtr fcb_table;       // 22h
    uint16_t fcb_protected; // 26h
    DeviceHeaderLayout nul; // 28h
};
static_assert(sizeof(LolDos30) == 0x3A);
static_assert(__builtin_offsetof(LolDos30, cds) == 0x17);
static_assert(__builtin_offsetof(LolDos30, lastdrive) == 0x1B);
static_assert(__builtin_offsetof(LolDos30, fcb_table) == 0x22);
static_assert(__builtin_offsetof(LolDos30, nul) == 0x28);

struct LolDos31 {           // DOS 3.1 to 3.3
    FarPtr first_dpb;       // 00h
    FarPtr first_sft;       // 04h
    FarPtr clock;           // 08h
    FarPtr con;             // 0Ch
    uint16_t max_sector;    // 10h
    FarPtr first_buffer;    // 12h
    FarPtr cds;             // 16h
    FarPtr fcb_table;       // 1Ah
    uint16_t fcb_protected; // 1Eh
    uint8_t block_devices;  // 20h
    uint8_t lastdrive;      // 21h
    DeviceHeaderLayout nul; // 22h
    uint8_t joined_drives;  // 34h
};
static_assert(sizeof(LolDos31) == 0x35);
static_assert(__builtin_offsetof(LolDos31, max_sector) == 0x10);
static_assert(__builtin_offsetof(LolDos31, first_buffer) == 0x12);
static_assert(__builtin_offsetof(LolDos31, cds) == 0x16);
static_assert(__builtin_offsetof(LolDos31, fcb_table) == 0x1A);
static_assert(__builtin_offsetof(LolDos31, block_devices) == 0x20);
static_assert(__builtin_offsetof(LolDos31, lastdrive) == 0x21);
static_assert(__builtin_offsetof(LolDos31, nul) == 0x22);

struct LolDos4 {            // DOS 4.x; DOS 5+ has the same layout (LolDos5)
    FarPtr first_dpb;       // 00h
    FarPtr first_sft;       // 04h
    FarPtr clock;           // 08h
    FarPtr con;             // 0Ch
    uint16_t max_sector;    // 10h
    FarPtr buffers;         // 12h: DOS 4 buffer record; DOS 5+ buffer info
    FarPtr cds;             // 16h
    FarPtr fcb_table;       // 1Ah
    uint16_t fcb_protected; // 1Eh
    uint8_t block_devices;  // 20h
    uint8_t lastdrive;      // 21h
    DeviceHeaderLayout nul; // 22h
    uint8_t joined_drives;  // 34h
    uint16_t setver_list;   // 35h
    FarPtr ifs_routine;     // 37h
    FarPtr ifs_chain;       // 3Bh
    uint16_t buffers_x;     // 3Fh: BUFFERS=x
    uint16_t buffers_y;     // 41h: secondary (look-ahead) buffers
    uint8_t boot_drive;     // 43h: 1 = A:
    uint8_t cpu386;         // 44h
    uint16_t extended_kb;   // 45h
};
static_assert(sizeof(LolDos4) == 0x47);
static_assert(__builtin_offsetof(LolDos4, buffers) == 0x12);
static_assert(__builtin_offsetof(LolDos4, fcb_protected) == 0x1E);
static_assert(__builtin_offsetof(LolDos4, buffers_x) == 0x3F);
static_assert(__builtin_offsetof(LolDos4, buffers_y) == 0x41);
using LolDos5 = LolDos4;

// Current directory structures: DOS 3 (81 bytes), DOS 4+ (88 bytes).
struct CdsDos3 {
    char path[67];          // "C:\"
    uint16_t flags;         // 43h: 4000h physical drive
    FarPtr dpb;             // 45h
    uint16_t start_cluster; // 49h
    FarPtr reserved;        // 4Bh: FFFF:FFFF
    uint16_t root_offset;   // 4Fh: 2
};
static_assert(sizeof(CdsDos3) == 81);
static_assert(__builtin_offsetof(CdsDos3, flags) == 0x43);

struct CdsDos4 {
    char path[67];
    uint16_t flags;         // 43h
    FarPtr dpb;             // 45h
    uint16_t start_cluster; // 49h
    FarPtr reserved;        // 4Bh
    uint16_t root_offset;   // 4Fh
    uint8_t device_type;    // 51h
    FarPtr ifs;             // 52h
    uint16_t ifs_data;      // 56h
};
static_assert(sizeof(CdsDos4) == 88);
static_assert(__builtin_offsetof(CdsDos4, ifs) == 0x52);

// Drive parameter blocks: DOS 2 (94 bytes with the current directory),
// DOS 3 (32), DOS 4+ (33: the FAT size became a word).
struct DpbDos2 {
    uint8_t drive, unit;
    uint16_t bytes_per_sector;
    uint8_t cluster_mask, cluster_shift;
    uint16_t reserved_sectors;
    uint8_t fats;
    uint16_t root_entries;
    uint16_t first_data_sector;
    uint16_t highest_cluster;
    uint8_t sectors_per_fat;    // 0Fh
    uint16_t first_dir_sector;
    FarPtr driver;              // 12h
    uint8_t media, accessed;
    FarPtr next;                // 18h: offset FFFFh ends
    uint16_t current_dir_cluster;
    char current_dir[64];       // 1Eh
};
static_assert(sizeof(DpbDos2) == 94);
static_assert(__builtin_offsetof(DpbDos2, next) == 0x18);

struct DpbDos3 {
    uint8_t drive, unit;
    uint16_t bytes_per_sector;
    uint8_t cluster_mask, cluster_shift;
    uint16_t reserved_sectors;
    uint8_t fats;
    uint16_t root_entries;
    uint16_t first_data_sector;
    uint16_t highest_cluster;
    uint8_t sectors_per_fat;    // 0Fh
    uint16_t first_dir_sector;
    FarPtr driver;              // 12h
    uint8_t media, accessed;
    FarPtr next;                // 18h
    uint16_t search_start;
    uint16_t free_clusters;     // 1Eh
};
static_assert(sizeof(DpbDos3) == 32);
static_assert(__builtin_offsetof(DpbDos3, next) == 0x18);

struct DpbDos4 {
    uint8_t drive, unit;
    uint16_t bytes_per_sector;
    uint8_t cluster_mask, cluster_shift;
    uint16_t reserved_sectors;
    uint8_t fats;
    uint16_t root_entries;
    uint16_t first_data_sector;
    uint16_t highest_cluster;
    uint16_t sectors_per_fat;   // 0Fh
    uint16_t first_dir_sector;
    FarPtr driver;              // 13h
    uint8_t media, accessed;
    FarPtr next;                // 19h
    uint16_t search_start;
    uint16_t free_clusters;     // 1Fh
};
static_assert(sizeof(DpbDos4) == 33);
static_assert(__builtin_offsetof(DpbDos4, next) == 0x19);

// Disk buffer headers: DOS 2 and 3 (16 bytes, far-linked, FFFF:FFFF ends),
// DOS 4+ (20 bytes, linked by offsets inside one segment, circular).
struct BufferDos3 {
    FarPtr next;            // 00h
    uint8_t drive;          // FFh unused
    uint8_t flags;
    uint16_t sector;
    uint8_t copies, sector_offset;
    FarPtr dpb;             // 0Ah
    uint16_t unused;
};
static_assert(sizeof(BufferDos3) == 16);

struct BufferDos4 {
    uint16_t next;          // 00h: offset of the next buffer
    uint16_t previous;      // 02h
    uint8_t drive, flags;
    uint32_t sector;        // 06h
    uint8_t copies;         // 0Ah
    uint16_t sector_offset;
    FarPtr dpb;             // 0Dh
    uint16_t reserved11;
    uint8_t reserved13;
};
static_assert(sizeof(BufferDos4) == 20);

// DOS 4: LoL+12h points at this record; its +2 is the first buffer.
struct BufferRecordDos4 {
    uint16_t reserved;
    FarPtr first;           // 02h
    uint8_t dirty;
    uint8_t padding;
};
static_assert(sizeof(BufferRecordDos4) == 8);
static_assert(__builtin_offsetof(BufferRecordDos4, first) == 2);

// DOS 5+: LoL+12h points at this record.
struct BufferInfoDos5 {
    FarPtr first;           // 00h
    uint16_t dirty;         // 04h
    FarPtr lookahead;       // 06h
    uint16_t lookahead_count;  // 0Ah: secondary cache when not 0
    uint8_t location;       // 0Ch: 1 = HMA
    FarPtr workspace;       // 0Dh
};
static_assert(sizeof(BufferInfoDos5) == 0x11);
static_assert(__builtin_offsetof(BufferInfoDos5, lookahead_count) == 0x0A);

// The data of an 'S' sub-block (STACKS=): the counts and a far pointer to the
// stack entries. The entries are 8 bytes each; their byte 0 is the status
// (0 free, 1 in use, 3 corrupted).
struct StacksLayout {
    uint16_t reserved0;
    uint16_t count;         // 02h
    uint16_t array_size;    // 04h
    uint16_t stack_size;    // 06h
    FarPtr data;            // 08h: the stacks' data segment
    uint16_t array_off;     // 0Ch: the control block array in that segment
    uint16_t last_off;      // 0Eh: its last entry
    uint16_t next_off;      // 10h: the entry of the next stack to hand out
};
static_assert(sizeof(StacksLayout) == 0x12);
static_assert(__builtin_offsetof(StacksLayout, data) == 8);
static_assert(__builtin_offsetof(StacksLayout, array_off) == 0x0C);
const uint16_t STACK_ENTRY_SIZE = 8;

struct OptionRomLayout {
    uint8_t signature[2];   // 55h AAh
    uint8_t size_512;       // size in 512-byte units
    uint8_t entry[3];       // jump to the initialisation code
};
static_assert(sizeof(OptionRomLayout) == 6);

struct BdaLayout {          // 0040:0000
    uint16_t com[4];        // 00h
    uint16_t lpt[3];        // 08h
    uint16_t ebda;          // 0Eh
    uint16_t equipment;     // 10h
    uint8_t post_flag;
    uint16_t memory_kb;     // 13h
    uint8_t reserved15[2];
    uint8_t shift_flags;    // 17h
    uint8_t shift_flags2;
    uint8_t alt_keypad;
    uint16_t key_head;      // 1Ah
    uint16_t key_tail;      // 1Ch
    uint16_t key_buffer[16];// 1Eh
    uint8_t floppy[11];     // 3Eh
    uint8_t video_mode;     // 49h
    uint16_t columns;       // 4Ah
    uint16_t page_size;     // 4Ch
    uint16_t page_offset;   // 4Eh
    uint16_t cursor[8];     // 50h: row high, column low
    uint16_t cursor_shape;  // 60h: start high, end low
    uint8_t active_page;    // 62h
    uint16_t crtc_base;     // 63h
    uint8_t mode_control;   // 65h
    uint8_t palette;        // 66h
    uint8_t reserved67[5];
    uint32_t ticks;         // 6Ch
    uint8_t midnight;       // 70h
    uint8_t break_flag;
    uint16_t reset_flag;    // 72h
    uint8_t disk[4];        // 74h
    uint8_t lpt_timeout[4]; // 78h
    uint8_t com_timeout[4]; // 7Ch
    uint16_t key_start;     // 80h
    uint16_t key_end;       // 82h
    uint8_t rows_minus_1;   // 84h
    uint16_t char_height;   // 85h
    uint8_t ega_info;       // 87h
    uint8_t ega_switches;   // 88h
    uint8_t vga_flags;      // 89h
    uint8_t dcc_index;      // 8Ah
    uint8_t rest[0x100 - 0x8B];
};
static_assert(sizeof(BdaLayout) == 0x100);
static_assert(__builtin_offsetof(BdaLayout, equipment) == 0x10);
static_assert(__builtin_offsetof(BdaLayout, memory_kb) == 0x13);
static_assert(__builtin_offsetof(BdaLayout, video_mode) == 0x49);
static_assert(__builtin_offsetof(BdaLayout, cursor) == 0x50);
static_assert(__builtin_offsetof(BdaLayout, cursor_shape) == 0x60);
static_assert(__builtin_offsetof(BdaLayout, crtc_base) == 0x63);
static_assert(__builtin_offsetof(BdaLayout, ticks) == 0x6C);
static_assert(__builtin_offsetof(BdaLayout, lpt_timeout) == 0x78);
static_assert(__builtin_offsetof(BdaLayout, com_timeout) == 0x7C);
static_assert(__builtin_offsetof(BdaLayout, rows_minus_1) == 0x84);
static_assert(__builtin_offsetof(BdaLayout, char_height) == 0x85);
static_assert(__builtin_offsetof(BdaLayout, ega_info) == 0x87);

#pragma pack(pop)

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
McbLayout read_mcb(uint16_t seg);

struct PspSpec {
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
void write_psp(uint16_t psp, const PspSpec& desc);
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

// A version-neutral description of the list of lists. write_list_of_lists
// puts each field at its version's offset and leaves out what the version
// lacks; the word at LoL-2 gets first_mcb.
struct ListOfLists {
    uint16_t first_mcb = 0;
    FarPtr first_dpb = {0xFFFF, 0xFFFF};
    FarPtr first_sft = {0xFFFF, 0xFFFF};
    FarPtr clock = {0xFFFF, 0xFFFF};
    FarPtr con = {0xFFFF, 0xFFFF};
    uint8_t block_devices = 0;
    uint16_t max_sector = 512;
    FarPtr buffers = {0xFFFF, 0xFFFF};  // DOS 2-3: first buffer; 4: record; 5+: info
    FarPtr cds = {0xFFFF, 0xFFFF};
    uint8_t lastdrive = 5;
    FarPtr fcb_table = {0xFFFF, 0xFFFF};
    uint16_t fcb_protected = 0;
    FarPtr nul_next = END_OF_CHAIN;     // the NUL header's link
    uint16_t buffers_x = 15, buffers_y = 0;
    uint8_t boot_drive = 3;
    uint16_t extended_kb = 0;
};
void write_list_of_lists(FarPtr at, DosLayout layout, const ListOfLists& lol);
// Offsets of the fields inside the list of lists; -1 where the version has
// none.
struct LolOffsets {
    int first_dpb, first_sft, block_devices, max_sector, buffers, cds, lastdrive,
        fcb_table, fcb_protected, nul, buffers_x, buffers_y;
};
LolOffsets lol_offsets(DosLayout layout);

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
void write_buffer_record_dos4(FarPtr at, FarPtr first_buffer);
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

BdaLayout read_bda();
void write_bda(const BdaLayout& bda);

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
struct AmisSpec {
    uint8_t mux = 0;
    std::string manufacturer, product, description;
    uint8_t major = 1, minor = 0;
    FarPtr signature_at = {0, 0};
    FarPtr private_entry = {0, 0};
};
void install_amis(FarPtr at, const AmisSpec& desc);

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

struct ResidentSpec {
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
    uint16_t fcbs = 4;
    uint16_t buffers = 15;
    uint8_t lastdrive = 5;          // E:
    uint8_t block_devices = 3;      // A: B: C:
    uint16_t stacks = 9, stack_size = 128;
    char switch_char = '/';
    std::string arguments;          // QUARN's command tail without the leading blank
    bool quarn_variable = false;    // QUARN=quarn_value in its environment
    std::string quarn_value;
    std::vector<ResidentSpec> residents;  // between the command interpreter and QUARN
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
// Marks the block whose data starts at seg free (owner 0), as INT 21h AH=49h.
void free_block(uint16_t seg);
// Loads a resident program after the fact: environment and program block
// allocated first-fit (so in the free memory after QUARN, or in upper memory
// when chain_first is the UMB chain). Returns its PSP.
uint16_t load_resident(const ResidentSpec& desc, uint16_t chain_first = 0);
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
