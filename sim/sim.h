// The simulated PC: a small PC emulated at the service level.
//
// It implements the machine contract (dosaccess/machine/machine.h) for the
// Linux program and for every host test. The PC holds:
//   - a memory image of the first megabyte plus the high memory area
//     (linear 000000h..10FFEFh) with an A20 gate, and extended memory beyond
//     the HMA as a store of its own (INT 15h AH=87h reaches it);
//   - an interrupt vector table in that memory; software interrupts read
//     their vector from it and run the C++ handler registered at the guest
//     address the vector points to (no handler there: the call acts as IRET);
//   - BIOS and DOS services as such handlers, one small function per service
//     found through a table, at ROM stubs in F000h;
//   - I/O ports (CMOS, VGA graphics controller, UARTs, PIT and speaker,
//     parallel ports, A20 port 92h), a keyboard, a clock, a host folder that
//     stands for the current directory, a printer;
//   - observations for tests and hooks for the terminal front end.
//
// There is exactly one simulated PC per process; reset() starts it afresh.
// The contract's transfer_buffer() is the 512 bytes after the current PSP
// (Dos::current_psp), or 7F00:0000 when no current PSP is set.
// The DOS structures in memory (MCB chain, list of lists, PSPs...) are laid
// out by the builder (builder.h); this header is the machine itself.
//
// Conventions: rows and columns of the screen count from 1, as the program's
// screens do. Far addresses are FarPtr (offset first, as DOS stores them).
#pragma once

#include <stdint.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "dosaccess/machine/machine.h"

namespace sim {

// ---------------------------------------------------------------------------
// Hardware and reset

enum class Adapter : uint8_t {
    mda,        // monochrome, mode 7 at B000h, no video BIOS of its own
    hercules,   // monochrome like the MDA (text mode 7 at B000h)
    cga,        // colour, mode 3 at B800h
    ega_color,  // EGA with 256 KB and a colour display
    ega_mono,   // EGA with a monochrome display (mode 7 at B000h)
    ega_64k,    // EGA with 64 KB, colour display
    vga,        // VGA, colour display
    mcga,       // PS/2 model 30 MCGA (video BIOS in the system ROM)
};

bool is_mono(Adapter a);      // MDA, Hercules, EGA mono
bool is_ega(Adapter a);       // one of the three EGA kinds
const char* adapter_name(Adapter a);

// The fixed facts of the PC, chosen at reset.
struct Hardware {
    uint8_t model = 0xFC;            // F000:FFFE and INT 15h AH=C0h
    uint8_t submodel = 0x00;
    uint8_t bios_revision = 0x01;
    Adapter adapter = Adapter::vga;
    uint16_t conventional_kb = 640;  // INT 12h and BDA 0040:0013
    uint32_t extended_kb = 15360;    // memory above 1 MB: CMOS 17h/18h, 30h/31h,
                                     // INT 15h AH=88h, block moves; the first
                                     // 64 KB of it is the HMA
    std::string rom_date = "01/01/92";  // 8 bytes at F000:FFF5 (any bytes)
    // INT 15h AH=C0h gives ES:BX -> the system configuration table when
    // true, carry set and AH=86h when false. Default: not on a PC or XT
    // (model FFh, FEh, FBh).
    bool has_system_config_table = true;
    // The processor cpu_family() reports (0 8086/8088, 2 80286, 3 80386,
    // 4 80486). With a CPUID signature (family in bits 8-11, model 4-7,
    // stepping 0-3) cpuid() answers leaf 0 with the vendor text and leaf 1
    // with the signature and the feature bits; 0: no CPUID instruction.
    uint8_t cpu_family = 3;
    uint32_t cpuid_signature = 0;
    std::string cpu_vendor = "GenuineIntel";
    uint32_t cpuid_features = 0x00000001;  // EDX of leaf 1: an FPU on the chip
    // A VESA BIOS extension (INT 10h AX=4F00h) of this version in BCD
    // (0102h = 1.2), 0 when there is none; its maker text and memory in 64 KB.
    uint16_t vesa_version = 0;
    std::string vesa_oem = "";
    uint16_t vesa_memory_64k = 4;
};

// Starts the PC afresh: memory cleared, extended memory cleared, A20 off,
// every vector pointing at its ROM stub (BIOS services, DOS services, or a
// plain IRET), BIOS data area filled for the hardware (equipment word,
// memory size, video fields for mode 3 or 7, tick count), ROM date and model
// byte, the system configuration table, a video ROM header at C000h for EGA
// and VGA, CMOS with the extended memory size, COM1/COM2/LPT1 as in a
// standard AT, an empty keyboard in console mode, the clock at
// 1994-06-15 12:00:00.00, no current directory folder, no EMS, hooks at
// their defaults, observations emptied. DOS services answer with DOS 5.00
// defaults (see Dos) until the builder sets them.
// If hw.has_system_config_table is left at its default it becomes false for
// models FFh, FEh and FBh.
void reset(const Hardware& hw = Hardware());
const Hardware& hardware();

// ---------------------------------------------------------------------------
// Memory (tests and the builder; the program uses machine.h)

// Linear access as the CPU sees it in real mode: with A20 off the address
// wraps at 1 MB; with A20 on, 100000h..10FFEFh is the HMA (reads FFh and
// ignores writes when extended memory is smaller than 64 KB).
uint8_t read_linear(uint32_t linear);
void write_linear(uint32_t linear, uint8_t value);
// Physical access to all memory (image and extended store), no A20 wrap:
// what the INT 15h block move sees. Beyond the installed memory reads FFh.
uint8_t read_physical(uint32_t address);
void write_physical(uint32_t address, uint8_t value);
// write_physical over n bytes from address.
void fill_physical(uint32_t address, uint32_t n, uint8_t value);

void set_a20(bool on);
bool a20();

// Memory whose fresh bytes are zero without being written: the allocator
// takes them from calloc, and a vector grown with resize leaves them as
// they came. The simulated PC's megabytes cost nothing to set up per machine.
template <class T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) {}
    T* allocate(size_t n) {
        void* p = std::calloc(n, sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <class U>
    void construct(U*) {}   // already zero
    template <class U, class... A>
    void construct(U* p, A&&... a) { ::new ((void*)p) U(std::forward<A>(a)...); }
    template <class U>
    bool operator==(const ZeroedAllocator<U>&) const { return true; }
};
using Bytes = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;

// The whole 1 MB + HMA image (10FFF0h bytes), for comparisons before/after.
const Bytes& memory_image();
// Extended memory above the HMA (linear 110000h on), for tests.
Bytes& extended_store();

// Copies bytes in and out at seg:off, offsets wrapping inside the segment.
void poke_bytes(uint16_t seg, uint16_t off, std::string_view bytes);
std::string peek_bytes(uint16_t seg, uint16_t off, uint16_t n);
// An ASCIIZ string at seg:off (at most max bytes).
std::string peek_asciiz(uint16_t seg, uint16_t off, uint16_t max = 256);

// ---------------------------------------------------------------------------
// Interrupts, handlers and vectors

// A service handler gets the register record as the interrupt (or far call)
// receives it and leaves in it what the caller gets back, flags included.
// The flags it receives hold CF PF AF ZF SF OF from the caller plus IF and
// the always-set bit 1.
using Handler = std::function<void(Registers&)>;

// Registers a handler at a guest address (keyed by its linear address, so
// 0070:0100 and 0080:0000 are the same place). Replaces what was there.
void set_handler(FarPtr at, Handler h);
void remove_handler(FarPtr at);
bool has_handler(FarPtr at);

// What a far jump to target does, as a resident does to chain to the
// previous vector: runs the handler at target, or nothing (IRET) when no
// handler lives there.
void run_at(FarPtr target, Registers& r);

// The interrupt vector table in memory (0000:0000).
FarPtr get_vector(uint8_t n);
void set_vector(uint8_t n, FarPtr target);
// Where the ROM default of vector n lives (its stub in F000h).
FarPtr rom_vector(uint8_t n);
// Moves the service of vector n to a new address (e.g. DOS's INT 21h into
// the DOS kernel segment): registers the same handler there, writes an IRET
// byte there and points the vector at it.
void move_service(uint8_t n, FarPtr new_address);

// Interrupt nesting depth (0 outside any call); tests of handlers use it.
int call_depth();

// ---------------------------------------------------------------------------
// DOS state the INT 21h services answer from. The builder sets it to match
// the structures it lays out; tests may change single fields.

struct Dos {
    uint8_t major = 5, minor = 0;           // AH=30h (the reported version)
    uint8_t true_major = 5, true_minor = 0; // AX=3306h (DOS 5+ only)
    uint8_t true_revision = 0;              // DL of 3306h
    uint8_t true_flags = 0x00;              // DH of 3306h: 10h = DOS in HMA
    uint8_t oem = 0xFF;                     // BH of AH=30h
    uint8_t version_bl = 0;                 // BL of AH=30h (FreeDOS: its build, 2Bh for 2043)
    FarPtr list_of_lists = {0, 0};          // AH=52h; first MCB at LoL-2
    uint16_t current_psp = 0;               // AH=51h/62h (set by AH=50h)
    char switch_char = '/';                 // AX=3700h
    uint8_t current_drive = 2;              // AH=19h, 0 = A:
    uint8_t lastdrive = 5;                  // AL of AH=0Eh
    bool ctrl_break = true;                 // AX=3300h/3301h
    FarPtr dta = {0x80, 0};                 // AH=1Ah/2Fh
    uint16_t file_handles = 20;             // open files at once (5 standard)
    uint8_t alloc_strategy = 0;             // AX=5800h/5801h (0 = first fit)
    // AH=38h AL=00h: BX = country, the record (the DOS 2 short form below
    // 3.0); AX=6601h (3.30+): BX = active, DX = system code page.
    uint16_t country = 1;
    uint16_t code_page = 437, system_code_page = 437;
    uint16_t date_format = 0;               // 0 m-d-y, 1 d-m-y, 2 y-m-d
    std::string currency = "$";             // at most 4 characters
    char thousands = ',', decimal = '.', date_separator = '-', time_separator = ':', list_separator = ',';
    uint8_t currency_format = 0, currency_digits = 2, time_format = 0;
    FarPtr case_map = {0xF700, 0xF000};     // a RETF in the ROM
    // The drives (index 0 = A:). Empty: only the current drive answers
    // AH=36h, from the host folder's free space.
    struct Drive {
        bool present = true;                // false: DOS answers as for no drive (error 0Fh)
        bool removable = false;
        bool remote = false;                // IOCTL 4408h: error 1; 4409h: DX bit 12
        uint16_t sectors_per_cluster = 4, bytes_per_sector = 512;
        uint16_t clusters = 0, free_clusters = 0;
        uint16_t error = 0;                 // non-zero: 4408h fails with it, AH=36h gives FFFFh
        // No disk in the drive: AH=36h, which reads it, meets DOS's critical
        // error prompt ("Abort, Retry, Ignore?") and the run ends there with
        // EXIT_CRITICAL_ERROR_PROMPT. IOCTL 4408h asks the driver only.
        bool no_disk = false;
    };
    std::vector<Drive> drives;
    // The XMS driver's function 00h: its revision (BX) and whether it has
    // an HMA (DX, when there are 64 KB of extended memory for it).
    uint16_t xms_revision = 0x0300;
    bool xms_hma = true;
};

// The drives whose free space AH=36h read since the reset (index 0 = A:),
// in call order: a test sees that no removable drive was touched.
const std::vector<uint8_t>& drives_read();
Dos& dos();

// ---------------------------------------------------------------------------
// Ports

using PortIn = std::function<uint8_t()>;
using PortOut = std::function<void(uint8_t)>;
// Installs a device at one port; either side may be empty (reads FFh,
// writes ignored). Replaces the built-in device at that port.
void set_port(uint16_t port, PortIn in, PortOut out);

// CMOS RAM (ports 70h/71h), 128 bytes.
uint8_t cmos(uint8_t index);
void set_cmos(uint8_t index, uint8_t value);

// The graphics controller registers 0..8 behind 3CEh/3CFh (8 = bit mask,
// FFh after reset). A VGA reads them back; on any other adapter a read of
// 3CFh gives FFh (an EGA's registers are write-only) but writes still land.
uint8_t graphics_register(uint8_t index);

// A UART (8250) at a base port: line control at base+3 with the divisor
// latch access bit 7, divisor latch at base+0/1 while it is set.
struct Uart {
    uint16_t base = 0;
    uint16_t divisor = 12;   // 9600 baud
    uint8_t line_control = 0x03;  // 8 data bits, 1 stop bit, no parity
};
// Adds (or replaces) a UART at base; ports base..base+7 answer.
void add_uart(const Uart& u);
// The UART at base, or nullptr.
Uart* uart(uint16_t base);

// Every port write in order, and the last value written to a port.
struct PortWrite {
    uint16_t port;
    uint8_t value;
};
const std::vector<PortWrite>& port_writes();
// -1 when the port was never written.
int last_port_write(uint16_t port);

// The interrupt flag as interrupts_off()/interrupts_on() left it.
bool interrupts_enabled();

// ---------------------------------------------------------------------------
// Keyboard

// Console mode: handle 0 is the console device; INT 16h serves keys from a
// queue that the front end or a test fills. Redirected mode: handle 0 is a
// file of key bytes that INT 21h AH=3Fh reads (0 bytes at the end).
enum class KeyMode : uint8_t { console, redirected };
void set_key_mode(KeyMode m);
KeyMode key_mode();

// Console keys as the BIOS word (scan code high, character low).
void push_key(uint16_t bios_key);
// Ordinary characters (scan codes made up from the character).
void push_chars(std::string_view chars);
// An extended key: character 0, scan code given.
void push_extended(uint8_t scan);
size_t keys_waiting();

// Key bytes in the program's convention (ordinary key: its code; extended
// key: 00h then its scan code). In console mode they become queued keys, in
// redirected mode they are appended to the key file.
void type(std::string_view key_bytes);
// Helpers to write key scripts: ext(72) is "\0\x48"; the named keys follow
// the program's key convention.
std::string ext(uint8_t scan);
extern const std::string KEY_ESC, KEY_ENTER, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT,
    KEY_PGUP, KEY_PGDN, KEY_HOME, KEY_END, KEY_DEL, KEY_F1, KEY_F2, KEY_F3;

// Redirected mode: the key file's bytes and how many were read so far.
void redirect_keys(std::string_view bytes);  // sets redirected mode
size_t redirected_bytes_read();

// Shift flags of INT 16h AH=02h (BDA 0040:0017).
void set_shift_flags(uint8_t flags);

// ---------------------------------------------------------------------------
// Clock and date

// The simulated clock: a date and a time of day in microseconds. Every read
// of the time (INT 1Ah AH=00h, INT 21h AH=2Ch, the BDA tick count as the
// services keep it) advances it by the read step, so that polling loops
// end; INT 15h AH=86h advances it by CX:DX microseconds. With the real
// clock on, dates and times come from the host's local clock instead.
void set_date(uint16_t year, uint8_t month, uint8_t day);
void set_time(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths = 0);
void set_read_step_us(uint32_t us);   // default 10 ms
void advance_clock_us(uint64_t us);   // as if that much time passed
uint64_t clock_us();                  // microseconds since midnight
void use_real_clock(bool on);

// ---------------------------------------------------------------------------
// Files: a host folder stands for the current directory C:\ .

// Files the program opens or creates are looked up in this folder; names are
// upper-cased and cut to 8.3 per path component as DOS does; an existing host
// file matches regardless of case. Empty: every file call fails (path not
// found).
void set_current_folder(const std::string& host_folder);
const std::string& current_folder();
// A host folder shown as the directory dos_name of the root (the folder of
// the help file, wherever quarn is installed), in place of any entry of the
// current folder with that name. Paths reach it; directory searches of the
// root do not list it. An empty host_folder removes it; reset() removes all.
void mount_directory(const std::string& dos_name, const std::string& host_folder);

// Disk space: writes to files write at most this many more bytes (AX < CX
// once it runs out, as DOS does on a full disk). Default: unlimited.
void set_disk_free(uint64_t bytes);
void set_disk_full(bool full);  // full: every file write writes 0 bytes

// ---------------------------------------------------------------------------
// Printer (LPT1 and the DOS device PRN)

// The status byte INT 17h AH=02h returns in AH (default 90h: not busy,
// selected). Bit 3 I/O error, bit 5 out of paper.
void set_printer_status(uint8_t status);
// Everything printed (INT 17h AH=00h and writes to PRN).
const std::string& printer_bytes();

// ---------------------------------------------------------------------------
// EMS (INT 67h), when configured; the builder's install_ems places the
// manager in memory and calls this.

struct EmsHandleInfo {
    uint16_t pages = 0;
    std::string name;     // 8 bytes at most (not used by the services)
};
struct EmsConfig {
    uint16_t frame = 0xE000;        // page frame segment, 4 physical pages
    uint16_t total_pages = 64;      // 16 KB logical pages
    uint8_t version = 0x40;         // AH=46h (BCD)
    std::vector<EmsHandleInfo> handles = {{8, ""}};  // handle 0 first
    FarPtr entry = {0, 0};          // where the INT 67h handler lives
};
// Starts the expanded memory manager: registers the INT 67h handler at
// config.entry (F000:F600 when left 0000:0000; a real manager's segment
// holds "EMMXXXX0" at offset 0Ah, see install_ems), points INT 67h there, allocates the logical pages (filled
// with a pattern: each page's first word is its handle and page number) and
// maps nothing into the frame.
void enable_ems(const EmsConfig& config);
bool ems_enabled();
// A logical page's 16 KB in the backing store (after a save of the frame).
std::vector<uint8_t>& ems_page(uint16_t handle, uint16_t logical_page);
// Which logical page is mapped into physical page p: {handle, page}, or
// {FFFFh, FFFFh} when none.
struct EmsMapping {
    uint16_t handle, page;
};
EmsMapping ems_mapping(uint8_t physical_page);

// ---------------------------------------------------------------------------
// Video (memory and cursor as the front end and tests see them)

struct Screen {
    uint8_t mode = 3;
    uint16_t columns = 80;
    uint16_t rows = 25;           // BDA 0084h + 1 (25 on CGA/MDA)
    uint8_t cursor_row = 1, cursor_col = 1;   // from 1
    uint8_t cursor_start = 6, cursor_end = 7; // BDA 0060h
    bool cursor_hidden = false;   // shape 20h in the start line
    std::vector<uint8_t> cells;   // rows * columns * 2 bytes: char, attribute

    // One cell; columns and rows count from 1, the column first, as goto_xy
    // and the session screenshots count.
    char ch(int col, int row) const;
    uint8_t attr(int col, int row) const;
    std::string row_text(int row) const;   // the row's characters
    // Text of columns from..to of a row, both included.
    std::string text(int row, int col_from, int col_to) const;
    // All rows joined with '\n', trailing blanks of each row cut.
    std::string all_text() const;
};
// The screen as video memory and the BIOS data area hold it now.
Screen screen();
uint16_t video_segment();   // B000h in mode 7, B800h otherwise

// ---------------------------------------------------------------------------
// Running the program and ending it

// Exit code the keyboard gives when a test runs out of console keys and no
// idle hook is installed (no DOS program can end with it).
const int EXIT_KEYS_EXHAUSTED = 0x1000;
// Exit code of a run the program ended by halting the processor
// (halt_machine: DOS's exit call came back).
const int EXIT_HALTED = 0x1001;
// Exit code of a run that called an interrupt whose vector points into the
// vector table or the BIOS data area (0000:0000 on DOS 2 for INT 2Ah-2Fh):
// a real processor runs into the table there and the machine hangs.
const int EXIT_NO_HANDLER = 0x1002;
// Exit code of a run that read a drive with no disk in it (Dos::Drive's
// no_disk): DOS's critical error prompt waits for a key there for ever.
const int EXIT_CRITICAL_ERROR_PROMPT = 0x1003;

// Thrown by the simulated INT 21h AH=4Ch inside run() to leave the program;
// run() catches it.
struct ProgramEnded {
    int code;
};

// Calls entry (e.g. program_main) and returns its exit code: the AL of INT
// 21h AH=4Ch, 0 for INT 20h, or EXIT_KEYS_EXHAUSTED. The exit hook is not
// called during run(). If entry returns normally, the result is -1.
int run(const std::function<void()>& entry);

// Observations
bool program_ended();
int exit_code();                 // -1 while the program has not ended
// The screen at the first key read that found no more input (redirected
// file at its end, or console queue empty without an idle hook), taken
// before the program reacts to it.
bool input_ran_out();
const Screen& screen_when_input_ran_out();
// Everything written to handle 1 (and INT 21h AH=02h/09h, INT 29h).
const std::string& standard_output();
void clear_standard_output();
// What the program wrote to DOS standard error (handle 2, the console).
const std::string& standard_error();

struct Beep {
    uint32_t frequency_hz;   // 1193182 / PIT channel 2 divisor
    uint64_t start_us;       // clock when the speaker went on
    uint64_t duration_us;    // clock time until it went off (0 while on)
};
const std::vector<Beep>& beeps();
size_t beep_count();

// ---------------------------------------------------------------------------
// Code read from the program's file (hold_code and release_code of the
// machine contract)

// All code is there on the simulated PC: every hold succeeds unless a test
// refuses the group, and from then on hold_code of that group answers why
// (CODE_READY lets it load again). reset() lets every group load.
void refuse_code(CodeGroup group, CodeLoad why);
// What the program did with a group since the reset: the holds it still
// has (a release without a hold counts below zero), and the holds it was
// granted and refused in all.
struct CodeHolds {
    int held = 0;
    int granted = 0;
    int refused = 0;
};
CodeHolds code_holds(CodeGroup group);
// What code_block_paragraphs answers (0, all code loaded, after reset()): a
// test can have the program leave room for blocks of code as on DOS.
void set_code_block_paragraphs(uint16_t paragraphs);

// ---------------------------------------------------------------------------
// Front-end hooks

enum class Idle : uint8_t {
    waiting_for_key,   // INT 16h AH=00h (or a console read) found no key
    polling,           // a key-waiting test found none, or the time was read
};

struct Hooks {
    // The program waits for a key or polls. The hook may push keys (or
    // sleep). While waiting, it is called again until a key is there; with
    // no hook, waiting with an empty queue ends the program with
    // EXIT_KEYS_EXHAUSTED.
    std::function<void(Idle)> idle;
    // INT 21h AH=4Ch / INT 20h outside run(). Default: flush stdout and exit
    // the process with the code; if a hook of the front end returns, the
    // process exits all the same. Inside run() the hook is not called and
    // run() returns the code.
    std::function<void(int)> exit;
    // The speaker went on (frequency known, duration not yet).
    std::function<void(const Beep&)> beep;
    // Bytes written to standard output or standard error.
    std::function<void(std::string_view)> standard_output;
    std::function<void(std::string_view)> standard_error;
};
Hooks& hooks();

// ---------------------------------------------------------------------------
// Watching writes and starting again from a built machine (fuzzing)

// Who a write to memory is made for: a service of the simulated PC on its
// own account or for the caller (BIOS, DOS files, EMS, the block move), the
// program itself (machine contract pokes), or DOS's memory allocator
// rewriting memory control blocks (AH=48h/49h/4Ah).
enum class Writer : uint8_t { service, program, dos_memory };
// Called for every write to memory (image or extended store) with the
// physical address of its first byte and the number of bytes (a block the
// program stores comes as one call), before the bytes change. nullptr: no
// watch.
using WriteWatch = void (*)(uint32_t physical, uint32_t n, Writer who);
void set_write_watch(WriteWatch w);

// The handler registered at a guest address (empty when none), so that a
// test can put its own in front of it.
Handler handler_at(FarPtr at);

// The whole PC as it stands (memory, extended memory, handlers, DOS state,
// files closed, keyboard, clock, EMS), to start from again and again
// without building it anew. restore_checkpoint copies back only the 4 KB
// pages of memory written since the last restore of the same checkpoint.
struct Checkpoint;
const Checkpoint* save_checkpoint();     // lives until the process ends
void restore_checkpoint(const Checkpoint* c);

// ---------------------------------------------------------------------------
// A machine in front of the simulated PC: the snapshot machine answers the
// program's interrupts, far calls and port accesses from a captured file and
// leaves to the simulated PC what it does not answer (each function returns
// true when it answered). Empty functions let everything through; reset()
// empties them.
struct Front {
    std::function<bool(uint8_t number, Registers&)> interrupt;
    std::function<bool(FarPtr entry, Registers&)> far_call;
    std::function<bool(uint16_t port, uint8_t& value)> port_in;
    std::function<bool(uint16_t port, uint8_t value)> port_out;
    // The processor, when set (cpu_family() and cpuid() of the contract).
    std::function<uint8_t()> cpu_family;
    std::function<bool(uint32_t leaf, CpuidResult& out)> cpuid;
    // Whether memory at a physical address is there (memory_held()).
    std::function<bool(uint32_t physical)> memory_held;
};
Front& front();

}  // namespace sim
