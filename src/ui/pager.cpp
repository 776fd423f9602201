#include "ui/pager.h"
#include "dosaccess/services.h"
#include "base/run_config.h"
#include "report/screen_array.h"
#include "ui/code_hold.h"
#include "console/console.h"
#include "ui/pager_views.h"
#include "ui/furniture.h"
#include "ui/line_edit.h"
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

// The keys of text pagers, where the pager's own keys leave room: Space
// is PgDn, q is Esc, / asks for a text to search, n and N find it again
// below and above.
const uint8_t KEY_SPACE = ' ', KEY_QUIT = 'q', KEY_SEARCH = '/', KEY_NEXT = 'n', KEY_PREVIOUS = 'N';
const uint8_t SEARCH_MAX = 30;
// The text searched for, and the line it was found on (0: none), drawn
// black on cyan wherever it is on the page until the next search or Esc.
Text79 search_text;
int16_t found_line;

bool accepted(uint8_t key, bool extended) {
    if (!extended)
        return key == KEY_ESC || (key == KEY_ENTER && lines_selectable()) || key == KEY_SPACE || key == KEY_QUIT ||
               key == KEY_SEARCH || key == KEY_NEXT || key == KEY_PREVIOUS;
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
    // This may overshoot, and draw_page pulls it back: with 40 lines and 19 rows, a top of 20
    // becomes 39 here and 22 when drawn.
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

bool found_on_page() { return found_line != 0 && found_line >= top_line && found_line <= top_line + span; }

// Whether line holds the search text, upper and lower case alike.
bool holds_search_text(const Text79& line) {
    uint16_t n = search_text.length();
    for (uint16_t at = 0; at + n <= line.length(); ++at) {
        uint16_t i = 0;
        while (i < n && upper_char(line.ch[at + i]) == upper_char(search_text.ch[i])) ++i;
        if (i == n) return true;
    }
    return false;
}

// The first line from `from` on, going by step (1 or -1), that holds the
// search text; it goes to the top of the page. Nothing found (or nothing
// to search for): the page stays and beeps.
void find_line(int16_t from, int16_t step) {
    if (!search_text.empty())
        for (int16_t i = from; i >= 1 && i <= report_lines; i = (int16_t)(i + step))
            if (holds_search_text(read_slot(i))) {
                found_line = i;
                top_line = i;
                bar_line = i;
                return;
            }
    redraw = false;
}

// /: the text on the status row (Enter alone searches for the last one
// again), then the first line from the top of the page that holds it
// (from the line below one found on the page before).
void search() {
    whole_screen();
    goto_xy(1, (uint8_t)geometry.status_row);
    text_background(LIGHT_GREY);
    text_colour(RED);
    clear_eol();
    show_cursor();
    write_text(" Search => ");
    Text79 answer;
    edit_line(answer, (uint8_t)geometry.status_row, 12, true, SEARCH_MAX);
    hide_cursor();
    if (!answer.empty()) search_text = answer;
    draw_footer();
    draw_free_memory();
    find_line(found_on_page() ? (int16_t)(found_line + 1) : top_line, 1);
}

void leave_pager() {
    found_line = 0;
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
    found_line = 0;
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
        if (i == found_line) {
            text_background(CYAN);
            text_colour(BLACK);
            clear_eol();
            write_text(read_slot(i));
            text_background(BLACK);
            continue;
        }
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
        switch (key) {
        case KEY_ESC:
        case KEY_QUIT: leave_pager(); break;
        case KEY_SPACE: page_down(); break;
        case KEY_SEARCH: search(); break;
        // From the line found when it is on the page, else from the page.
        case KEY_NEXT: find_line(found_on_page() ? (int16_t)(found_line + 1) : top_line, 1); break;
        case KEY_PREVIOUS: find_line((int16_t)((found_on_page() ? found_line : top_line) - 1), -1); break;
        default:
            if (select_line(top_line, span)) line_viewer_requested = true;
        }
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
