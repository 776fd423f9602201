// State shared by the files of the simulated PC. Not for tests: they use
// sim.h and builder.h.
#pragma once

#include <stdint.h>

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dosaccess/layout/bios_data_area.h"
#include "sim/sim.h"

// The offset of a field of the BIOS data area (segment BDA_SEGMENT).
#define BDA(field) ((uint16_t)offsetof(BiosDataArea, field))

namespace sim {

const uint32_t IMAGE_SIZE = 0x10FFF0;   // 1 MB + HMA
const uint32_t MB = 0x100000;

// One table entry of a service family: the function number and its handler.
using Service = void (*)(Registers&);
struct ServiceEntry {
    uint8_t number;
    Service handler;
};

struct OpenFile {
    enum Kind : uint8_t { closed, file, console, printer, nul, aux } kind = closed;
    std::FILE* f = nullptr;
    std::string host_path;
    uint8_t mode = 0;          // 0 read, 1 write, 2 read/write
    bool written = false;
    bool error_channel = false;  // the console as standard error (handle 2 at start)
};

struct EmsHandle {
    bool open = false;
    std::vector<std::vector<uint8_t>> pages;
    bool saved = false;
    EmsMapping saved_map[4] = {};
};

struct Search {
    std::string host_dir;
    std::string pattern11;     // FCB form with ? wildcards
    uint16_t attributes;
};

struct State {
    Hardware hw;
    Bytes image;
    Bytes ext;                         // physical 10FFF0h on
    bool a20 = false;
    bool interrupt_flag = true;
    // Shared, so that a running handler stays alive when it re-registers
    // (a copy of the pointer, not of the function, per call).
    std::unordered_map<uint32_t, std::shared_ptr<const Handler>> handlers;
    // The handler each vector led to last, valid while handler_generation
    // has not moved on (every change of the registry moves it).
    struct VectorHandler {
        uint32_t lin = 0;
        uint32_t generation = 0;
        std::shared_ptr<const Handler> handler;
    };
    VectorHandler vector_handlers[256];
    uint32_t handler_generation = 1;
    int depth = 0;
    Dos dos;

    // ports
    struct PortDevice {
        PortIn in;
        PortOut out;
    };
    std::unordered_map<uint16_t, PortDevice> ports;
    std::vector<PortWrite> port_log;
    std::map<uint16_t, uint8_t> last_write;
    uint8_t cmos[128] = {};
    uint8_t cmos_index = 0;
    uint8_t gc_index = 0;
    uint8_t gc[16] = {};
    std::vector<Uart> uarts;
    uint8_t uart_regs[8][8] = {};      // IER, MCR, scratch per UART slot
    uint8_t pit_latch_lo = 0;
    bool pit_hi_next = false;
    uint16_t pit_divisor = 0;
    uint8_t port61 = 0;
    uint16_t mono_status_reads = 0;  // reads of port 3BAh (its retrace bits)
    uint8_t port92 = 0;
    bool speaker_on = false;
    std::vector<Beep> beeps;
    uint8_t lpt_data = 0, lpt_control = 0x0C;

    // keyboard
    KeyMode key_mode = KeyMode::console;
    std::deque<uint16_t> keys;
    std::string key_file;
    size_t key_pos = 0;
    uint8_t pending_scan = 0;           // second byte of an extended key (AH=07h/08h)
    bool have_pending_scan = false;
    uint64_t empty_polls = 0;

    // clock
    uint16_t year = 1994;
    uint8_t month = 6, day = 15;
    uint64_t time_us = 12ull * 3600 * 1000000;
    uint32_t read_step_us = 10000;
    bool real_clock = false;
    bool midnight = false;

    // files
    std::string folder;
    std::map<std::string, std::string> mounts;  // root directory -> host folder
    std::map<std::string, std::string> machine_files;  // "C:\\CONFIG.SYS" -> its bytes
    uint64_t disk_free = UINT64_MAX;
    std::vector<uint8_t> drives_read;
    std::vector<OpenFile> files;
    std::map<uint16_t, Search> searches;
    uint16_t next_search = 1;
    uint16_t last_error = 0;

    // printer
    uint8_t printer_status = 0x90;
    std::string printer;

    // EMS
    bool ems_on = false;
    EmsConfig ems;
    std::vector<EmsHandle> ems_handles;
    EmsMapping ems_map[4];

    // observations and hooks
    bool ended = false;
    int exit_code = -1;
    bool in_run = false;
    bool input_out = false;
    Screen input_out_screen;
    std::string stdout_text;
    std::string stderr_text;
    Hooks hooks;

    Front front;

    // the code groups read from the file (sim_core.cpp's code_slot)
    CodeLoad code_answer[5] = {CODE_READY, CODE_READY, CODE_READY, CODE_READY, CODE_READY};
    CodeHolds code_holds[5];
    uint16_t code_block_paras = 0;
    // Each group's code memory, as on DOS: loaded (zeroed) by the first hold
    // or use, given back by the release that leaves no hold.
    bool code_loaded[5] = {false, false, false, false, false};
    std::vector<uint8_t> code_memory[5];

    // watching writes (checkpoint.cpp)
    WriteWatch write_watch = nullptr;
    Writer writer = Writer::service;   // who the writes going on now are for
    std::vector<uint8_t> dirty;        // one flag per 4 KB page of the image
    bool ext_dirty = false;
    const void* restored_from = nullptr;   // the checkpoint the image matches, dirty pages aside
};

const uint32_t PAGE_SHIFT = 12;
// Notes the pages of n bytes from address as written (restore_checkpoint).
void mark_dirty(uint32_t address, uint32_t n);

// Writes made in its scope count for who (the program through the machine
// contract, the DOS allocator); the previous writer comes back after.
struct WriterScope {
    Writer saved;
    explicit WriterScope(Writer who);
    ~WriterScope();
};

State& st();

// memory helpers for the services (contract semantics: A20, 64 KB wrap)
inline uint8_t mem8(uint16_t seg, uint16_t off) { return read_linear(linear(seg, off)); }
uint16_t mem16(uint16_t seg, uint16_t off);
void set_mem8(uint16_t seg, uint16_t off, uint8_t v);
void set_mem16(uint16_t seg, uint16_t off, uint16_t v);

inline void set_carry(Registers& r) { r.flags |= FLAG_CARRY; }
inline void clear_carry(Registers& r) { r.flags &= (uint16_t)~FLAG_CARRY; }
inline void set_zero(Registers& r) { r.flags |= FLAG_ZERO; }
inline void clear_zero(Registers& r) { r.flags &= (uint16_t)~FLAG_ZERO; }
// Fails a DOS call: CF set, AX = error code.
void dos_error(Registers& r, uint16_t code);

// Dispatch through a table; returns false when the number has no entry.
bool dispatch(const ServiceEntry* table, size_t n, uint8_t number, Registers& r);

// Ends the program (INT 21h AH=4Ch and friends): never returns.
[[noreturn]] void end_program(int code);

// The clock as the services read it (advances by the read step).
uint64_t read_clock_us();
void refresh_bda_ticks();
void current_date(uint16_t& y, uint8_t& m, uint8_t& d);
uint8_t weekday(uint16_t y, uint8_t m, uint8_t d);

// Keyboard for the services.
bool key_available_poll();          // polls (idle hook), true when a key waits
uint16_t wait_key();                // waits (idle hook / end of keys)
void note_input_ran_out();

// Standard output.
void emit_stdout(std::string_view bytes);
void emit_stderr(std::string_view bytes);

// Reset parts.
void reset_bios();
void reset_ports();
void reset_dos_services();
void reset_files();
void reset_ems();
void video_bda_for_mode(uint8_t mode, bool clear);

// BIOS services by interrupt.
void int10(Registers& r);
void int11(Registers& r);
void int12(Registers& r);
void int15(Registers& r);
void int16(Registers& r);
void int17(Registers& r);
void int1a(Registers& r);
void int21(Registers& r);
void int20(Registers& r);
void int29(Registers& r);
void int2f_rom(Registers& r);
void int67(Registers& r);

// DOS service families implemented in their own files.
bool dos_memory_service(uint8_t ah, Registers& r);
// Next byte of standard input as DOS console reads give it (AH=01h/06h/07h/08h).
uint8_t console_read_byte();
bool console_input_ready();
bool dos_file_service(uint8_t ah, Registers& r);
// dos_info.cpp: country, code pages, and the drive table's answers (false:
// the machine has no drive table, the caller answers as before).
void d_country(Registers& r);
void d_code_page(Registers& r);
bool d_disk_free_table(Registers& r);
bool ioctl_drive_table(Registers& r);
void close_all_files();

// The interrupt numbers whose ROM stubs carry a handler, and their stubs.
FarPtr stub_address(uint8_t n);

}  // namespace sim
