// The console: one layer for every screen. Text goes straight into video
// memory (B800h, B000h in mode 7) inside a window; the cursor moves with
// INT 10h. Keys come from INT 16h, or from DOS standard input when it is
// redirected, so that a file of key bytes can drive a whole session.
#pragma once

#include <stdint.h>
#include "base/text.h"

// Colours of the 16-colour palette; 128 + c blinks.
enum : uint8_t {
    BLACK = 0, BLUE = 1, GREEN = 2, CYAN = 3, RED = 4, MAGENTA = 5, BROWN = 6, LIGHT_GREY = 7,
    DARK_GREY = 8, LIGHT_BLUE = 9, LIGHT_GREEN = 10, LIGHT_CYAN = 11, LIGHT_RED = 12,
    LIGHT_MAGENTA = 13, YELLOW = 14, WHITE = 15, BLINK = 128
};

// Key values: ordinary keys give their character; extended keys give 0 and
// then the scan code.
enum : uint8_t {
    KEY_BACKSPACE = 8, KEY_ENTER = 13, KEY_ESC = 27,
    SCAN_F1 = 59, SCAN_F2 = 60, SCAN_F3 = 61, SCAN_HOME = 71, SCAN_UP = 72, SCAN_PGUP = 73,
    SCAN_LEFT = 75, SCAN_RIGHT = 77, SCAN_END = 79, SCAN_DOWN = 80, SCAN_PGDN = 81, SCAN_DEL = 83
};

// Reads the video mode and screen height; tells console input from
// redirected input. Call again after the video mode changed.
void console_init();
uint16_t console_rows();
// Moves the BIOS cursor to the console's cursor, which it follows only when
// a key is read or waited for, before a delay, and here: call it before
// anything else that uses the BIOS cursor (a mode change, text through DOS,
// the end of the program).
void sync_cursor();
// Quiet: text, clearing and the cursor reach neither video memory nor the
// BIOS (the cursor position is still kept), so a pass can draw its screens
// without showing anything.
void console_quiet(bool on);

// Windows and the cursor; columns and rows count from 1. goto_xy and
// where_x/where_y are relative to the current window.
void window(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
void whole_screen();
void goto_xy(uint8_t col, uint8_t row);
uint8_t where_x();
uint8_t where_y();

void text_colour(uint8_t colour);
void text_background(uint8_t colour);
uint8_t text_attribute();

// Clears the window in the current background; the cursor goes home.
void clear_screen();
// Clears from the cursor to the right edge of the window.
void clear_eol();
// Writes at the cursor; the text wraps at the window's right edge and the
// window scrolls at its bottom. A line feed character is not interpreted.
void write_char(char c);
void write_text(const char* s);
void write_chars(const char* s, uint16_t n);
// Stores one glyph with its attribute at the cursor, acting on no code
// (7, 8, 10 and 13 are shown, not obeyed); the cursor stays.
void put_glyph(uint8_t code, uint8_t attribute);
// The window's width in columns.
uint8_t window_columns();
// Stores a whole row of the window built by the caller (a cell is the
// attribute in the high byte and the glyph in the low one; window_columns()
// cells) at the cursor's row as one block, then moves to column 1 of the
// next row as new_line does. The current colour stays as it was.
void write_row(const uint16_t* cells);
template <uint16_t N>
inline void write_text(const Text<N>& t) { write_chars(t.ch, t.length()); }
void write_number(uint32_t value);
// Moves to column 1 of the next row (scrolling at the bottom).
void new_line();
inline void write_line(const char* s) { write_text(s); new_line(); }

// Keys.
bool key_waiting();
uint8_t read_key();
// Reads and drops keys while any are waiting; keys from a file are never
// dropped, since a script cannot type ahead.
void flush_keys();
bool keys_redirected();
// Redirected key input ran out: leaves the program with EXIT_END_OF_INPUT,
// the screen set back to the mode the program started in (program_end.cpp).
[[noreturn]] void end_of_input();

void beep();
void delay_ms(uint16_t ms);
// At column 1 of row, red on light grey: " Press any key . . ."; waits for a
// key, then clears the window.
// True when that key was Esc: a paged viewer stops there.
bool press_any_key(uint8_t row);
// Drops the keys typed ahead, then waits for one key (an extended key
// whole); true when it was Esc.
bool wait_any_key();
