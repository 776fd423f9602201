// The find first / find next record (INT 21h AH=4Eh/4Fh) DOS writes into
// the disk transfer area.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct __attribute__((packed)) FindData {
    // 00h-14h: DOS's own state of the search, for find next.
    uint8_t drive;          // 00h 1 = A:
    char pattern[11];       // 01h the name searched for, FCB form
    uint8_t search_attribute;  // 0Ch
    uint16_t entry;         // 0Dh the directory entry of the match
    uint16_t cluster;       // 0Fh the directory's first cluster
    uint8_t reserved[4];    // 11h
    uint8_t attribute;      // 15h
    uint16_t time;          // 16h
    uint16_t date;          // 18h
    uint32_t size;          // 1Ah
    char name[13];          // 1Eh "NAME.EXT", ended by 00h
};
static_assert(offsetof(FindData, entry) == 0x0D, "entry at 0Dh");
static_assert(offsetof(FindData, attribute) == 0x15, "attribute at 15h");
static_assert(offsetof(FindData, time) == 0x16, "time at 16h");
static_assert(offsetof(FindData, date) == 0x18, "date at 18h");
static_assert(offsetof(FindData, size) == 0x1A, "size at 1Ah");
static_assert(offsetof(FindData, name) == 0x1E, "name at 1Eh");
static_assert(sizeof(FindData) == 43, "find record");
static_assert(offsetof(FindData, pattern) == 0x01, "pattern at 01h");
static_assert(offsetof(FindData, search_attribute) == 0x0C, "search attribute at 0Ch");
static_assert(offsetof(FindData, cluster) == 0x0F, "cluster at 0Fh");
static_assert(offsetof(FindData, reserved) == 0x11, "reserved at 11h");
