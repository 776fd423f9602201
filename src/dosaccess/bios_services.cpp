#include "dosaccess/services.h"

uint16_t conventional_kb() {
    return interrupt_call(0x12, 0).ax;
}

uint8_t video_mode() {
    return lo(interrupt_call(0x10, 0x0F00).ax);
}

void set_video_mode(uint8_t mode) {
    interrupt_call(0x10, make_word(0x00, mode));
}

void load_8x8_font() {
    interrupt_call(0x10, 0x1112);
}

void set_cursor_shape(uint8_t start, uint8_t end) {
    interrupt_call(0x10, 0x0100, 0, make_word(start, end));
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
    interrupt_call(0x10, 0x0200, 0, 0, make_word(row, col));
}

void cursor_position(uint8_t& row, uint8_t& col) {
    Registers r = interrupt_call(0x10, 0x0300);
    row = hi(r.dx);
    col = lo(r.dx);
}

bool display_combination(uint8_t& code) {
    Registers r = interrupt_call(0x10, 0x1A00);
    code = lo(r.bx);
    return lo(r.ax) == 0x1A;
}

uint16_t ega_information() {
    return interrupt_call(0x10, 0x1200, 0xFF10).bx;
}

uint8_t font_last_row() {
    return lo(interrupt_call(0x10, 0x1130).dx);
}

bool printer_not_ready() {
    return (hi(interrupt_call(0x17, 0x0200).ax) & 0x28) != 0;
}

bool bios_key_waiting() {
    return !zero_flag(interrupt_call(0x16, 0x0100));
}

uint16_t bios_read_key() {
    return interrupt_call(0x16, 0).ax;
}

bool bios_wait(uint32_t microseconds) {
    return !carry(
        interrupt_call(0x15, 0x8600, 0, (uint16_t)(microseconds >> 16), (uint16_t)microseconds));
}

bool system_configuration_present() {
    return !carry(interrupt_call(0x15, 0xC000));
}

uint8_t bios_block_move(uint16_t table_seg, uint16_t table_off, uint16_t words) {
    Registers r = {};
    r.ax = 0x8700;
    r.cx = words;
    r.es = table_seg;
    r.si = table_off;
    service_call(0x15, r);
    return hi(r.ax);
}
