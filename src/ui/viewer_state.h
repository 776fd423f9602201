// What the three memory viewers share: their one state record, the screen
// layout with the key bar, the hexadecimal prompts and the output control.
#pragma once

#include <stdint.h>
#include "base/text.h"

struct ViewerState {
    // The defaults the prompts offer: "none", "0000", "FFFF" or digits taken
    // from a report line.
    Text<4> segment_default;
    Text<4> offset_default;
    Text<4> paragraphs_default;
    uint16_t segment, offset, paragraphs;
    bool show_hex;
    uint16_t bytes_per_line;      // 16 with show_hex, else 64
    bool paged;                   // output waits at the window's last row
    Text<20> mode_label;          // the mode End switches to
    uint16_t output_delay;        // milliseconds after each output line
    bool stop;                    // Esc, or the end of conventional memory
    bool cancel;                  // a "none" prompt left empty
    bool preset;                  // entered from a selected report line
    Text79 hex_text, char_text;   // the two columns of the line being built
    int16_t char_count;           // characters in char_text minus one
    bool line_start_pending;
    // Extended memory.
    uint8_t start_megabyte;       // 0..15
    uint16_t start_segment64;     // 0..15
    uint16_t megabyte_count;
    char megabyte_digit;
    bool extended_cancel;
    // Expanded memory.
    uint16_t ems_handle;
    bool ems_mapped;
};

extern ViewerState viewer;

// The weights of the 1st to 4th digit of a four-digit hexadecimal text.
extern const uint32_t powers_of_16[4];

bool at_class_machine();

// Initial state for one viewer pass: paged output, no delay, nothing
// stopped or cancelled; on an AT the megabyte count for the extended view.
void viewer_reset();

// Title bars (" DISPLAY RAM CONTENTS ..." or the EMS one): the whole screen
// becomes the window and is cleared first.
void draw_ram_title();
void draw_ems_title();
// Clears the screen, draws the key bar on row 1 and opens the output
// window, rows 2 to screen_lines - 1.
void start_output_window();
// The last row of the output window, in window rows.
uint8_t output_last_row();
// The press-any-key bar on the output window's last row.
void output_press_any_key();
// A line break, "Error = " and the text, a line break.
void show_error_text(const char* text, uint16_t length);
template <uint16_t N>
inline void show_error_line(const Text<N>& text) { show_error_text(text.ch, text.length()); }

// Paged output, its key bar label, and no delay after a line: how every
// dump starts, also after continuous output ended the one before.
void start_paged_output();
// The keys of output_control without the wait at the window's last row:
// for the progress shown after every byte when only characters are dumped.
void poll_output_keys();
// Keys after each output line: digits set the delay, End switches paged and
// continuous output, Esc stops; in paged mode waits at the window's last row.
void output_control();
void toggle_output_mode();

// One key: its character code upper-cased, or 0 for an extended key (whose
// scan code is read and dropped).
char read_choice_key();
// At row (cleared) with the cursor shown: the question, one key upper-cased.
char ask_key(uint8_t row, const char* question);

// "Enter " label "[" default "] => " and a line; returns the four-digit
// hexadecimal value. An empty answer to a "none" default sets cancel (the
// value is then 0). With preset set the default is taken as the answer.
uint16_t prompt_hex_word(uint8_t row, const Text<22>& label, const Text<4>& default_text);

bool is_hex4(const Text<4>& t);
// Four hexadecimal digits of a byte count, as paragraphs ("FFFF" when the
// text is not four hexadecimal digits).
Text<4> bytes_to_paragraphs(const Text<4>& t);
// The value of four hexadecimal digits, by powers_of_16.
uint16_t hex4_value(const Text<4>& t);

// Sets the three defaults from report line bar_line (and the line before
// it) while preset is set; clears preset when the line gives no address.
void preset_from_report_line();
// The columns (from 1) of a report line that preset_from_report_line reads
// its dump range from: a block line's segment and paragraphs, a driver
// line's segment, offset and size in bytes, a line of the stand-alone
// driver list's segment and offset. The capture touches what they give.
const uint16_t PRESET_BLOCK_SEGMENT = 1, PRESET_BLOCK_PARAGRAPHS = 11;
const uint16_t PRESET_DRIVER_SEGMENT = 36, PRESET_DRIVER_OFFSET = 41, PRESET_DRIVER_BYTES = 54;
const uint16_t PRESET_LIST_SEGMENT = 12, PRESET_LIST_OFFSET = 17;

// The dump of memory read directly, from segment:offset for paragraphs.
void dump_direct(uint16_t segment, uint16_t offset, uint16_t paragraphs);

// Extended and expanded memory.
void extended_viewer();
void above_1mb_view(uint16_t segment, uint16_t offset, uint16_t paragraphs);
void expanded_viewer();
// "E" is offered: an EMS driver is in the chain, its status is good and the
// page frame can be read.
bool expanded_memory_offered();
// The highest open EMS handle (AH=4Dh's list where the transfer buffer
// holds it, else AH=4Bh's count minus one); false when none is open.
bool ems_highest_handle(uint16_t& highest);
