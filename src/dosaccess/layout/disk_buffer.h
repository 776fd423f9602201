// Disk buffers and the records that lead to them. DOS 2 and 3 link 16-byte
// headers by far pointers (FFFF:FFFF ends); DOS 4 and later link 20-byte
// headers by offsets inside one segment, in a circle. The list of lists
// points at the first buffer (DOS 2, 3), at a record holding it (DOS 4), or
// at the buffer information record (DOS 5+).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include "dosaccess/machine/machine.h"

struct __attribute__((packed)) DiskBufferDos3 {
    FarPtr next;                 // 00h offset FFFFh ends the chain
    uint8_t drive;               // 04h FFh unused
    uint8_t flags;               // 05h
    uint16_t sector;             // 06h
    uint8_t copies;              // 08h
    uint8_t sector_offset;       // 09h
    FarPtr dpb;                  // 0Ah
    uint16_t unused;             // 0Eh
};
static_assert(offsetof(DiskBufferDos3, dpb) == 0x0A, "DOS 3 buffer DPB");
static_assert(sizeof(DiskBufferDos3) == 16, "DOS 2/3 buffer header");
static_assert(offsetof(DiskBufferDos3, drive) == 0x04, "drive at 04h");
static_assert(offsetof(DiskBufferDos3, flags) == 0x05, "flags at 05h");
static_assert(offsetof(DiskBufferDos3, sector) == 0x06, "sector at 06h");
static_assert(offsetof(DiskBufferDos3, copies) == 0x08, "copies at 08h");
static_assert(offsetof(DiskBufferDos3, sector_offset) == 0x09, "sector offset at 09h");
static_assert(offsetof(DiskBufferDos3, unused) == 0x0E, "unused at 0Eh");

struct __attribute__((packed)) DiskBufferDos4 {
    uint16_t next;               // 00h offset of the next buffer
    uint16_t previous;           // 02h
    uint8_t drive;               // 04h
    uint8_t flags;               // 05h
    uint32_t sector;             // 06h
    uint8_t copies;              // 0Ah
    uint16_t sector_offset;      // 0Bh
    FarPtr dpb;                  // 0Dh
    uint16_t unused_11;
    uint8_t unused_13;
};
static_assert(offsetof(DiskBufferDos4, previous) == 0x02, "DOS 4 buffer back link");
static_assert(offsetof(DiskBufferDos4, sector) == 0x06, "DOS 4 buffer sector");
static_assert(offsetof(DiskBufferDos4, dpb) == 0x0D, "DOS 4 buffer DPB");
static_assert(sizeof(DiskBufferDos4) == 20, "DOS 4+ buffer header");
static_assert(offsetof(DiskBufferDos4, drive) == 0x04, "drive at 04h");
static_assert(offsetof(DiskBufferDos4, flags) == 0x05, "flags at 05h");
static_assert(offsetof(DiskBufferDos4, copies) == 0x0A, "copies at 0Ah");
static_assert(offsetof(DiskBufferDos4, sector_offset) == 0x0B, "sector offset at 0Bh");

// DOS 4.00 and 4.01: LoL+12h points at this record. The buffers hang in
// hash chains: each chain is a circle of buffers linked by offsets in one
// segment, and its head names the chain's least recently used buffer. The
// record comes in two forms that share their first 12 bytes. In the short
// one the byte at 0Ch is the EMS mode (FFh: the buffers are not in
// expanded memory). The long one (DOS 4 built with the EMS page bookkeeping
// for BUFFERS= /X, 4.01 from its service disk on, and MS-DOS 4.00 as its
// published source builds) holds 01h at 0Ch, four EMS page words behind
// it, and the EMS mode at 17h. The form is told by the byte at 0Ch: 01h
// is no EMS mode of the short form (that holds FFh or 00h).
struct __attribute__((packed)) BufferInfoDos4 {
    FarPtr hash_heads;           // 00h array of hash_count BufferHashHeadDos4
    uint16_t hash_count;         // 04h
    FarPtr lookahead_buffer;     // 06h
    uint16_t lookahead_count;    // 0Ah
    uint8_t flag;                // 0Ch short form: EMS mode; long form: 01h
};
static_assert(offsetof(BufferInfoDos4, hash_count) == 4, "DOS 4 hash chain count");
static_assert(offsetof(BufferInfoDos4, flag) == 0x0C, "DOS 4 buffer record flag");
static_assert(sizeof(BufferInfoDos4) == 0x0D, "DOS 4 buffer record, shared part");
static_assert(offsetof(BufferInfoDos4, lookahead_buffer) == 0x06, "lookahead buffer at 06h");
static_assert(offsetof(BufferInfoDos4, lookahead_count) == 0x0A, "lookahead count at 0Ah");

struct __attribute__((packed)) BufferInfoDos4Long {
    BufferInfoDos4 head;         // 00h, flag 01h
    uint16_t ems_last_page[2];   // 0Dh
    uint16_t ems_first_page[2];  // 11h
    uint16_t ems_pages_below_640k; // 15h
    uint8_t ems_mode;            // 17h FFh: not in expanded memory
    uint16_t ems_handle;         // 18h
    uint16_t ems_frame_page;     // 1Ah
    uint16_t ems_segment_count;  // 1Ch
    uint16_t ems_frame_segment;  // 1Eh
    uint16_t reserved;           // 20h
    uint8_t ems_map;             // 22h
};
static_assert(offsetof(BufferInfoDos4Long, ems_last_page) == 0x0D, "long record EMS pages");
static_assert(offsetof(BufferInfoDos4Long, ems_mode) == 0x17, "long record EMS mode");
static_assert(offsetof(BufferInfoDos4Long, ems_frame_segment) == 0x1E, "long record page frame");
static_assert(sizeof(BufferInfoDos4Long) == 0x23, "DOS 4 long buffer record");
const uint8_t BUFFER_RECORD_LONG = 0x01;
const uint8_t BUFFERS_NOT_IN_EMS = 0xFF;

struct __attribute__((packed)) BufferHashHeadDos4 {
    uint16_t ems_page;           // 00h the chain's EMS page (FFFFh: none); only
                                 //     read when the record's EMS mode is on
    FarPtr lru_buffer;           // 02h
    uint8_t dirty;               // 06h dirty buffers of the chain
    uint8_t reserved;            // 07h
};
static_assert(offsetof(BufferHashHeadDos4, lru_buffer) == 2, "hash head buffer");
static_assert(offsetof(BufferHashHeadDos4, dirty) == 6, "hash head dirty count");
static_assert(sizeof(BufferHashHeadDos4) == 8, "hash head");
static_assert(offsetof(BufferHashHeadDos4, reserved) == 0x07, "reserved at 07h");
const uint16_t BUFFER_NOT_IN_EMS = 0xFFFF;

// DOS 5 and later: the disk buffer information record at LoL+12h.
struct __attribute__((packed)) BufferInfoDos5 {
    FarPtr first_buffer;         // 00h
    uint16_t dirty_buffers;      // 04h
    FarPtr lookahead_buffer;     // 06h
    uint16_t lookahead_count;    // 0Ah look-ahead buffers (the secondary cache)
    uint8_t in_hma;              // 0Ch 1: the buffers are in the HMA
    FarPtr workspace;            // 0Dh
};
static_assert(offsetof(BufferInfoDos5, lookahead_count) == 0x0A, "buffer info look-ahead");
static_assert(offsetof(BufferInfoDos5, in_hma) == 0x0C, "buffer info HMA");
static_assert(offsetof(BufferInfoDos5, workspace) == 0x0D, "buffer info workspace");
static_assert(sizeof(BufferInfoDos5) == 0x11, "buffer info size");
static_assert(offsetof(BufferInfoDos5, dirty_buffers) == 0x04, "dirty buffers at 04h");
static_assert(offsetof(BufferInfoDos5, lookahead_buffer) == 0x06, "lookahead buffer at 06h");
