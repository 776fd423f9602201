// The DOS structures the memory map reads, as they lie in memory. Each is
// copied out of guest memory with peek_block; no pointer into it is kept.
#pragma once

#include <stdint.h>
#include "dosaccess/list_of_lists_layout.h"
#include "dosaccess/machine/machine.h"

// Memory control block: the paragraph in front of every DOS memory block.
// The sub-blocks of the DOS 4+ system data block have the same header (type
// letter in place of the signature, size at offset 3, file name at 8).
struct __attribute__((packed)) McbHeader {
    uint8_t signature;      // 'M' a block follows, 'Z' the last block
    uint16_t owner;         // PSP of the owner, 0 free, small values: markers
    uint16_t size;          // paragraphs of data, the header not counted
    uint8_t unused[3];
    char name[8];           // DOS 4+: program name or "SC", "SD", "UMB"
};
static_assert(sizeof(McbHeader) == 16, "one paragraph");
static_assert(__builtin_offsetof(McbHeader, owner) == 1, "owner at 1");
static_assert(__builtin_offsetof(McbHeader, size) == 3, "size at 3");
static_assert(__builtin_offsetof(McbHeader, name) == 8, "name at 8");

const uint8_t MCB_MIDDLE = 'M';
const uint8_t MCB_LAST = 'Z';
inline bool is_mcb_signature(uint8_t b) { return b == MCB_MIDDLE || b == MCB_LAST; }
// The owner marker of the blocks DOS allocates while it reads CONFIG.SYS.
const uint16_t OWNER_CONFIG = 8;

// The part of a program segment prefix the block lines show.
struct __attribute__((packed)) PspHeader {
    uint8_t int20[2];
    uint16_t memory_top;            // first paragraph after the program's memory
    uint8_t unused_04;
    uint8_t call_dispatcher[5];
    FarPtr terminate_address;       // INT 22h at load time
    FarPtr ctrl_break_address;      // INT 23h
    FarPtr critical_error_address;  // INT 24h
    uint16_t parent_psp;
    uint8_t handle_table[20];
    uint16_t environment_segment;
    FarPtr stack_save;
    uint16_t handle_table_size;
    FarPtr handle_table_address;
};
static_assert(sizeof(PspHeader) == 0x38, "PSP fields up to 37h");
static_assert(__builtin_offsetof(PspHeader, memory_top) == 0x02, "memory top at 02h");
static_assert(__builtin_offsetof(PspHeader, terminate_address) == 0x0A, "INT 22h at 0Ah");
static_assert(__builtin_offsetof(PspHeader, ctrl_break_address) == 0x0E, "INT 23h at 0Eh");
static_assert(__builtin_offsetof(PspHeader, critical_error_address) == 0x12, "INT 24h at 12h");
static_assert(__builtin_offsetof(PspHeader, parent_psp) == 0x16, "parent at 16h");
static_assert(__builtin_offsetof(PspHeader, environment_segment) == 0x2C, "environment at 2Ch");
static_assert(__builtin_offsetof(PspHeader, handle_table_size) == 0x32, "handle count at 32h");
static_assert(__builtin_offsetof(PspHeader, handle_table_address) == 0x34, "handle table at 34h");

const uint16_t PSP_TAIL_LENGTH = 0x80;   // byte: length of the command tail
const uint16_t PSP_TAIL = 0x81;          // the tail's characters
const uint16_t PSP_NAME_FIELD = 0x0A;    // 8 bytes read as a last-resort name

// The data of the STACKS= sub-block: the counts, a far pointer to the
// stacks' data segment and the offset there of the stack control blocks,
// one of STACK_CONTROL_SIZE bytes per stack with its status byte first.
struct __attribute__((packed)) StacksHeader {
    uint16_t unused_00;
    uint16_t stack_count;       // x of STACKS=x,y
    uint16_t control_bytes;     // size of the control block array
    uint16_t stack_size;        // y of STACKS=x,y
    FarPtr data;                // the stacks' data segment
    uint16_t array_off;         // the control block array in that segment
};
static_assert(sizeof(StacksHeader) == 0x0E, "header up to 0Dh");
static_assert(__builtin_offsetof(StacksHeader, stack_count) == 2, "count at 2");
static_assert(__builtin_offsetof(StacksHeader, stack_size) == 6, "size at 6");
static_assert(__builtin_offsetof(StacksHeader, data) == 8, "data segment pointer at 8");
static_assert(__builtin_offsetof(StacksHeader, array_off) == 0x0C, "array offset at 0Ch");

const uint16_t STACK_CONTROL_SIZE = 8;
const uint8_t STACK_IN_USE = 0x01;
const uint8_t STACK_CORRUPTED = 0x03;

// Offsets in the list of lists that the memory map reads itself, taken from
// the layouts in list_of_lists_layout.h; the DOS3 ones are the 3.1 to 3.3
// offsets.
const uint16_t LOL_DRIVE_FIRST = offsetof(LolDos2, first_dpb);         // 00h first drive parameter block
const uint16_t LOL_BUFFERS_DOS2 = offsetof(LolDos2, first_buffer);     // 13h first disk buffer (DOS 2 and 3.0)
const uint16_t LOL_BUFFERS_DOS3 = offsetof(LolDos31, first_buffer);    // 12h DOS 3 first buffer; DOS 4 buffer record
const uint16_t LOL_FCB_KEEP_DOS4 = offsetof(LolDos31, fcbs_kept);      // 1Eh FCBS=x,y: the y
const uint16_t LOL_LASTDRIVE_DOS3 = offsetof(LolDos31, lastdrive);     // 21h number of directory structures
const uint16_t LOL_LASTDRIVE_DOS30 = offsetof(LolDos30, lastdrive);    // 1Bh the same on DOS 3.0
const uint16_t LOL_BUFFERS_AHEAD = offsetof(LolDos4, lookahead_buffers);  // 41h DOS 5+: BUFFERS=x,y: the y
