// The system file table and the FCB table: chains of blocks, each a header
// and its entries. Both tables use the same entries, whose layout changed
// with DOS 3 (the name moved behind the position fields, the owner PSP was
// added) and grew with DOS 4.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include "dosaccess/machine/machine.h"

struct __attribute__((packed)) FileTableHeader {
    FarPtr next;                 // 00h offset FFFFh ends the chain
    uint16_t count;              // 04h entries in this block; they follow the header
};
static_assert(offsetof(FileTableHeader, count) == 4, "file table count");
static_assert(sizeof(FileTableHeader) == 6, "file table header");

struct __attribute__((packed)) SftEntryDos2 {
    uint8_t open_count;          // 00h
    uint8_t open_mode;           // 01h
    uint8_t attribute;           // 02h
    uint8_t drive;               // 03h 0 character device, 1 = A:
    char name[11];               // 04h FCB form: 8 name and 3 extension bytes
    uint8_t rest[25];
};
static_assert(offsetof(SftEntryDos2, name) == 4, "DOS 2 file name");
static_assert(sizeof(SftEntryDos2) == 40, "DOS 2 file entry");
static_assert(offsetof(SftEntryDos2, open_mode) == 0x01, "open mode at 01h");
static_assert(offsetof(SftEntryDos2, attribute) == 0x02, "attribute at 02h");
static_assert(offsetof(SftEntryDos2, drive) == 0x03, "drive at 03h");

// The fields DOS 3 and DOS 4 keep at the same offsets, up to 1Ah.
struct __attribute__((packed)) SftEntryHead {
    uint16_t open_count;         // 00h
    uint16_t open_mode;          // 02h
    uint8_t attribute;           // 04h
    uint16_t device_info;        // 05h
    FarPtr driver_or_dpb;        // 07h
    uint16_t first_cluster;      // 0Bh
    uint16_t time, date;         // 0Dh
    uint32_t size;               // 11h
    uint32_t position;           // 15h
    uint16_t relative_cluster;   // 19h
};
static_assert(offsetof(SftEntryHead, device_info) == 0x05, "file entry device information");
static_assert(offsetof(SftEntryHead, size) == 0x11, "file entry size");
static_assert(sizeof(SftEntryHead) == 0x1B, "file entry head");
static_assert(offsetof(SftEntryHead, open_mode) == 0x02, "open mode at 02h");
static_assert(offsetof(SftEntryHead, attribute) == 0x04, "attribute at 04h");
static_assert(offsetof(SftEntryHead, driver_or_dpb) == 0x07, "driver or dpb at 07h");
static_assert(offsetof(SftEntryHead, first_cluster) == 0x0B, "first cluster at 0Bh");
static_assert(offsetof(SftEntryHead, time) == 0x0D, "time at 0Dh");
static_assert(offsetof(SftEntryHead, position) == 0x15, "position at 15h");
static_assert(offsetof(SftEntryHead, relative_cluster) == 0x19, "relative cluster at 19h");

// From 20h on, too, DOS 3 and 4 agree: the name, SHARE's fields, the owner.
struct __attribute__((packed)) SftEntryNamePart {
    char name[11];               // 20h FCB form
    FarPtr share_previous;       // 2Bh
    uint16_t machine;            // 2Fh
    uint16_t owner_psp;          // 31h
    uint16_t share_offset;       // 33h
};
static_assert(offsetof(SftEntryNamePart, owner_psp) == 0x31 - 0x20, "file entry owner");
static_assert(sizeof(SftEntryNamePart) == 0x35 - 0x20, "file entry name part");
static_assert(offsetof(SftEntryNamePart, share_previous) == 0x2B - 0x20, "share previous at 2Bh");
static_assert(offsetof(SftEntryNamePart, machine) == 0x2F - 0x20, "machine at 2Fh");
static_assert(offsetof(SftEntryNamePart, share_offset) == 0x33 - 0x20, "share offset at 33h");

struct __attribute__((packed)) SftEntryDos3 {
    SftEntryHead head;           // 00h
    uint16_t absolute_cluster;   // 1Bh
    uint16_t dir_sector;         // 1Dh
    uint8_t dir_entry;           // 1Fh
    SftEntryNamePart named;      // 20h
};
static_assert(offsetof(SftEntryDos3, named) == 0x20, "DOS 3 file name");
static_assert(sizeof(SftEntryDos3) == 53, "DOS 3 file entry");
static_assert(offsetof(SftEntryDos3, absolute_cluster) == 0x1B, "absolute cluster at 1Bh");
static_assert(offsetof(SftEntryDos3, dir_sector) == 0x1D, "dir sector at 1Dh");
static_assert(offsetof(SftEntryDos3, dir_entry) == 0x1F, "dir entry at 1Fh");

struct __attribute__((packed)) SftEntryDos4 {
    SftEntryHead head;           // 00h
    uint32_t dir_sector;         // 1Bh
    uint8_t dir_entry;           // 1Fh
    SftEntryNamePart named;      // 20h
    uint16_t absolute_cluster;   // 35h
    FarPtr ifs;                  // 37h
};
static_assert(offsetof(SftEntryDos4, named) == 0x20, "DOS 4 file name");
static_assert(offsetof(SftEntryDos4, ifs) == 0x37, "DOS 4 IFS");
static_assert(sizeof(SftEntryDos4) == 59, "DOS 4 file entry");
static_assert(offsetof(SftEntryDos4, dir_sector) == 0x1B, "dir sector at 1Bh");
static_assert(offsetof(SftEntryDos4, dir_entry) == 0x1F, "dir entry at 1Fh");
static_assert(offsetof(SftEntryDos4, absolute_cluster) == 0x35, "absolute cluster at 35h");

const uint16_t SFT_ENTRY_SIZE_DOS2 = sizeof(SftEntryDos2);
const uint16_t SFT_ENTRY_SIZE_DOS3 = sizeof(SftEntryDos3);
const uint16_t SFT_ENTRY_SIZE_DOS4 = sizeof(SftEntryDos4);

// The entry size of the DOS whose major version is given.
inline uint16_t sft_entry_size(uint16_t dos_major) {
    if (dos_major <= 2) return SFT_ENTRY_SIZE_DOS2;
    if (dos_major == 3) return SFT_ENTRY_SIZE_DOS3;
    return SFT_ENTRY_SIZE_DOS4;
}
