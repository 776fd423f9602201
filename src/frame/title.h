// The title screen.
#pragma once

#include <stdint.h>

void show_title();
void draw_box(uint8_t left, uint8_t top, uint8_t bottom, uint8_t width);
// Waits until n seconds of the clock have passed or a key is waiting (the
// key is not read).
void wait_seconds(uint16_t n);
