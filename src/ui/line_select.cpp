/*
 * Moves a bar over the lines of one report page, read from the screen array by slot number and
 * drawn inside the page window. select_line() starts from bar_line and stores the last position
 * there on either way out; Enter leaves the redrawing to the caller, while Esc puts the footer and
 * the free memory figures back.
 */
#include "ui/line_select.h"
#include "dosaccess/machine/machine.h"
#include "base/run_config.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "console/console.h"
#include "ui/furniture.h"
#include "ui/pager.h"
#include "dosaccess/layout/mcb.h"

namespace {

int16_t top_of_page;

uint8_t page_row(int16_t line) { return (uint8_t)(line - top_of_page + 1); }

void draw_bar(int16_t line) {
    goto_xy(1, page_row(line));
    text_background(LIGHT_GREY);
    text_colour(BLACK);
    clear_eol();
    write_text(read_slot(line));
}

void draw_plain(int16_t line) {
    text_background(BLACK);
    goto_xy(1, page_row(line));
    clear_eol();
    draw_report_line(read_slot(line));
}

void draw_selection_keys() {
    whole_screen();
    goto_xy(1, (uint8_t)geometry.key_row);
    clear_eol();
    text_colour(YELLOW);
    write_key_arrows();
    write_text(" Home=Topline End=Bottomline Enter=Select Del=Release env Esc=Exit");
    text_colour(LIGHT_GREY);
    set_page_window();
}

}  // namespace

void release_environment(int16_t line) {
    Text79 text = read_slot(line);
    if (text.find1("Environment  ") != 16) return;
    // The line's first four characters are the segment of the block's MCB.
    // Anything but four hexadecimal digits there would point the write at
    // memory that is no control block, so such a line is left alone.
    for (uint16_t p = 1; p <= 4; ++p)
        if (!is_hex_digit(text.at1(p))) return;
    uint16_t mcb = hex_value(text);
    // Only the owner word changes; the block's size and its place in the chain stay as they are.
    poke_word(mcb, offsetof(McbHeader, owner), OWNER_FREE);
    // Characters 1 to 27 end with the first blank after "Environment", so "released" takes the
    // place of the second one. The test at the top then no longer matches, and a second Del does
    // nothing.
    Text79 released = text.range1(1, 27);
    released += "released";
    released += spaces(10);
    write_slot(line, released);
}

bool select_line(int16_t top, int16_t span) {
    top_of_page = top;
    int16_t last = (int16_t)(top + span);
    draw_selection_keys();
    int16_t selected = bar_line;
    // A bar line that is not on this page falls back to the top one.
    if (selected < top || selected > last) selected = top;
    if (read_slot(selected).empty() && selected < last) ++selected;
    draw_bar(selected);
    bool open_viewer = false;
    for (;;) {
        uint8_t key = read_key();
        if (key == KEY_ESC) break;
        if (key == KEY_ENTER) {
            open_viewer = true;
            break;
        }
        if (key != 0) continue;
        key = read_key();
        if (key != SCAN_HOME && key != SCAN_UP && key != SCAN_END && key != SCAN_DOWN && key != SCAN_DEL)
            continue;
        // The bar is taken off before the position or the slot changes; draw_bar() below then
        // shows the new line, or the rewritten text after Del.
        draw_plain(selected);
        switch (key) {
        case SCAN_DOWN:
            if (selected < last) ++selected;
            break;
        case SCAN_UP:
            if (selected > top) --selected;
            break;
        case SCAN_HOME: selected = top; break;
        case SCAN_END: selected = last; break;
        case SCAN_DEL: release_environment(selected); break;
        default: break;
        }
        draw_bar(selected);
    }
    bar_line = selected;
    text_background(BLACK);
    text_colour(LIGHT_GREY);
    if (open_viewer) return true;
    whole_screen();
    draw_footer();
    draw_free_memory();
    text_background(BLACK);
    text_colour(LIGHT_GREY);
    return false;
}
