// The drive parameter block: DOS 2 (94 bytes with the current directory),
// DOS 3 (32), DOS 4+ (33: the FAT size became a word). The list of lists
// points at the first; each links the next.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include "dosaccess/machine/machine.h"

// The fields every version keeps at the same offsets, up to 0Eh.
struct __attribute__((packed)) DpbHead {
    uint8_t drive, unit;         // 00h
    uint16_t bytes_per_sector;   // 02h
    uint8_t cluster_mask, cluster_shift;
    uint16_t reserved_sectors;   // 06h
    uint8_t fats;                // 08h
    uint16_t root_entries;       // 09h
    uint16_t first_data_sector;  // 0Bh
    uint16_t highest_cluster;    // 0Dh
};
static_assert(offsetof(DpbHead, fats) == 0x08, "DPB FAT count");
static_assert(sizeof(DpbHead) == 0x0F, "DPB head");
static_assert(offsetof(DpbHead, bytes_per_sector) == 0x02, "bytes per sector at 02h");
static_assert(offsetof(DpbHead, reserved_sectors) == 0x06, "reserved sectors at 06h");
static_assert(offsetof(DpbHead, root_entries) == 0x09, "root entries at 09h");
static_assert(offsetof(DpbHead, first_data_sector) == 0x0B, "first data sector at 0Bh");
static_assert(offsetof(DpbHead, highest_cluster) == 0x0D, "highest cluster at 0Dh");

// DOS 2 and 3 agree up to 1Bh: the FAT size is a byte.
struct __attribute__((packed)) DpbDos3Head {
    DpbHead head;                // 00h
    uint8_t sectors_per_fat;     // 0Fh
    uint16_t first_dir_sector;   // 10h
    FarPtr driver;               // 12h
    uint8_t media, accessed;     // 16h
    FarPtr next;                 // 18h offset FFFFh ends
};
static_assert(offsetof(DpbDos3Head, driver) == 0x12, "DOS 2/3 DPB driver");
static_assert(offsetof(DpbDos3Head, next) == 0x18, "DOS 2/3 DPB link");
static_assert(sizeof(DpbDos3Head) == 0x1C, "DOS 2/3 DPB head");
static_assert(offsetof(DpbDos3Head, sectors_per_fat) == 0x0F, "sectors per fat at 0Fh");
static_assert(offsetof(DpbDos3Head, first_dir_sector) == 0x10, "first dir sector at 10h");
static_assert(offsetof(DpbDos3Head, media) == 0x16, "media at 16h");

struct __attribute__((packed)) DpbDos2 {
    DpbDos3Head common;          // 00h
    uint16_t current_dir_cluster;  // 1Ch
    char current_dir[64];        // 1Eh
};
static_assert(sizeof(DpbDos2) == 94, "DOS 2 DPB");
static_assert(offsetof(DpbDos2, current_dir_cluster) == 0x1C, "current dir cluster at 1Ch");
static_assert(offsetof(DpbDos2, current_dir) == 0x1E, "current dir at 1Eh");

struct __attribute__((packed)) DpbDos3 {
    DpbDos3Head common;          // 00h
    uint16_t search_start;       // 1Ch
    uint16_t free_clusters;      // 1Eh
};
static_assert(sizeof(DpbDos3) == 32, "DOS 3 DPB");
static_assert(offsetof(DpbDos3, search_start) == 0x1C, "search start at 1Ch");
static_assert(offsetof(DpbDos3, free_clusters) == 0x1E, "free clusters at 1Eh");

struct __attribute__((packed)) DpbDos4 {
    DpbHead head;                // 00h
    uint16_t sectors_per_fat;    // 0Fh
    uint16_t first_dir_sector;   // 11h
    FarPtr driver;               // 13h
    uint8_t media, accessed;     // 17h
    FarPtr next;                 // 19h
    uint16_t search_start;       // 1Dh
    uint16_t free_clusters;      // 1Fh
};
static_assert(offsetof(DpbDos4, driver) == 0x13, "DOS 4 DPB driver");
static_assert(offsetof(DpbDos4, next) == 0x19, "DOS 4 DPB link");
static_assert(sizeof(DpbDos4) == 33, "DOS 4+ DPB");
static_assert(offsetof(DpbDos4, sectors_per_fat) == 0x0F, "sectors per fat at 0Fh");
static_assert(offsetof(DpbDos4, first_dir_sector) == 0x11, "first dir sector at 11h");
static_assert(offsetof(DpbDos4, media) == 0x17, "media at 17h");
static_assert(offsetof(DpbDos4, search_start) == 0x1D, "search start at 1Dh");
static_assert(offsetof(DpbDos4, free_clusters) == 0x1F, "free clusters at 1Fh");
