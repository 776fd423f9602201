/*
 * Paints one fixed screen from row 1 down, a title bar, a heading of low digits and sixteen rows
 * of glyphs, and then waits at the status row for a key.
 */
#include "viewer/ascii_table.h"
#include "dosaccess/machine/machine.h"
#include "base/run_config.h"
#include "report/format.h"
#include "console/console.h"
#include "dosaccess/services.h"

namespace {

// The last of hex_word's four digits, so 10 (000A) gives 'A'.
char hex_digit(uint16_t v) { return hex_word(v).at1(4); }

}  // namespace

void ascii_table() {
    goto_xy(1, 1);
    text_background(LIGHT_GREY);
    text_colour(RED);
    clear_eol();
    write_text(" ORVANTIS - ASCII TABLE");
    new_line();
    text_background(BLACK);
    text_colour(LIGHT_GREY);
    new_line();
    write_text(spaces(26));
    write_line("LSB");
    write_text("   ");
    for (uint16_t d = 0; d < 16; ++d) {
        write_text("  ");
        write_char(hex_digit(d));
    }
    new_line();
    new_line();
    uint8_t colour = LIGHT_GREY;
    for (uint16_t h = 0; h < 16; ++h) {
        // The row's digit has its characters' colour: light grey on even
        // rows, yellow on odd ones.
        text_colour(colour);
        write_char(hex_digit(h));
        write_text("    ");
        for (uint16_t l = 0; l < 16; ++l) {
            // Row 4, column 1 gives code 41h, the letter A.
            put_glyph((uint8_t)(h * 16 + l), colour);
            // A step of 3 matches the heading's two blanks and a digit, which keeps each glyph
            // under its low digit.
            goto_xy((uint8_t)(where_x() + 3), where_y());
        }
        new_line();
        colour = colour == LIGHT_GREY ? YELLOW : LIGHT_GREY;
    }
    text_colour(LIGHT_GREY);
    new_line();
    press_any_key((uint8_t)geometry.status_row);
}
