// The descriptor table of the BIOS block move (INT 15h AH=87h), by which a
// real-mode program reads memory above 1 MB.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The descriptor table INT 15h AH=87h takes at ES:SI: six descriptors of
// 8 bytes; the BIOS fills descriptors 1, 4 and 5 itself.
struct __attribute__((packed)) BlockMoveTable {
    uint8_t descriptor0[8];
    uint8_t descriptor1[8];
    uint16_t source_limit;
    uint8_t source_base[3];      // physical address, low byte first
    uint8_t source_access;
    uint8_t source_flags;        // limit bits 16-19 and flags: 0 on a 286
    uint8_t source_base_high;    // base bits 24-31: 0 on a 286
    uint16_t target_limit;
    uint8_t target_base[3];
    uint8_t target_access;
    uint8_t target_flags;
    uint8_t target_base_high;
    uint8_t descriptor4[8];
    uint8_t descriptor5[8];
};
static_assert(sizeof(BlockMoveTable) == 48, "six descriptors");
static_assert(offsetof(BlockMoveTable, source_limit) == 16, "source limit at 16");
static_assert(offsetof(BlockMoveTable, source_base) == 18, "source base at 18");
static_assert(offsetof(BlockMoveTable, source_access) == 21, "source rights at 21");
static_assert(offsetof(BlockMoveTable, target_limit) == 24, "target limit at 24");
static_assert(offsetof(BlockMoveTable, target_base) == 26, "target base at 26");
static_assert(offsetof(BlockMoveTable, source_base_high) == 23, "source base bits 24-31 at 23");
static_assert(offsetof(BlockMoveTable, target_access) == 29, "target rights at 29");
static_assert(offsetof(BlockMoveTable, descriptor4) == 32, "descriptor 4 at 32");
