// The text mode and height of the screen.
#pragma once

#include <stdint.h>

// Remembers the start mode, chooses 25, 43 or 50 rows from the first
// parameter (or the display when there is none), sets the mode and the
// derived rows of geometry.
void set_screen_mode();
// Sets the text mode back to the one active at start.
void restore_start_mode();
