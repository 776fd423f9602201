#include "dosaccess/services.h"

namespace {
const uint32_t FIRST_HANDLER_ADDRESS = 0x500;
}

bool handler_installed(uint8_t number) {
    const uint16_t at = (uint16_t)(number * 4u);
    // A segment from 0050h on is past the table whatever the offset: the
    // one word read for almost every vector.
    const uint16_t seg = peek_word(0, (uint16_t)(at + 2));
    if (seg >= FIRST_HANDLER_ADDRESS / 16) return true;
    return linear(seg, peek_word(0, at)) >= FIRST_HANDLER_ADDRESS;
}

void service_call(uint8_t number, Registers& r) {
    // INT 21h too: DOS loaded the program through it, but a resident can
    // have left it damaged, and a call into the vector table never returns
    // (without DOS the version check then ends the program).
    if (handler_installed(number)) call_interrupt(number, r);
}

bool entry_call(Registers& r, FarPtr entry) {
    if (linear(entry) < FIRST_HANDLER_ADDRESS) return false;
    call_far_entry(r, entry);
    return true;
}

Registers interrupt_call(uint8_t number, uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    Registers r = {};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    service_call(number, r);
    return r;
}

Registers buffer_call(uint8_t number, uint16_t ax) {
    Registers r = {};
    const FarPtr buf = transfer_buffer();
    r.ax = ax;
    r.es = buf.seg;
    r.di = buf.off;
    service_call(number, r);
    return r;
}

DosVersion dos_version() {
    DosVersion v;
    Registers r = interrupt_call(0x21, 0x3306);
    if (lo(r.ax) == 0x06) {
        v.major = lo(r.bx);
        v.minor = hi(r.bx);
        return v;
    }
    r = interrupt_call(0x21, 0x3000);
    v.major = lo(r.ax);
    v.minor = hi(r.ax);
    return v;
}

FarPtr get_list_of_lists() {
    Registers r = interrupt_call(0x21, 0x5200);
    return far_ptr(r.es, r.bx);
}

uint16_t get_current_psp() {
    return interrupt_call(0x21, 0x5100).bx;
}

char get_switch_char() {
    return (char)lo(interrupt_call(0x21, 0x3700).dx);
}

FarPtr get_vector(uint8_t number) {
    Registers r = interrupt_call(0x21, make_word(0x35, number));
    return far_ptr(r.es, r.bx);
}

void set_break_checking(bool on) {
    interrupt_call(0x21, 0x3301, 0, 0, on ? 1 : 0);
}

TimeOfDay time_of_day() {
    Registers r = interrupt_call(0x21, 0x2C00);
    TimeOfDay t;
    t.hour = hi(r.cx);
    t.minute = lo(r.cx);
    t.second = hi(r.dx);
    t.hundredths = lo(r.dx);
    return t;
}

Date today() {
    Registers r = interrupt_call(0x21, 0x2A00);
    Date d;
    d.year = r.cx;
    d.month = hi(r.dx);
    d.day = lo(r.dx);
    return d;
}

namespace {
// DOS's own code and data begin at 0070h on every version; no program block
// lies below.
const uint16_t FIRST_BLOCK_SEGMENT = 0x0070;
}  // namespace

uint16_t dos_allocate(uint16_t paras, uint16_t& largest) {
    Registers r = interrupt_call(0x21, 0x4800, paras);
    largest = r.bx;
    // After a refusal AX is an error code, not a segment.
    if (carry(r)) return 0;
    // A block DOS can give lies above the vector table and the BIOS and DOS
    // data areas and ends inside the first megabyte; anything else (a DOS
    // or a resident answering wrongly) would have the program write over
    // memory that is not its own, and counts as a refusal.
    if (r.ax < FIRST_BLOCK_SEGMENT || (uint32_t)r.ax + paras > 0x10000u) {
        largest = 0;
        return 0;
    }
    return r.ax;
}

void dos_free(uint16_t seg) {
    Registers r = {};
    r.ax = 0x4900;
    r.es = seg;
    service_call(0x21, r);
}

bool dos_resize(uint16_t seg, uint16_t paras, uint16_t& largest) {
    // A block that would run past the first megabyte is not asked for.
    if ((uint32_t)seg + paras > 0x10000u) {
        largest = 0;
        return false;
    }
    Registers r = {};
    r.ax = 0x4A00;
    r.es = seg;
    r.bx = paras;
    service_call(0x21, r);
    largest = r.bx;
    return !carry(r);
}

void dos_exit(uint8_t code) {
    interrupt_call(0x21, make_word(0x4C, code));
    // DOS never comes back from AH=4Ch; if it does, nothing is left to run.
    halt_machine();
}
