// The BIOS block move (INT 15h AH=87h) into an 8 KB buffer of the
// program's own memory, which is how memory above 1 MB is read.
#pragma once

#include <stdint.h>
#include "base/text.h"
#include "dosaccess/layout/block_move_table.h"

const uint16_t MOVE_BYTES = 8192;
const uint16_t MOVE_LIMIT = 0x2000;
const uint8_t MOVE_ACCESS = 0x93;   // present, writable data

// Takes the buffer (and the table behind it) from DOS for one view; false
// when DOS has no memory for it.
bool move_buffer_take();
void move_buffer_release();
// Copies 8192 bytes from the physical address into the buffer; returns the
// BIOS status, 0 for success.
uint8_t block_move(uint32_t source);
// n bytes of the buffer from index on.
void move_buffer_read(uint16_t index, uint8_t* bytes, uint16_t n);
// The text of a failed move from source; "not in the snapshot" when the
// machine does not hold that memory.
Text30 block_move_error_text(uint8_t status, uint32_t source);
