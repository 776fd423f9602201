// The BIOS block move (INT 15h AH=87h) into an 8 KB buffer of the
// program's own memory, which is how memory above 1 MB is read.
#pragma once

#include <stdint.h>
#include "base/text.h"

// The descriptor table INT 15h AH=87h takes at ES:SI: six descriptors of
// 8 bytes; the BIOS fills descriptors 1, 4 and 5 itself.
struct __attribute__((packed)) BlockMoveTable {
    uint8_t descriptor0[8];
    uint8_t descriptor1[8];
    uint16_t source_limit;
    uint8_t source_base[3];      // physical address, low byte first
    uint8_t source_access;
    uint16_t source_zero;
    uint16_t target_limit;
    uint8_t target_base[3];
    uint8_t target_access;
    uint16_t target_zero;
    uint8_t descriptor4[8];
    uint8_t descriptor5[8];
};
static_assert(sizeof(BlockMoveTable) == 48, "six descriptors");
static_assert(__builtin_offsetof(BlockMoveTable, source_limit) == 16, "source limit at 16");
static_assert(__builtin_offsetof(BlockMoveTable, source_base) == 18, "source base at 18");
static_assert(__builtin_offsetof(BlockMoveTable, source_access) == 21, "source rights at 21");
static_assert(__builtin_offsetof(BlockMoveTable, target_limit) == 24, "target limit at 24");
static_assert(__builtin_offsetof(BlockMoveTable, target_base) == 26, "target base at 26");
static_assert(__builtin_offsetof(BlockMoveTable, target_access) == 29, "target rights at 29");
static_assert(__builtin_offsetof(BlockMoveTable, descriptor4) == 32, "descriptor 4 at 32");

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
Text30 block_move_error_text(uint8_t status);
