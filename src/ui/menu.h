// The option menu: 15 items that choose the report sections, the memory
// contents viewer and the output destination, or leave the program.
#pragma once

#include <stdint.h>

const uint16_t MENU_SLOTS = 17;  // entries 0 and 16 stay empty

struct MenuTable {
    uint16_t count;
    const char* texts[MENU_SLOTS];
    uint16_t rows[MENU_SLOTS];
    uint16_t hot_positions[MENU_SLOTS];  // from 1; 0: no hot key
};

extern const MenuTable menu_items;

enum MenuKeyClass : uint8_t { MENU_NAVIGATION, MENU_LETTER, MENU_ENTER };
enum MenuNavigation : uint8_t {
    NAV_LEFT, NAV_RIGHT, NAV_UP, NAV_DOWN, NAV_HOME, NAV_END, NAV_PGUP, NAV_PGDN, NAV_F1
};
struct MenuKey {
    MenuKeyClass cls;
    MenuNavigation nav;  // cls MENU_NAVIGATION
    char letter;         // cls MENU_LETTER, upper case
};

// Runs the menu until an output item is accepted (Exit ends the program);
// then derives the section flags and asks for the list file and PC info.
void option_menu();

void draw_item(const char* text, uint8_t row, uint8_t column, bool highlighted, uint16_t hot_position);
void draw_menu(const MenuTable& table, uint8_t column, uint16_t highlighted);
// Reads menu keys until an item is chosen; current_item is the chosen one.
void menu_choose(const MenuTable& table, uint8_t column, bool pgdn_allowed, uint16_t& current_item,
                 const char* key_bar, uint8_t key_bar_row, uint8_t key_bar_column);
MenuKey read_menu_key();
// Flips one selection and draws or blanks its mark on the row.
void toggle_item(bool& selection, uint8_t row);
void select_all();
void select_none();
// A report section (not the viewer) is chosen.
bool any_section_selected();
// After the choice: drivers alone and interrupts alone, as the sections
// read them.
void derive_selections();
// The selections of /R: the sections the menu letters name (upper case),
// before derive_selections.
void select_by_letters(const char* letters);
// Beeps and shows the text on the message row in light red.
void menu_message(const char* text);
