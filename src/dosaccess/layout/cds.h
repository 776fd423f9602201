// The current directory structure: one per drive up to LASTDRIVE, an array
// the list of lists points at. DOS 4 added an IFS part.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include "dosaccess/machine/machine.h"

struct __attribute__((packed)) CdsDos3 {
    char path[67];               // 00h "C:\" and the current directory
    uint16_t flags;              // 43h 4000h physical drive
    FarPtr dpb;                  // 45h
    uint16_t start_cluster;      // 49h
    FarPtr unused_4b;            // 4Bh FFFF:FFFF
    uint16_t root_offset;        // 4Fh 2: the "\" after "C:"
};
static_assert(offsetof(CdsDos3, flags) == 0x43, "CDS flags");
static_assert(offsetof(CdsDos3, dpb) == 0x45, "CDS DPB");
static_assert(offsetof(CdsDos3, root_offset) == 0x4F, "CDS root offset");
static_assert(sizeof(CdsDos3) == 81, "DOS 3 CDS");
static_assert(offsetof(CdsDos3, start_cluster) == 0x49, "start cluster at 49h");
static_assert(offsetof(CdsDos3, unused_4b) == 0x4B, "unused 4b at 4Bh");

struct __attribute__((packed)) CdsDos4 {
    CdsDos3 common;              // 00h..50h
    uint8_t device_type;         // 51h
    FarPtr ifs;                  // 52h
    uint16_t ifs_data;           // 56h
};
static_assert(offsetof(CdsDos4, ifs) == 0x52, "CDS IFS");
static_assert(sizeof(CdsDos4) == 88, "DOS 4+ CDS");
static_assert(offsetof(CdsDos4, device_type) == 0x51, "device type at 51h");
static_assert(offsetof(CdsDos4, ifs_data) == 0x56, "ifs data at 56h");

const uint16_t CDS_SIZE_DOS3 = sizeof(CdsDos3);
const uint16_t CDS_SIZE_DOS4 = sizeof(CdsDos4);
const uint16_t CDS_NETWORK = 0x8000;    // a redirector's drive (also CD-ROM)
const uint16_t CDS_PHYSICAL = 0x4000;
const uint16_t CDS_JOIN = 0x2000;       // joined into a directory of another drive
const uint16_t CDS_SUBST = 0x1000;      // another drive's directory (path holds it)
