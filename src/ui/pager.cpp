#include "ui/pager.h"
#include "base/run_config.h"
#include "report/screen_array.h"
#include "ui/code_hold.h"
#include "console/console.h"
#include "ui/pager_views.h"
#include "ui/furniture.h"
#include "ui/line_select.h"
#include "ui/output.h"

Text255 help_dir;
int16_t report_lines;
int16_t top_line;
int16_t bar_line;
bool pager_done;
bool report_loading;
bool help_available;
bool line_viewer_requested;

namespace {

int16_t span;         // lines below top_line on the page
bool redraw = true;   // the last key moved (or changed) something

bool accepted(uint8_t key, bool extended) {
    if (!extended) return key == KEY_ESC || (key == KEY_ENTER && lines_selectable());
    switch (key) {
    case SCAN_F1:
        return help_available;
    case SCAN_F2:
    case SCAN_F3:
    case SCAN_HOME:
    case SCAN_UP:
    case SCAN_PGUP:
    case SCAN_END:
    case SCAN_DOWN:
    case SCAN_PGDN:
        return true;
    default:
        return false;
    }
}

void move_down() {
    if (top_line + geometry.page_rows > report_lines) {
        redraw = false;
        return;
    }
    ++top_line;
    ++bar_line;
}

void move_up() {
    if (top_line == 1) {
        redraw = false;
        return;
    }
    --top_line;
    --bar_line;
}

void page_down() {
    if (top_line + geometry.page_rows > report_lines) {
        redraw = false;
        return;
    }
    top_line = (int16_t)(top_line + geometry.page_rows);
    bar_line = top_line;
}

void page_up() {
    if (top_line - geometry.page_rows >= 1)
        top_line = (int16_t)(top_line - geometry.page_rows);
    else if (top_line == 1) {
        redraw = false;
        return;
    } else
        top_line = 1;
    bar_line = top_line;
}

void go_home() {
    if (top_line == 1) {
        redraw = false;
        return;
    }
    top_line = 1;
    bar_line = 1;
}

void go_end() {
    if (top_line + geometry.page_rows > report_lines) {
        redraw = false;
        return;
    }
    top_line = (int16_t)(report_lines - (geometry.page_rows - 1));
    bar_line = top_line;
}

void leave_pager() {
    geometry.page_rows = (int16_t)(run_config.screen_lines - 6);
    exit_requested = false;
    close_output(true);
    pager_done = true;
}

}  // namespace

void pager_cycle_reset() {
    bar_line = 1;
    line_viewer_requested = false;
    redraw = true;
    report_loading = true;
    pager_done = false;
}

void draw_page() {
    if (!redraw) {
        beep();
        return;
    }
    span = (int16_t)(geometry.page_rows - 1);
    if (top_line + span > report_lines) {
        top_line = (int16_t)(report_lines - span);
        if (top_line < 1) {
            top_line = 1;
            span = (int16_t)(report_lines - 1);
        }
        bar_line = top_line;
    }
    for (int16_t i = top_line; i <= top_line + span; ++i) {
        goto_xy(1, (uint8_t)(i - top_line + 1));
        clear_eol();
        draw_report_line(read_slot(i));
    }
    whole_screen();
    goto_xy(12, (uint8_t)geometry.key_row);
    text_colour(top_line == 1 ? (YELLOW | BLINK) : YELLOW);
    write_text("Home");
    goto_xy(17, (uint8_t)geometry.key_row);
    text_colour(top_line + span == report_lines ? (YELLOW | BLINK) : YELLOW);
    write_text("End");
    set_page_window();
    text_colour(LIGHT_GREY);
}

void pager_key() {
    flush_keys();
    uint8_t key;
    bool extended;
    do {
        key = read_key();
        extended = key == 0;
        if (extended) key = read_key();
    } while (!accepted(key, extended));
    redraw = true;
    if (!extended) {
        if (key == KEY_ESC)
            leave_pager();
        else if (select_line(top_line, span))
            line_viewer_requested = true;
        return;
    }
    switch (key) {
    case SCAN_DOWN: move_down(); break;
    case SCAN_UP: move_up(); break;
    case SCAN_PGDN: page_down(); break;
    case SCAN_PGUP: page_up(); break;
    case SCAN_HOME: go_home(); break;
    case SCAN_END: go_end(); break;
    case SCAN_F1:
    case SCAN_F2:
    case SCAN_F3:
        whole_screen();
        clear_screen();
        if (hold_viewers()) {
            if (key == SCAN_F1)
                show_help();
            else if (key == SCAN_F2)
                ascii_table();
            else
                show_file_tables();
            release_viewers();
        }
        draw_heads();
        break;
    default: break;
    }
}

void draw_heads() {
    draw_title_line();
    goto_xy(1, 2);
    if (sel.sel_ram_details) draw_column_header();
    draw_footer();
    draw_free_memory();
}
