#include "dosaccess/services.h"

uint16_t conventional_kb() {
    Registers r = {};
    call_interrupt(0x12, r);
    return r.ax;
}

uint8_t video_mode() {
    Registers r = {};
    r.ax = 0x0F00;
    call_interrupt(0x10, r);
    return lo(r.ax);
}

void set_video_mode(uint8_t mode) {
    Registers r = {};
    r.ax = make_word(0x00, mode);
    call_interrupt(0x10, r);
}

void load_8x8_font() {
    Registers r = {};
    r.ax = 0x1112;
    call_interrupt(0x10, r);
}

void set_cursor_shape(uint8_t start, uint8_t end) {
    Registers r = {};
    r.ax = 0x0100;
    r.cx = make_word(start, end);
    call_interrupt(0x10, r);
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

void set_cursor_position(uint8_t row, uint8_t col) {
    Registers r = {};
    r.ax = 0x0200;
    r.dx = make_word(row, col);
    call_interrupt(0x10, r);
}

void cursor_position(uint8_t& row, uint8_t& col) {
    Registers r = {};
    r.ax = 0x0300;
    call_interrupt(0x10, r);
    row = hi(r.dx);
    col = lo(r.dx);
}

bool display_combination(uint8_t& code) {
    Registers r = {};
    r.ax = 0x1A00;
    call_interrupt(0x10, r);
    code = lo(r.bx);
    return lo(r.ax) == 0x1A;
}

uint16_t ega_information() {
    Registers r = {};
    r.ax = 0x1200;
    r.bx = 0xFF10;
    call_interrupt(0x10, r);
    return r.bx;
}

uint8_t font_last_row() {
    Registers r = {};
    r.ax = 0x1130;
    call_interrupt(0x10, r);
    return lo(r.dx);
}

bool printer_not_ready() {
    Registers r = {};
    r.ax = 0x0200;
    call_interrupt(0x17, r);
    return (hi(r.ax) & 0x28) != 0;
}

bool bios_key_waiting() {
    Registers r = {};
    r.ax = 0x0100;
    call_interrupt(0x16, r);
    return !zero_flag(r);
}

uint16_t bios_read_key() {
    Registers r = {};
    call_interrupt(0x16, r);
    return r.ax;
}

bool bios_wait(uint32_t microseconds) {
    Registers r = {};
    r.ax = 0x8600;
    r.cx = (uint16_t)(microseconds >> 16);
    r.dx = (uint16_t)microseconds;
    call_interrupt(0x15, r);
    return !carry(r);
}

bool system_configuration_present() {
    Registers r = {};
    r.ax = 0xC000;
    call_interrupt(0x15, r);
    return !carry(r);
}

uint8_t bios_block_move(uint16_t table_seg, uint16_t table_off, uint16_t words) {
    Registers r = {};
    r.ax = 0x8700;
    r.cx = words;
    r.es = table_seg;
    r.si = table_off;
    call_interrupt(0x15, r);
    return hi(r.ax);
}
