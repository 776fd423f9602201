/*
 * Lets the user replace or rebuild a default text in a fixed field. edit_line() keeps a copy of
 * the default, changes text and screen together key by key, and at Enter repaints the whole field,
 * since characters of the old text may still be showing.
 */
#include "ui/line_edit.h"
#include "console/console.h"

namespace {

void field_colours(bool highlighted) {
    text_background(highlighted ? LIGHT_GREY : BLACK);
    text_colour(highlighted ? BLACK : LIGHT_GREY);
}

void normal_colours() {
    text_background(BLACK);
    text_colour(LIGHT_GREY);
}

void write_blanks(uint16_t n) {
    for (uint16_t i = 0; i < n; ++i) write_char(' ');
}

}  // namespace

void edit_line(Text79& text, uint8_t row, uint8_t column, bool highlighted, uint8_t max) {
    if (max > Text79::capacity()) max = (uint8_t)Text79::capacity();
    text.truncate(max);
    const Text79 default_text = text;
    goto_xy(column, row);
    field_colours(highlighted);
    write_text(text);
    write_blanks((uint16_t)(max - text.length()));
    goto_xy(column, row);

    uint8_t key = read_key();
    if (key != KEY_ENTER) text.clear();
    while (key != KEY_ENTER) {
        if (key == 0) {
            uint8_t scan = read_key();
            if (scan == SCAN_RIGHT) {
                if (text.length() < default_text.length()) {
                    // The length doubles as the position in the default: after typing C over LPT1,
                    // Right adds the P.
                    char c = default_text.ch[text.length()];
                    text.append(c);
                    write_char(c);
                }
            } else {
                beep();
            }
        } else if (key == KEY_BACKSPACE) {
            if (!text.empty()) {
                text.truncate((uint16_t)(text.length() - 1));
                // With the length already reduced, this is the cell of the deleted character;
                // writing the blank moves the cursor on, so it is set back.
                goto_xy((uint8_t)(column + text.length()), row);
                write_char(' ');
                goto_xy((uint8_t)(column + text.length()), row);
            }
        } else if (text.length() < max) {
            text.append((char)key);
            write_char((char)key);
        } else {
            beep();
        }
        key = read_key();
    }

    goto_xy(column, row);
    write_text(text);
    normal_colours();
    write_blanks((uint16_t)(max - text.length()));
    normal_colours();
}
