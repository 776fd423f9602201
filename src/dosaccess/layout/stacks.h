// The data of the STACKS= sub-block: the counts, a far pointer to the
// stacks' data segment and the offset there of the stack control blocks,
// one of STACK_CONTROL_SIZE bytes per stack with its status byte first.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include "dosaccess/machine/machine.h"

struct __attribute__((packed)) StacksHeader {
    uint16_t unused_00;
    uint16_t stack_count;       // 02h x of STACKS=x,y
    uint16_t control_bytes;     // 04h size of the control block array
    uint16_t stack_size;        // 06h y of STACKS=x,y
    FarPtr data;                // 08h the stacks' data segment
    uint16_t array_off;         // 0Ch the control block array in that segment
    uint16_t last_off;          // 0Eh its last entry
    uint16_t next_off;          // 10h the entry of the next stack to hand out
};
static_assert(offsetof(StacksHeader, stack_count) == 2, "count at 2");
static_assert(offsetof(StacksHeader, control_bytes) == 4, "array size at 4");
static_assert(offsetof(StacksHeader, stack_size) == 6, "size at 6");
static_assert(offsetof(StacksHeader, data) == 8, "data segment pointer at 8");
static_assert(offsetof(StacksHeader, array_off) == 0x0C, "array offset at 0Ch");
static_assert(offsetof(StacksHeader, next_off) == 0x10, "next entry at 10h");
static_assert(sizeof(StacksHeader) == 0x12, "header up to 11h");
static_assert(offsetof(StacksHeader, last_off) == 0x0E, "last off at 0Eh");

const uint16_t STACK_CONTROL_SIZE = 8;
const uint8_t STACK_FREE = 0x00;
const uint8_t STACK_IN_USE = 0x01;
const uint8_t STACK_CORRUPTED = 0x03;
