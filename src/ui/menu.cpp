/*
 * Runs the option menu and keeps the selections in sel that decide what the report contains and
 * where it goes. option_menu() loops: menu_choose() moves the highlight until Enter or a hot
 * letter picks an item, act_on() changes flags and marks, and the loop checks whether the result
 * can be run. Without the menu, select_by_letters() sets the same flags. derive_selections() has
 * to come after the loop, because it rewrites flags that the marks and checks need as the user set
 * them.
 */
#include "ui/menu.h"
#include "dosaccess/services.h"
#include "base/run_config.h"
#include "console/console.h"
#include "ui/code_hold.h"
#include "ui/furniture.h"
#include "ui/help_file.h"
#include "ui/output.h"
#include "ui/pager_views.h"
#include "ui/prompts.h"

// The arrays are indexed by item number, from 1, except the last, which lists item numbers in
// screen order from index 0. Item 16 has row 13, between Memory Contents on row 12 and Select All
// on row 14, so the order reads 10, 16, 11. A hot position counts characters from 1: 5 in "Adapter
// segment" is the t.
const MenuTable menu_items = {
    16,
    {"", "RAM Details (1:st MB)", "Adapter segment", "Resident Software", "Interrupts", "Device Drivers",
     "System Information", "Drive Information", "Screen Information", "Country Information", "Memory Contents", "Select All options", "Screen Output",
     "Printer Output", "File Output", "Exit", "Upper memory plan", ""},
    {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 17, 18, 20, 13, 0},
    {0, 1, 5, 2, 1, 1, 1, 4, 6, 1, 1, 8, 8, 1, 1, 2, 1, 0},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 11, 12, 13, 14, 15, 0, 0},
};

namespace {

// The letter at index i belongs to item i + 1, so V at index 6 picks item 7. A new item needs its
// letter at the matching index here and a hot position in the table that points at the same
// letter.
const char hot_keys[] = "RTEIDSVNCMAOPFXU";
const uint8_t MENU_COLUMN = 30;
const uint8_t MARK_COLUMN = 26;
const char MARK = (char)16;
// Characters 24 and 25 are the up and down arrows.
const char menu_key_bar[] = " Keys : \x18 \x19 Home End  PgDn=Output Section  Enter=Select On/Off";

// The numbers carry meaning: items up to 10 take a mark, and option_menu() leaves its loop only on
// an item above 11. Item 16 does not fit this pattern and is tested by name.
enum : uint16_t {
    ITEM_RAM_DETAILS = 1, ITEM_ADAPTER = 2, ITEM_RESIDENT = 3, ITEM_INTERRUPTS = 4, ITEM_DRIVERS = 5,
    ITEM_SYSTEM_INFO = 6, ITEM_DRIVE_INFO = 7, ITEM_SCREEN_INFO = 8, ITEM_COUNTRY_INFO = 9,
    ITEM_MEMORY_CONTENTS = 10, ITEM_SELECT_ALL = 11, ITEM_SCREEN_OUTPUT = 12, ITEM_PRINTER_OUTPUT = 13,
    ITEM_FILE_OUTPUT = 14, ITEM_EXIT = 15, ITEM_UPPER_PLAN = 16
};

// The item above or below in the screen's order, wrapping round.
uint16_t neighbour(const MenuTable& table, uint16_t item, bool down) {
    // Down from item 10 gives 16 and then 11; Up from item 1 wraps to the last entry, item 15.
    uint16_t at = 0;
    while (at + 1u < table.count && table.order[at] != item) ++at;
    if (down) return table.order[at + 1u == table.count ? 0 : at + 1u];
    return table.order[at == 0 ? table.count - 1u : at - 1u];
}

uint8_t item_row(uint16_t item) { return (uint8_t)menu_items.rows[item]; }

void draw_mark(uint16_t item, bool on) {
    goto_xy(MARK_COLUMN, item_row(item));
    text_background(BLACK);
    text_colour(LIGHT_GREY);
    write_char(on ? MARK : ' ');
}

void draw_key_bar(const char* text, uint8_t row, uint8_t column) {
    goto_xy(column, row);
    text_background(LIGHT_GREY);
    text_colour(BLACK);
    clear_eol();
    write_text(text);
    new_line();
    text_background(BLACK);
    text_colour(WHITE);
}

void highlight(const MenuTable& table, uint8_t column, uint16_t item, bool on) {
    draw_item(table.texts[item], (uint8_t)table.rows[item], column, on, table.hot_positions[item]);
}

// Returns the flag itself, so a change through the reference changes sel. Items without a case get
// the memory contents flag, which is why callers test markable() first.
bool& selection_of(uint16_t item) {
    switch (item) {
    case ITEM_RAM_DETAILS: return sel.sel_ram_details;
    case ITEM_ADAPTER: return sel.sel_adapter_segment;
    case ITEM_RESIDENT: return sel.sel_resident_software;
    case ITEM_INTERRUPTS: return sel.sel_interrupts;
    case ITEM_DRIVERS: return sel.sel_device_drivers;
    case ITEM_SYSTEM_INFO: return sel.sel_system_info;
    case ITEM_DRIVE_INFO: return sel.sel_drive_info;
    case ITEM_SCREEN_INFO: return sel.sel_screen_info;
    case ITEM_COUNTRY_INFO: return sel.sel_country_info;
    case ITEM_UPPER_PLAN: return sel.sel_upper_plan;
    default: return sel.sel_memory_contents;
    }
}

// The items that carry a mark: the sections, the memory contents and the plan.
bool markable(uint16_t item) { return item <= ITEM_MEMORY_CONTENTS || item == ITEM_UPPER_PLAN; }

// Every item's mark as its selection stands.
void draw_marks() {
    for (uint16_t item = ITEM_RAM_DETAILS; item <= ITEM_UPPER_PLAN; ++item)
        if (markable(item)) draw_mark(item, selection_of(item));
}

void choose_select_all() {
    // option_menu() works all_selected out again from RAM details, adapter segment, interrupts and
    // drivers, so marking those four by hand also makes this choice clear everything.
    if (!sel.all_selected)
        select_all();
    else
        select_none();
    draw_marks();
}

void act_on(uint16_t item) {
    if (markable(item)) {
        if (item == ITEM_COUNTRY_INFO && run_config.no_incompatible) {
            sel.sel_country_info = false;
            draw_mark(ITEM_COUNTRY_INFO, false);
            return;
        }
        bool& s = selection_of(item);
        // s refers to the flag, so the tests below see its new value. RAM Details and Resident
        // Software exclude each other: turning one on clears the other, turning it off leaves the
        // other alone.
        toggle_item(s, item_row(item));
        if (item == ITEM_RAM_DETAILS && s) {
            sel.sel_resident_software = false;
            draw_mark(ITEM_RESIDENT, false);
        }
        if (item == ITEM_RESIDENT && s) {
            sel.sel_ram_details = false;
            draw_mark(ITEM_RAM_DETAILS, false);
        }
        return;
    }
    switch (item) {
    case ITEM_SELECT_ALL: choose_select_all(); break;
    case ITEM_SCREEN_OUTPUT: sel.output_dest = OUTPUT_SCREEN; break;
    case ITEM_PRINTER_OUTPUT: sel.output_dest = OUTPUT_PRINTER; break;
    case ITEM_FILE_OUTPUT: sel.output_dest = OUTPUT_FILE; break;
    default:
        exit_requested = true;
        exit_program();
    }
}

// F1 in the option menu: the help viewer on the cleared screen, then the
// menu as it was (title, items, marks, key bar).
void menu_help(uint16_t current_item, const char* key_bar, uint8_t key_bar_row, uint8_t key_bar_column) {
    // hold_viewers() clears the screen even when it fails, so the menu is rebuilt in both cases.
    // The release belongs to a successful hold only.
    whole_screen();
    clear_screen();
    if (hold_viewers()) {
        show_help();
        release_viewers();
    }
    whole_screen();
    text_background(BLACK);
    clear_screen();
    draw_title_line();
    draw_menu(menu_items, MENU_COLUMN, current_item);
    draw_marks();
    draw_key_bar(key_bar, key_bar_row, key_bar_column);
}

}  // namespace

void draw_item(const char* text, uint8_t row, uint8_t column, bool highlighted, uint16_t hot_position) {
    goto_xy(column, row);
    uint8_t fg = highlighted ? (uint8_t)BLACK : (uint8_t)LIGHT_GREY;
    text_background(highlighted ? LIGHT_GREY : BLACK);
    for (uint16_t i = 0; text[i] != 0; ++i) {
        text_colour(hot_position != 0 && i + 1 == hot_position ? (uint8_t)YELLOW : fg);
        write_char(text[i]);
    }
    text_background(BLACK);
    text_colour(LIGHT_GREY);
}

void draw_menu(const MenuTable& table, uint8_t column, uint16_t highlighted) {
    for (uint16_t item = 1; item <= table.count; ++item) highlight(table, column, item, false);
    if (highlighted < 1 || highlighted > table.count) highlighted = 1;
    highlight(table, column, highlighted, true);
}

MenuKey read_menu_key() {
    MenuKey k = {MENU_ENTER, NAV_LEFT, 0};
    // Keys typed ahead are dropped, so only a key read from here on acts on the menu.
    flush_keys();
    for (;;) {
        uint8_t key = read_key();
        if (key == KEY_ENTER) return k;
        if (key != 0) {
            k.cls = MENU_LETTER;
            k.letter = upper_char((char)key);
            return k;
        }
        // A zero byte announces an extended key, whose scan code the next read gives.
        k.cls = MENU_NAVIGATION;
        switch (read_key()) {
        case SCAN_LEFT: k.nav = NAV_LEFT; return k;
        case SCAN_RIGHT: k.nav = NAV_RIGHT; return k;
        case SCAN_UP: k.nav = NAV_UP; return k;
        case SCAN_DOWN: k.nav = NAV_DOWN; return k;
        case SCAN_HOME: k.nav = NAV_HOME; return k;
        case SCAN_END: k.nav = NAV_END; return k;
        case SCAN_PGUP: k.nav = NAV_PGUP; return k;
        case SCAN_PGDN: k.nav = NAV_PGDN; return k;
        case SCAN_F1: k.nav = NAV_F1; return k;
        default: beep();
        }
    }
}

void menu_choose(const MenuTable& table, uint8_t column, bool pgdn_allowed, uint16_t& current_item,
                 const char* key_bar, uint8_t key_bar_row, uint8_t key_bar_column) {
    draw_key_bar(key_bar, key_bar_row, key_bar_column);
    // current_item is both the start and the result. This correction reaches the caller's
    // variable; the one in draw_menu() changes only its own copy.
    if (current_item < 1 || current_item > table.count) current_item = 1;
    highlight(table, column, current_item, true);
    for (;;) {
        MenuKey k = read_menu_key();
        uint16_t next = current_item;
        bool chosen = false;
        if (k.cls == MENU_ENTER) {
            chosen = true;
        } else if (k.cls == MENU_LETTER) {
            uint16_t found = 0;
            for (uint16_t i = 0; hot_keys[i] != 0 && i < table.count; ++i)
                if (hot_keys[i] == k.letter) found = (uint16_t)(i + 1);
            if (found == 0) {
                beep();
                continue;
            }
            next = found;
            chosen = true;
        } else {
            switch (k.nav) {
            case NAV_UP: next = neighbour(table, current_item, false); break;
            case NAV_DOWN: next = neighbour(table, current_item, true); break;
            case NAV_HOME: next = table.order[0]; break;
            case NAV_END: next = table.order[table.count - 1u]; break;
            case NAV_PGDN:
                // The fourth entry from the end is Screen Output: 16 - 4 = 12, and order[12] is
                // item 12. This holds as long as the three outputs and Exit close the order.
                if (pgdn_allowed)
                    next = table.order[table.count - 4u];
                else
                    beep();
                break;
            case NAV_PGUP: beep(); break;
            // The option menu opens the help file, as the pager's F1 does
            // (when the file is there); other menus beep as for any other
            // extended key.
            case NAV_F1:
                // The address tells the menus apart, because menu_help() redraws menu_items and no
                // other table.
                if (&table == &menu_items && help_file_present()) menu_help(current_item, key_bar, key_bar_row, key_bar_column);
                else beep();
                break;
            default: break;  // Left and Right do nothing
            }
        }
        if (next != current_item) {
            highlight(table, column, current_item, false);
            current_item = next;
            highlight(table, column, current_item, true);
        }
        if (chosen) return;
    }
}

void toggle_item(bool& selection, uint8_t row) {
    goto_xy(MARK_COLUMN, row);
    text_background(BLACK);
    text_colour(LIGHT_GREY);
    // The flag still has its old value here, so a set flag draws the blank.
    write_char(selection ? ' ' : MARK);
    selection = !selection;
}

// sel_upper_plan stays as it was. Resident Software goes off because it excludes RAM Details.
void select_all() {
    sel.sel_ram_details = true;
    sel.sel_adapter_segment = true;
    sel.sel_interrupts = true;
    sel.sel_device_drivers = true;
    sel.sel_system_info = true;
    sel.sel_drive_info = true;
    sel.sel_screen_info = true;
    sel.sel_country_info = true;
    sel.sel_resident_software = false;
    sel.sel_memory_contents = false;
    sel.all_selected = true;
}

void select_none() {
    sel.sel_ram_details = false;
    sel.sel_resident_software = false;
    sel.sel_adapter_segment = false;
    sel.sel_interrupts = false;
    sel.sel_device_drivers = false;
    sel.sel_system_info = false;
    sel.sel_drive_info = false;
    sel.sel_screen_info = false;
    sel.sel_country_info = false;
    sel.sel_memory_contents = false;
    sel.sel_upper_plan = false;
    sel.all_selected = false;
}

// Memory contents are left out, so option_menu() can tell when they are the only choice.
bool any_section_selected() {
    return sel.sel_ram_details || sel.sel_resident_software || sel.sel_adapter_segment || sel.sel_interrupts ||
           sel.sel_device_drivers || sel.sel_system_info || sel.sel_drive_info || sel.sel_screen_info ||
           sel.sel_country_info || sel.sel_upper_plan;
}

void derive_selections() {
    if (!sel.sel_ram_details && sel.sel_device_drivers) {
        sel.sel_device_drivers = false;
        sel.drivers_alone = true;
    }
    if (!sel.sel_ram_details && !sel.sel_adapter_segment && sel.sel_interrupts) {
        sel.sel_interrupts = false;
        sel.interrupts_alone = true;
    }
}

// Each letter turns its section on as choosing the item would (R and E
// still exclude each other, the later letter winning); A is Select All.
// M, the output items and letters of no item are passed over: a report
// without the menu has no viewer and goes to standard output. No letters
// at all is Select All.
void select_by_letters(const char* letters) {
    select_none();
    if (letters[0] == 0) select_all();
    // Letters act from left to right on the same flags: "AE" ends with Resident Software and no
    // RAM Details, "EA" the other way round. Small letters match no case.
    for (uint16_t i = 0; letters[i] != 0; ++i) {
        switch (letters[i]) {
        case 'R': sel.sel_ram_details = true; sel.sel_resident_software = false; break;
        case 'E': sel.sel_resident_software = true; sel.sel_ram_details = false; break;
        case 'T': sel.sel_adapter_segment = true; break;
        case 'I': sel.sel_interrupts = true; break;
        case 'D': sel.sel_device_drivers = true; break;
        case 'S': sel.sel_system_info = true; break;
        case 'V': sel.sel_drive_info = true; break;
        case 'N': sel.sel_screen_info = true; break;
        case 'C': sel.sel_country_info = !run_config.no_incompatible; break;
        case 'A': select_all(); break;
        case 'U': sel.sel_upper_plan = true; break;
        default: break;
        }
    }
    // select_all() turns Country Information on without asking no_incompatible, so it is taken
    // back here.
    if (run_config.no_incompatible) sel.sel_country_info = false;
    sel.all_selected = sel.sel_ram_details && sel.sel_adapter_segment && sel.sel_interrupts && sel.sel_device_drivers;
}

void menu_message(const char* text) {
    beep();
    text_colour(LIGHT_RED);
    goto_xy(1, (uint8_t)geometry.status_row);
    write_char(' ');
    write_text(text);
    new_line();
    text_colour(LIGHT_GREY);
}

void option_menu() {
    draw_title_line();
    uint16_t current_item = 1;
    draw_menu(menu_items, MENU_COLUMN, current_item);
    bool ok;
    do {
        ok = true;
        // Set afresh each round, so a refused printer or file choice does not stay in force.
        sel.output_dest = OUTPUT_SCREEN;
        menu_choose(menu_items, MENU_COLUMN, true, current_item, menu_key_bar, (uint8_t)geometry.page_bottom, 1);
        goto_xy(1, (uint8_t)geometry.status_row);
        text_background(BLACK);
        clear_eol();
        act_on(current_item);
        // After a section the highlight moves on by itself: from 1 to 2, from 10 to 11, and from
        // 16 to 11. The old item is only unlit here; menu_choose() lights the new one.
        if (current_item <= ITEM_MEMORY_CONTENTS) {
            highlight(menu_items, MENU_COLUMN, current_item, false);
            ++current_item;
        } else if (current_item == ITEM_UPPER_PLAN) {
            highlight(menu_items, MENU_COLUMN, current_item, false);
            current_item = ITEM_SELECT_ALL;
        }
        bool none = !any_section_selected();
        // Only the output items and Exit are still above 11 at this point. Turning the last mark
        // off therefore gives no message, just another round.
        if (none && !sel.sel_memory_contents) {
            ok = false;
            if (current_item > ITEM_SELECT_ALL) menu_message("No option selected");
        }
        sel.contents_only = none && sel.sel_memory_contents;
        sel.all_selected = sel.sel_ram_details && sel.sel_adapter_segment && sel.sel_interrupts && sel.sel_device_drivers;
        // Memory contents by themselves go to the screen only; together with a section the other
        // outputs are accepted too.
        if (none && sel.sel_memory_contents && sel.output_dest != OUTPUT_SCREEN) {
            ok = false;
            menu_message("Output option not valid");
        }
    } while (current_item <= ITEM_SELECT_ALL || !ok);

    // Without RAM details the page window starts at row 2 instead of 5, under no column header,
    // which gives three more rows. The addition stands after the loop so that it is made once per
    // call.
    if (!sel.sel_ram_details) geometry.page_rows = (int16_t)(geometry.page_rows + 3);
    derive_selections();
    if (sel.output_dest == OUTPUT_FILE) ask_list_file();
    if (sel.output_dest != OUTPUT_SCREEN) ask_pc_info();
}
