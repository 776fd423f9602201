// The viewers' state, their screen layout and the output control that runs
// after every output line.
#include "dosaccess/services.h"
#include "dosaccess/probes.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "report/format.h"
#include "console/console.h"
#include "viewer/viewer.h"
#include "ui/viewer_state.h"


// Indexed by digit position from the left, the order in which hex4_value walks its text.
const uint32_t powers_of_16[4] = {4096, 256, 16, 1};

namespace {

const char RAM_TITLE[] = " DISPLAY RAM CONTENTS                   ";
const char EMS_TITLE[] = " DISPLAY EMS CONTENTS                   ";

// The highest megabyte the 24-bit block move reaches.
const uint16_t LAST_MEGABYTE = 15;

uint8_t screen_lines() { return (uint8_t)run_config.screen_lines; }

void ordinary_colours() {
    text_background(BLACK);
    text_colour(LIGHT_GREY);
}

void bar_colours() {
    text_background(LIGHT_GREY);
    text_colour(BLACK);
}

void draw_title(const char* title) {
    // The output window may still be open, and clearing would then reach only its rows.
    whole_screen();
    ordinary_colours();
    clear_screen();
    bar_colours();
    clear_eol();
    write_text(title);
    ordinary_colours();
}

// Row 1 of the whole screen; the caller opens the output window again.
void draw_key_bar() {
    // Row 1 lies outside the output window, so the bar can only be drawn with the whole screen
    // open.
    whole_screen();
    bar_colours();
    clear_eol();
    write_text(" Keys : ");
    write_char((char)25);
    write_text(" PgDn End=");
    write_text(viewer.mode_label);
    write_text("  0..9=Output delay  Esc=Exit");
}

void open_output_window() {
    window(1, 2, 80, (uint8_t)(screen_lines() - 1));
    ordinary_colours();
}

}  // namespace

void set_viewer_preset(bool from_pager) { viewer.preset = from_pager; }

bool at_class_machine() { return snapshot.MachineId == AT_CLASS; }

void viewer_reset() {
    start_paged_output();
    viewer.stop = false;
    viewer.cancel = false;
    viewer.extended_cancel = false;
    if (at_class_machine()) {
        uint16_t kb = cmos_extended_kb();
        // A started megabyte counts as one: 1536 KB gives 1 + 1 = 2.
        viewer.megabyte_count = (uint16_t)(kb / 1024 + (kb % 1024 != 0 ? 1 : 0));
        // Megabytes above F lie beyond the block move's 24-bit addresses;
        // the prompt offers at most 0 to F, so its digit never wraps to 0.
        uint16_t offered = viewer.megabyte_count > LAST_MEGABYTE ? LAST_MEGABYTE : viewer.megabyte_count;
        viewer.megabyte_digit = hex_word(offered).at1(4);
    }
}

void draw_ram_title() { draw_title(RAM_TITLE); }
void draw_ems_title() { draw_title(EMS_TITLE); }

void start_output_window() {
    whole_screen();
    ordinary_colours();
    clear_screen();
    // The bar leaves the whole screen open in bar colours, so the output window has to be opened
    // after it.
    draw_key_bar();
    open_output_window();
}

// Counted within the output window: with 25 screen lines the window covers screen rows 2 to 24,
// and its last row is 23.
uint8_t output_last_row() { return (uint8_t)(screen_lines() - 2); }

void output_press_any_key() { press_any_key(output_last_row()); }

void show_error_text(const char* text, uint16_t length) {
    new_line();
    text_colour(LIGHT_RED);
    write_text("Error = ");
    write_chars(text, length);
    new_line();
    text_colour(LIGHT_GREY);
}

// Switches between paged and continuous output in the middle of a dump. The label names the mode
// that End would bring next, not the current one, and both labels are 17 characters long so the
// rest of the key bar stays in place.
void toggle_output_mode() {
    viewer.paged = !viewer.paged;
    if (viewer.paged) {
        viewer.mode_label = "Continuous output";
        viewer.output_delay = 0;
    } else {
        viewer.mode_label = "Paged output     ";
        viewer.output_delay = at_class_machine() ? 1500 : 900;
    }
    // Cursor and colours are saved before the key bar is redrawn, because that changes the window,
    // the position and the attribute. The dump then goes on where it was.
    uint8_t col = where_x();
    uint8_t row = where_y();
    uint8_t attribute = text_attribute();
    draw_key_bar();
    open_output_window();
    goto_xy(col, row);
    // Bits 4 to 6 hold the background; the mask 0x8F keeps the foreground and the blink bit.
    // Attribute 0x1F gives background 1 and colour 15.
    text_background((uint8_t)((attribute >> 4) & 7));
    text_colour((uint8_t)(attribute & 0x8F));
}

// Never waits: without a key the dump simply runs on. A digit sets the delay, so 3 gives 300, and
// another ordinary key sets it to 0.
void poll_output_keys() {
    if (key_waiting()) {
        uint8_t key = read_key();
        if (key == 0) {
            if (read_key() == SCAN_END) toggle_output_mode();
        } else {
            viewer.output_delay = (key >= '0' && key <= '9') ? (uint16_t)((key - '0') * 100) : 0;
            if (key == KEY_ESC) viewer.stop = true;
        }
    }
}

// Sets the state only and draws nothing; the label appears when the key bar is next drawn.
void start_paged_output() {
    viewer.paged = true;
    viewer.mode_label = "Continuous output";
    viewer.output_delay = 0;
}

void output_control() {
    poll_output_keys();
    // A dump that Esc has just stopped ends at once; it does not wait for
    // the page to be turned first.
    if (viewer.stop || !viewer.paged || where_y() != output_last_row()) return;
    // The page is full, so output halts here until a key moves it on; keys without a case, digits
    // included, are dropped.
    for (;;) {
        uint8_t key = read_key();
        if (key == KEY_ESC) {
            viewer.stop = true;
            return;
        }
        if (key != 0) continue;
        switch (read_key()) {
        case SCAN_PGDN:
            // Clearing the window puts the cursor back at its top, so a whole page follows before
            // the next halt.
            clear_screen();
            return;
        case SCAN_END:
            toggle_output_mode();
            return;
        case SCAN_DOWN:
            // The cursor stays on the last row, so the next line scrolls the window and output
            // halts again after it.
            return;
        default:
            break;
        }
    }
}

char read_choice_key() {
    uint8_t key = read_key();
    if (key == 0) {
        // The scan code is taken as well, so it cannot answer the next question. The caller sees
        // 0, which matches no letter.
        read_key();
        return 0;
    }
    return upper_char((char)key);
}

char ask_key(uint8_t row, const char* question) {
    goto_xy(1, row);
    clear_eol();
    show_cursor();
    write_text(question);
    char key = read_choice_key();
    hide_cursor();
    return key;
}
