// The text mode and height of the screen, and the title screen.
#pragma once

#include <stdint.h>

// Remembers the start mode, chooses 25, 43 or 50 rows from the first
// parameter (or the display when there is none), sets the mode and the
// derived rows of geometry.
void set_screen_mode();
// Sets the text mode back to the one active at start.
void restore_start_mode();
void show_title();
void draw_box(uint8_t left, uint8_t top, uint8_t bottom, uint8_t width);
// Waits until n seconds of the clock have passed or a key is waiting (the
// key is not read).
void wait_seconds(uint16_t n);
