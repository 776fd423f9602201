#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"

Registers regs;

DosVersion dos_version() {
    DosVersion v;
    regs.ax = 0x3306;
    call_interrupt(0x21, regs);
    if (lo(regs.ax) == 0x06) {
        v.major = lo(regs.bx);
        v.minor = hi(regs.bx);
        return v;
    }
    regs.ax = 0x3000;
    call_interrupt(0x21, regs);
    v.major = lo(regs.ax);
    v.minor = hi(regs.ax);
    return v;
}

FarPtr get_list_of_lists() {
    regs.ax = 0x5200;
    call_interrupt(0x21, regs);
    return far_ptr(regs.es, regs.bx);
}

uint16_t get_current_psp() {
    regs.ax = 0x5100;
    call_interrupt(0x21, regs);
    return regs.bx;
}

char get_switch_char() {
    regs.ax = 0x3700;
    call_interrupt(0x21, regs);
    return (char)lo(regs.dx);
}

uint8_t logical_drive_count() {
    regs.ax = 0x1900;
    call_interrupt(0x21, regs);
    uint8_t drive = lo(regs.ax);
    regs.ax = 0x0E00;
    set_lo(regs.dx, drive);
    call_interrupt(0x21, regs);
    return lo(regs.ax);
}

void set_break_checking(bool on) {
    regs.ax = 0x3301;
    set_lo(regs.dx, on ? 1 : 0);
    call_interrupt(0x21, regs);
}

uint16_t conventional_kb() {
    call_interrupt(0x12, regs);
    return regs.ax;
}

uint8_t video_mode() {
    regs.ax = 0x0F00;
    call_interrupt(0x10, regs);
    return lo(regs.ax);
}

void set_cursor_shape(uint8_t start, uint8_t end) {
    regs.ax = 0x0100;
    regs.cx = make_word(start, end);
    call_interrupt(0x10, regs);
}

void hide_cursor() { set_cursor_shape(0x20, 0x00); }

// The shapes the BIOS itself sets with the mode: lines 11 and 12 of the
// 14-line cell of monochrome mode 7, lines 6 and 7 of the 8-line cell of
// the colour modes (an EGA or VGA scales these to its taller cells; a CGA
// shows nothing for lines past 7).
void show_cursor() {
    if (video_mode() == 7)
        set_cursor_shape(11, 12);
    else
        set_cursor_shape(6, 7);
}

bool printer_not_ready() {
    regs.ax = 0x0200;
    regs.dx = 0;
    call_interrupt(0x17, regs);
    return (hi(regs.ax) & 0x28) != 0;
}

bool share_installed() {
    if (snapshot.dos_major < 3) return false;
    regs.ax = 0x1000;
    regs.bx = 0;
    call_interrupt(0x2F, regs);
    return lo(regs.ax) == 0xFF;
}

bool hma_free() {
    if (snapshot.dos_major < 5) return false;
    regs.ax = 0x4A01;
    regs.bx = 0;  // left as it is when nothing answers
    call_interrupt(0x2F, regs);
    return regs.bx != 0;
}

uint8_t ems_status() {
    regs.ax = 0x4000;
    call_interrupt(0x67, regs);
    return hi(regs.ax);
}

uint16_t ems_page_frame() {
    regs.ax = 0x4100;
    call_interrupt(0x67, regs);
    return hi(regs.ax) != 0 ? 0xFFFF : regs.bx;
}

uint16_t ems_handle_count() {
    regs.ax = 0x4B00;
    call_interrupt(0x67, regs);
    return regs.bx;
}

uint16_t ems_handle_pages(uint16_t handle) {
    regs.ax = 0x4C00;
    regs.dx = handle;
    call_interrupt(0x67, regs);
    return regs.bx;
}

void ems_save_map(uint16_t handle) {
    regs.ax = 0x4700;
    regs.dx = handle;
    call_interrupt(0x67, regs);
}

void ems_restore_map(uint16_t handle) {
    regs.ax = 0x4800;
    regs.dx = handle;
    call_interrupt(0x67, regs);
}

void dos_exit(uint8_t code) {
    regs.ax = make_word(0x4C, code);
    call_interrupt(0x21, regs);
    for (;;) {
    }
}
