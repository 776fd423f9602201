// The screen as the user had it when the program started, before the
// program set its own mode, font and cursor: what the screen information
// describes. Read from the BIOS data area (and the mode the BIOS reports).
#pragma once

#include <stdint.h>

struct StartScreen {
    bool kept;
    uint8_t mode;
    uint16_t columns;
    uint8_t rows_minus_1;   // 0040:0084, kept by an EGA, a VGA and an MCGA
    uint16_t char_height;   // 0040:0085, the same
    uint8_t active_page;
    uint16_t cursor_shape;  // start scan line high, end low; bit 5 of the start: hidden
};

extern StartScreen start_screen;

// Start-up calls it first of all. The screen information calls it too when
// start-up did not (a section run alone), and then describes the screen as
// it is.
void keep_start_screen();
