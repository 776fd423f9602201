// The header of an option ROM in the adapter segment: 55h AAh, the size in
// 512-byte units, the jump to its initialisation code.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct __attribute__((packed)) OptionRomHeader {
    uint8_t signature[2];   // 00h 55h AAh
    uint8_t size_512;       // 02h size in 512-byte units
    uint8_t entry[3];       // 03h jump to the initialisation code
};
static_assert(offsetof(OptionRomHeader, size_512) == 2, "size at 2");
static_assert(sizeof(OptionRomHeader) == 6, "option ROM header");
static_assert(offsetof(OptionRomHeader, entry) == 0x03, "entry at 03h");

// The signature read as one little-endian word (55h, AAh).
const uint16_t ROM_SIGNATURE = 0xAA55;
