// The list of lists (INT 21h AH=52h) in its four layouts. The layout changed
// with DOS 3.0, again with 3.1 and grew with 4.0; DOS 5 and later keep the
// DOS 4 offsets, with the disk buffer information record behind offset 12h.
// The word in front of the list (LoL-2) is the segment of the first MCB.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include "dosaccess/layout/device_header.h"
#include "dosaccess/machine/machine.h"

// The first MCB's segment, in front of the list.
const uint16_t LOL_FIRST_MCB_BEFORE = 2;

// DOS 2.x
struct __attribute__((packed)) LolDos2 {
    FarPtr first_dpb;            // 00h first drive parameter block
    FarPtr first_sft;            // 04h first system file table block
    FarPtr clock_device;         // 08h CLOCK$
    FarPtr con_device;           // 0Ch CON
    uint8_t block_devices;       // 10h logical drives
    uint16_t max_sector_bytes;   // 11h largest sector of any block device
    FarPtr first_buffer;         // 13h first disk buffer
    DeviceHeader nul_device;     // 17h the NUL device header
};
static_assert(offsetof(LolDos2, first_sft) == 0x04, "LoL 2.x SFT");
static_assert(offsetof(LolDos2, block_devices) == 0x10, "LoL 2.x drives");
static_assert(offsetof(LolDos2, max_sector_bytes) == 0x11, "LoL 2.x sector size");
static_assert(offsetof(LolDos2, first_buffer) == 0x13, "LoL 2.x buffers");
static_assert(offsetof(LolDos2, nul_device) == 0x17, "LoL 2.x NUL");
static_assert(sizeof(LolDos2) == 0x29, "LoL 2.x size");
static_assert(offsetof(LolDos2, clock_device) == 0x08, "clock device at 08h");
static_assert(offsetof(LolDos2, con_device) == 0x0C, "con device at 0Ch");

// DOS 3.0
struct __attribute__((packed)) LolDos30 {
    FarPtr first_dpb;            // 00h
    FarPtr first_sft;            // 04h
    FarPtr clock_device;         // 08h
    FarPtr con_device;           // 0Ch
    uint8_t block_devices;       // 10h
    uint16_t max_sector_bytes;   // 11h
    FarPtr first_buffer;         // 13h
    FarPtr cds;                  // 17h current directory structures
    uint8_t lastdrive;           // 1Bh
    FarPtr string_area;          // 1Ch
    uint16_t string_area_size;   // 20h
    FarPtr fcb_table;            // 22h
    uint16_t fcbs_kept;          // 26h the y of FCBS=x,y
    DeviceHeader nul_device;     // 28h
};
static_assert(offsetof(LolDos30, block_devices) == 0x10, "LoL 3.0 block devices");
static_assert(offsetof(LolDos30, max_sector_bytes) == 0x11, "LoL 3.0 sector size");
static_assert(offsetof(LolDos30, first_buffer) == 0x13, "LoL 3.0 buffers");
static_assert(offsetof(LolDos30, cds) == 0x17, "LoL 3.0 CDS");
static_assert(offsetof(LolDos30, lastdrive) == 0x1B, "LoL 3.0 LASTDRIVE");
static_assert(offsetof(LolDos30, fcb_table) == 0x22, "LoL 3.0 FCBs");
static_assert(offsetof(LolDos30, fcbs_kept) == 0x26, "LoL 3.0 FCBs kept");
static_assert(offsetof(LolDos30, nul_device) == 0x28, "LoL 3.0 NUL");
static_assert(sizeof(LolDos30) == 0x3A, "LoL 3.0 size");
static_assert(offsetof(LolDos30, first_sft) == 0x04, "first sft at 04h");
static_assert(offsetof(LolDos30, clock_device) == 0x08, "clock device at 08h");
static_assert(offsetof(LolDos30, con_device) == 0x0C, "con device at 0Ch");
static_assert(offsetof(LolDos30, string_area) == 0x1C, "string area at 1Ch");
static_assert(offsetof(LolDos30, string_area_size) == 0x20, "string area size at 20h");

// DOS 3.1 to 3.3; DOS 4 and later begin the same way (LolDos4).
struct __attribute__((packed)) LolDos31 {
    FarPtr first_dpb;            // 00h
    FarPtr first_sft;            // 04h
    FarPtr clock_device;         // 08h
    FarPtr con_device;           // 0Ch
    uint16_t max_sector_bytes;   // 10h
    FarPtr first_buffer;         // 12h (DOS 4: buffer record; DOS 5+: buffer information)
    FarPtr cds;                  // 16h
    FarPtr fcb_table;            // 1Ah
    uint16_t fcbs_kept;          // 1Eh
    uint8_t block_devices;       // 20h
    uint8_t lastdrive;           // 21h
    DeviceHeader nul_device;     // 22h
    uint8_t joined_drives;       // 34h
};
static_assert(offsetof(LolDos31, max_sector_bytes) == 0x10, "LoL 3.1 sector size");
static_assert(offsetof(LolDos31, first_buffer) == 0x12, "LoL 3.1 buffers");
static_assert(offsetof(LolDos31, cds) == 0x16, "LoL 3.1 CDS");
static_assert(offsetof(LolDos31, fcb_table) == 0x1A, "LoL 3.1 FCBs");
static_assert(offsetof(LolDos31, fcbs_kept) == 0x1E, "LoL 3.1 FCBs kept");
static_assert(offsetof(LolDos31, block_devices) == 0x20, "LoL 3.1 block devices");
static_assert(offsetof(LolDos31, lastdrive) == 0x21, "LoL 3.1 LASTDRIVE");
static_assert(offsetof(LolDos31, nul_device) == 0x22, "LoL 3.1 NUL");
static_assert(sizeof(LolDos31) == 0x35, "LoL 3.1 size");
static_assert(offsetof(LolDos31, first_sft) == 0x04, "first sft at 04h");
static_assert(offsetof(LolDos31, clock_device) == 0x08, "clock device at 08h");
static_assert(offsetof(LolDos31, con_device) == 0x0C, "con device at 0Ch");
static_assert(offsetof(LolDos31, joined_drives) == 0x34, "joined drives at 34h");

// DOS 4 and later.
struct __attribute__((packed)) LolDos4 {
    LolDos31 common;             // 00h..34h
    uint16_t special_names;      // 35h
    FarPtr ifs_utility;          // 37h
    FarPtr ifs_chain;            // 3Bh
    uint16_t buffers;            // 3Fh the x of BUFFERS=x,y
    uint16_t lookahead_buffers;  // 41h the y
    uint8_t boot_drive;          // 43h 1 = A:
    uint8_t dword_moves;         // 44h
    uint16_t extended_kb;        // 45h
};
static_assert(offsetof(LolDos4, special_names) == 0x35, "LoL 4.x SETVER list");
static_assert(offsetof(LolDos4, buffers) == 0x3F, "LoL 4.x BUFFERS");
static_assert(offsetof(LolDos4, lookahead_buffers) == 0x41, "LoL 4.x look-ahead");
static_assert(offsetof(LolDos4, boot_drive) == 0x43, "LoL 4.x boot drive");
static_assert(offsetof(LolDos4, extended_kb) == 0x45, "LoL 4.x extended memory");
static_assert(sizeof(LolDos4) == 0x47, "LoL 4.x size");
static_assert(offsetof(LolDos4, ifs_utility) == 0x37, "ifs utility at 37h");
static_assert(offsetof(LolDos4, ifs_chain) == 0x3B, "ifs chain at 3Bh");
static_assert(offsetof(LolDos4, dword_moves) == 0x44, "dword moves at 44h");
