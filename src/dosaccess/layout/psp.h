// The program segment prefix: the 256 bytes DOS puts in front of a program.
// PspHeader is the part the block lines read (00h-37h); Psp is the whole.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include "dosaccess/machine/machine.h"

struct __attribute__((packed)) PspHeader {
    uint8_t int20[2];               // 00h CD 20
    uint16_t memory_top;            // 02h first paragraph after the program's memory
    uint8_t unused_04;
    uint8_t call_dispatcher[5];     // 05h far call to the DOS dispatcher
    FarPtr terminate_address;       // 0Ah INT 22h at load time
    FarPtr ctrl_break_address;      // 0Eh INT 23h
    FarPtr critical_error_address;  // 12h INT 24h
    uint16_t parent_psp;            // 16h
    uint8_t handle_table[20];       // 18h the job file table
    uint16_t environment_segment;   // 2Ch
    FarPtr stack_save;              // 2Eh SS:SP at the last DOS call
    uint16_t handle_table_size;     // 32h
    FarPtr handle_table_address;    // 34h
};
static_assert(sizeof(PspHeader) == 0x38, "PSP fields up to 37h");
static_assert(offsetof(PspHeader, memory_top) == 0x02, "memory top at 02h");
static_assert(offsetof(PspHeader, terminate_address) == 0x0A, "INT 22h at 0Ah");
static_assert(offsetof(PspHeader, ctrl_break_address) == 0x0E, "INT 23h at 0Eh");
static_assert(offsetof(PspHeader, critical_error_address) == 0x12, "INT 24h at 12h");
static_assert(offsetof(PspHeader, parent_psp) == 0x16, "parent at 16h");
static_assert(offsetof(PspHeader, handle_table) == 0x18, "job file table at 18h");
static_assert(offsetof(PspHeader, environment_segment) == 0x2C, "environment at 2Ch");
static_assert(offsetof(PspHeader, handle_table_size) == 0x32, "handle count at 32h");
static_assert(offsetof(PspHeader, handle_table_address) == 0x34, "handle table at 34h");
static_assert(offsetof(PspHeader, call_dispatcher) == 0x05, "call dispatcher at 05h");
static_assert(offsetof(PspHeader, stack_save) == 0x2E, "stack save at 2Eh");

struct __attribute__((packed)) Psp {
    PspHeader head;                 // 00h
    FarPtr previous_psp;            // 38h
    uint8_t unused_3c[20];
    uint8_t int21_retf[3];          // 50h CD 21 CB
    uint8_t unused_53[9];
    uint8_t fcb1[16];               // 5Ch
    uint8_t fcb2[20];               // 6Ch
    uint8_t tail_length;            // 80h length of the command tail
    char tail[127];                 // 81h the tail's characters, ended by 0Dh
};
static_assert(sizeof(Psp) == 256, "the whole prefix");
static_assert(offsetof(Psp, previous_psp) == 0x38, "previous PSP at 38h");
static_assert(offsetof(Psp, int21_retf) == 0x50, "INT 21h, RETF at 50h");
static_assert(offsetof(Psp, fcb1) == 0x5C, "first FCB at 5Ch");
static_assert(offsetof(Psp, tail_length) == 0x80, "tail length at 80h");
static_assert(offsetof(Psp, tail) == 0x81, "tail at 81h");
static_assert(offsetof(Psp, fcb2) == 0x6C, "fcb2 at 6Ch");

// Read as a last-resort name: the 8 bytes from the terminate address on.
const uint16_t PSP_NAME_FIELD = offsetof(PspHeader, terminate_address);
// The longest command tail (the 0Dh after it fills the last byte).
const uint16_t PSP_TAIL_MAX = 126;
