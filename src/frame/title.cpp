// The title screen: a double-lined box with the program's name, held for
// five seconds or until a key is pressed.
#include "dosaccess/services.h"
#include "frame/title.h"
#include "console/console.h"

namespace {

// Code page 437 box characters.
const char BOX_TOP_LEFT = (char)201;
const char BOX_TOP_RIGHT = (char)187;
const char BOX_BOTTOM_LEFT = (char)200;
const char BOX_BOTTOM_RIGHT = (char)188;
const char BOX_HORIZONTAL = (char)205;
const char BOX_VERTICAL = (char)186;

void box_row(uint8_t left, uint8_t row, uint8_t width, char first, char middle, char last) {
    Text<80> line;
    line += first;
    for (uint8_t i = 2; i < width; ++i) line += middle;
    line += last;
    goto_xy(left, row);
    write_text(line);
}

// Seconds since midnight; a wait that runs past midnight counts on.
uint32_t clock_seconds() {
    TimeOfDay t = time_of_day();
    return (uint32_t)t.hour * 3600u + (uint32_t)t.minute * 60u + t.second;
}

}  // namespace

void draw_box(uint8_t left, uint8_t top, uint8_t bottom, uint8_t width) {
    text_background(BLUE);
    text_colour(WHITE);
    box_row(left, top, width, BOX_TOP_LEFT, BOX_HORIZONTAL, BOX_TOP_RIGHT);
    for (uint8_t row = (uint8_t)(top + 1); row < bottom; ++row)
        box_row(left, row, width, BOX_VERTICAL, ' ', BOX_VERTICAL);
    box_row(left, bottom, width, BOX_BOTTOM_LEFT, BOX_HORIZONTAL, BOX_BOTTOM_RIGHT);
}

void wait_seconds(uint16_t n) {
    const uint32_t day = 24u * 3600u;
    uint32_t t0 = clock_seconds();
    for (;;) {
        uint32_t t = clock_seconds();
        if (t < t0) t += day;
        if (key_waiting()) return;
        if (t > t0 + n) return;
    }
}

void show_title() {
    clear_screen();
    flush_keys();
    hide_cursor();
    draw_box(10, 5, 20, 60);
    goto_xy(35, 7);
    text_colour(YELLOW);
    write_text("Q U A R N");
    goto_xy(34, 9);
    text_colour(LIGHT_RED + BLINK);
    write_text("THE ORVANTIS");
    text_background(BLACK);
    wait_seconds(5);
}
