// The BIOS data area at 0040:0000.
#pragma once

#include <stddef.h>
#include <stdint.h>

const uint16_t BDA_SEGMENT = 0x40;

struct __attribute__((packed)) BiosDataArea {
    uint16_t com[4];        // 00h
    uint16_t lpt[3];        // 08h
    uint16_t ebda;          // 0Eh
    uint16_t equipment;     // 10h bits 4-5: initial video mode (11b monochrome)
    uint8_t post_flag;      // 12h
    uint16_t memory_kb;     // 13h
    uint8_t unused_15[2];
    uint8_t shift_flags;    // 17h
    uint8_t shift_flags2;   // 18h
    uint8_t alt_keypad;     // 19h
    uint16_t key_head;      // 1Ah
    uint16_t key_tail;      // 1Ch
    uint16_t key_buffer[16];// 1Eh
    uint8_t floppy[11];     // 3Eh
    uint8_t video_mode;     // 49h
    uint16_t columns;       // 4Ah
    uint16_t page_size;     // 4Ch
    uint16_t page_offset;   // 4Eh
    uint16_t cursor[8];     // 50h row high, column low
    uint16_t cursor_shape;  // 60h start high, end low
    uint8_t active_page;    // 62h
    uint16_t crtc_base;     // 63h
    uint8_t mode_control;   // 65h
    uint8_t palette;        // 66h
    uint8_t unused_67[5];
    uint32_t ticks;         // 6Ch timer ticks since midnight
    uint8_t midnight;       // 70h
    uint8_t break_flag;     // 71h
    uint16_t reset_flag;    // 72h
    uint8_t disk_status;    // 74h the last fixed disk operation
    uint8_t fixed_disks;    // 75h the fixed disks the BIOS found
    uint8_t disk_control[2];// 76h
    uint8_t lpt_timeout[4]; // 78h
    uint8_t com_timeout[4]; // 7Ch
    uint16_t key_start;     // 80h
    uint16_t key_end;       // 82h
    uint8_t rows_minus_1;   // 84h EGA+: rows on the screen minus one
    uint16_t char_height;   // 85h EGA+: scan lines per character
    uint8_t ega_info;       // 87h
    uint8_t ega_switches;   // 88h
    uint8_t vga_flags;      // 89h
    uint8_t dcc_index;      // 8Ah
    uint8_t rest[0x100 - 0x8B];
};
static_assert(sizeof(BiosDataArea) == 0x100, "BIOS data area");
static_assert(offsetof(BiosDataArea, equipment) == 0x10, "equipment at 10h");
static_assert(offsetof(BiosDataArea, memory_kb) == 0x13, "memory size at 13h");
static_assert(offsetof(BiosDataArea, key_head) == 0x1A, "key buffer head at 1Ah");
static_assert(offsetof(BiosDataArea, video_mode) == 0x49, "video mode at 49h");
static_assert(offsetof(BiosDataArea, cursor) == 0x50, "cursor positions at 50h");
static_assert(offsetof(BiosDataArea, cursor_shape) == 0x60, "cursor shape at 60h");
static_assert(offsetof(BiosDataArea, crtc_base) == 0x63, "CRTC port at 63h");
static_assert(offsetof(BiosDataArea, ticks) == 0x6C, "timer ticks at 6Ch");
static_assert(offsetof(BiosDataArea, fixed_disks) == 0x75, "fixed disks at 75h");
static_assert(offsetof(BiosDataArea, lpt_timeout) == 0x78, "printer time-outs at 78h");
static_assert(offsetof(BiosDataArea, com_timeout) == 0x7C, "serial time-outs at 7Ch");
static_assert(offsetof(BiosDataArea, key_start) == 0x80, "key buffer start at 80h");
static_assert(offsetof(BiosDataArea, rows_minus_1) == 0x84, "rows at 84h");
static_assert(offsetof(BiosDataArea, char_height) == 0x85, "character height at 85h");
static_assert(offsetof(BiosDataArea, ega_info) == 0x87, "EGA information at 87h");
