#include "console/console.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/probes.h"
#include "dosaccess/services.h"
#include "base/exit_codes.h"
#include "report/format.h"
#include "dosaccess/layout/bios_data_area.h"
#include "dosaccess/dos_file.h"

namespace {

const uint16_t COLUMNS = 80;

struct ConsoleState {
    uint16_t video_seg;
    uint16_t rows;
    uint8_t left, top, right, bottom;  // window, whole-screen coordinates from 1
    uint8_t col, row;                  // cursor, whole-screen coordinates from 1
    uint8_t attr;
    bool redirected;
    bool lookahead_full;               // redirected: one byte read ahead
    uint8_t lookahead;
    bool scan_pending;                 // console: the scan code of an extended key
    uint8_t scan;
    bool cursor_behind;                // the BIOS cursor is not yet at col, row
    bool quiet;                        // nothing reaches the screen (the capture)
};

const uint16_t MAX_NULL_KEYS = 64;
uint16_t null_keys;   // BIOS keys of 0000h read one after the other

ConsoleState con = {0xB800, 25, 1, 1, 80, 25, 1, 1, 0x07, false, false, 0, false, 0, false, false};

// The BIOS cursor follows the console's position when someone can see it:
// before a key is read or waited for, before a delay, and before anything
// else uses the BIOS cursor (sync_cursor). Moving it costs a BIOS call that
// programs the video card; a page of text moves it hundreds of times.
void place_cursor() { con.cursor_behind = true; }

uint16_t cell_offset(uint8_t col, uint8_t row) {
    return (uint16_t)(((row - 1) * COLUMNS + (col - 1)) * 2);
}

// Cells go to video memory a row's run at a time, as one block.
void fill_row(uint8_t row, uint8_t from, uint8_t to) {
    if (con.quiet) return;
    if (from > to) return;
    uint16_t cells[COLUMNS];
    const uint16_t blank = make_word(con.attr, ' ');
    const uint16_t n = (uint16_t)(to - from + 1);
    for (uint16_t i = 0; i < n; ++i) cells[i] = blank;
    poke_block(con.video_seg, cell_offset(from, row), cells, (uint16_t)(n * 2));
}

// Each row of the window moves up as one block of cells: a dump of a large
// block scrolls tens of thousands of times.
void scroll_up() {
    if (con.quiet) return;
    uint8_t cells[COLUMNS * 2];
    uint16_t bytes = (uint16_t)((con.right - con.left + 1) * 2);
    for (uint8_t row = con.top; row < con.bottom; ++row) {
        peek_block(con.video_seg, cell_offset(con.left, (uint8_t)(row + 1)), cells, bytes);
        poke_block(con.video_seg, cell_offset(con.left, row), cells, bytes);
    }
    fill_row(con.bottom, con.left, con.right);
}

void line_feed() {
    con.col = con.left;
    if (con.row < con.bottom)
        ++con.row;
    else
        scroll_up();
}

void put_char(char c) {
    if (!con.quiet) poke_word(con.video_seg, cell_offset(con.col, con.row), make_word(con.attr, (uint8_t)c));
    if (con.col < con.right)
        ++con.col;
    else
        line_feed();
}

// Reads one byte of redirected standard input; false at its end.
bool read_stdin_byte(uint8_t& b) { return file_read(STDIN_HANDLE, &b, 1) == 1; }

}  // namespace

void sync_cursor() {
    if (con.quiet || !con.cursor_behind) return;
    con.cursor_behind = false;
    set_cursor_position((uint8_t)(con.row - 1), (uint8_t)(con.col - 1));
}

void console_init() {
    sync_cursor();
    // The text screen's segment follows the mode the BIOS reports; a mode
    // that is no text mode (a BIOS data area overwritten) leaves it to the
    // adapter. The console writes every cell itself, so nothing it draws
    // can land outside the adapter's memory.
    uint8_t mode = video_mode();
    if (mode == 7) con.video_seg = 0xB000;
    else if (mode <= 3) con.video_seg = 0xB800;
    else con.video_seg = monochrome_adapter(display_adapter()) ? 0xB000 : 0xB800;
    uint8_t last_row = peek_byte(BDA_SEGMENT, offsetof(BiosDataArea, rows_minus_1));
    con.rows = (last_row >= 24 && last_row < 60) ? (uint16_t)(last_row + 1) : 25;
    whole_screen();
    uint8_t row, col;
    cursor_position(row, col);
    con.row = (uint8_t)(row + 1);
    con.col = (uint8_t)(col + 1);
    if (con.row > con.rows) con.row = (uint8_t)con.rows;
    if (con.col > COLUMNS) con.col = COLUMNS;
    // Standard input is the console when DOS calls it a device with the
    // console-input bit; anything else is a file or a pipe of key bytes.
    uint16_t info;
    con.redirected = !handle_device_info(STDIN_HANDLE, info) || (info & 0x81) != 0x81;
}

uint16_t console_rows() { return con.rows; }

// The cursor a quiet pass moved is not the screen's: when it ends, the BIOS
// cursor stays where it was.
void console_quiet(bool on) {
    con.quiet = on;
    con.cursor_behind = false;
}

void window(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
    if (right > COLUMNS) right = COLUMNS;
    if (bottom > con.rows) bottom = (uint8_t)con.rows;
    if (left < 1 || top < 1 || left > right || top > bottom) return;
    con.left = left;
    con.top = top;
    con.right = right;
    con.bottom = bottom;
    con.col = left;
    con.row = top;
    place_cursor();
}

void whole_screen() { window(1, 1, COLUMNS, (uint8_t)con.rows); }

void goto_xy(uint8_t col, uint8_t row) {
    uint16_t c = (uint16_t)(con.left + col - 1);
    uint16_t rw = (uint16_t)(con.top + row - 1);
    if (col < 1 || row < 1 || c > con.right || rw > con.bottom) return;
    con.col = (uint8_t)c;
    con.row = (uint8_t)rw;
    place_cursor();
}

uint8_t where_x() { return (uint8_t)(con.col - con.left + 1); }
uint8_t where_y() { return (uint8_t)(con.row - con.top + 1); }

void text_colour(uint8_t colour) { con.attr = (uint8_t)((con.attr & 0x70) | (colour & 0x8F)); }
void text_background(uint8_t colour) { con.attr = (uint8_t)((con.attr & 0x8F) | ((colour & 7) << 4)); }
uint8_t text_attribute() { return con.attr; }

void clear_screen() {
    for (uint8_t row = con.top; row <= con.bottom; ++row) fill_row(row, con.left, con.right);
    con.col = con.left;
    con.row = con.top;
    place_cursor();
}

void clear_eol() { fill_row(con.row, con.col, con.right); }

void write_char(char c) {
    put_char(c);
    place_cursor();
}

void put_glyph(uint8_t code, uint8_t attribute) {
    if (!con.quiet) poke_word(con.video_seg, cell_offset(con.col, con.row), make_word(attribute, code));
}

uint8_t window_columns() { return (uint8_t)(con.right - con.left + 1); }

void write_row(const uint16_t* cells) {
    if (!con.quiet) poke_block(con.video_seg, cell_offset(con.left, con.row), cells, (uint16_t)(window_columns() * 2));
    line_feed();
    place_cursor();
}

// The characters that fit on the cursor's row are stored as one block of
// cells; the cursor moves on as put_char would move it, one character at
// a time.
void write_chars(const char* s, uint16_t n) {
    uint16_t cells[COLUMNS];
    while (n > 0) {
        const uint16_t room = (uint16_t)(con.right - con.col + 1);
        const uint16_t k = n < room ? n : room;
        for (uint16_t i = 0; i < k; ++i) cells[i] = make_word(con.attr, (uint8_t)s[i]);
        if (!con.quiet) poke_block(con.video_seg, cell_offset(con.col, con.row), cells, (uint16_t)(k * 2));
        s += k;
        n = (uint16_t)(n - k);
        if (k < room)
            con.col = (uint8_t)(con.col + k);
        else {
            con.col = con.right;
            line_feed();
        }
    }
    place_cursor();
}

void write_text(const char* s) { write_chars(s, cstr_length(s)); }

void write_number(uint32_t value) { write_text(dec_text(value)); }

void new_line() {
    line_feed();
    place_cursor();
}

bool keys_redirected() { return con.redirected; }

bool key_waiting() {
    sync_cursor();
    if (con.redirected) {
        if (!con.lookahead_full) con.lookahead_full = read_stdin_byte(con.lookahead);
        return con.lookahead_full;
    }
    if (con.scan_pending) return true;
    return bios_key_waiting();
}

uint8_t read_key() {
    sync_cursor();
    if (con.redirected) {
        if (!key_waiting()) end_of_input();
        con.lookahead_full = false;
        return con.lookahead;
    }
    if (con.scan_pending) {
        con.scan_pending = false;
        return con.scan;
    }
    uint16_t key = bios_read_key();
    // A keyboard BIOS that answers 0000h again and again is not there (its
    // vector leads to a bare IRET, or a resident swallows the call): no key
    // can come, so the program ends as it does when redirected input runs
    // out. One 0000h (Ctrl-Break on some BIOSes) is a key like any other.
    null_keys = key == 0 ? (uint16_t)(null_keys + 1) : 0;
    if (null_keys >= MAX_NULL_KEYS) end_of_input();
    uint8_t ch = lo(key);
    // 00h and E0h mark the keys of the extended and the grey cursor block.
    if ((ch == 0x00 || ch == 0xE0) && hi(key) != 0) {
        con.scan_pending = true;
        con.scan = hi(key);
        return 0;
    }
    return ch;
}

// The BIOS keeps at most 15 keys typed ahead; a keyboard that still says a
// key is waiting after twice that many is not believed, so that a BIOS (or
// a resident) that always says so cannot keep the program here.
const uint16_t MAX_KEYS_FLUSHED = 32;

void flush_keys() {
    if (con.redirected) return;
    for (uint16_t n = 0; n < MAX_KEYS_FLUSHED && key_waiting(); ++n) read_key();
}

void delay_ms(uint16_t ms) {
    sync_cursor();
    if (bios_wait((uint32_t)ms * 1000u)) return;
    // No BIOS wait: count timer ticks of 55 ms instead.
    uint16_t ticks = (uint16_t)((ms + 54) / 55);
    uint16_t last = peek_word(BDA_SEGMENT, offsetof(BiosDataArea, ticks));
    while (ticks > 0) {
        uint16_t now = peek_word(BDA_SEGMENT, offsetof(BiosDataArea, ticks));
        if (now != last) {
            last = now;
            --ticks;
        }
    }
}

void beep() {
    const uint16_t divisor = (uint16_t)(1193182u / 150u);
    port_out(0x43, 0xB6);
    port_out(0x42, (uint8_t)divisor);
    port_out(0x42, (uint8_t)(divisor >> 8));
    port_out(0x61, (uint8_t)(port_in(0x61) | 0x03));
    delay_ms(50);
    port_out(0x61, (uint8_t)(port_in(0x61) & 0xFC));
}

bool press_any_key(uint8_t row) {
    goto_xy(1, row);
    text_colour(RED);
    text_background(LIGHT_GREY);
    clear_eol();
    write_text(" Press any key . . .");
    text_colour(LIGHT_GREY);
    text_background(BLACK);
    const bool esc = wait_any_key();
    clear_screen();
    return esc;
}

bool wait_any_key() {
    flush_keys();
    uint8_t key = read_key();
    if (key == 0) read_key();
    return key == KEY_ESC;
}
