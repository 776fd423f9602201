// The MS-DOS device driver header as it lies in memory: the walk reads its
// first 18 bytes.
#pragma once

#include <stdint.h>

struct DeviceHeader {
    uint16_t next_offset;    // FFFFh ends the chain
    uint16_t next_segment;
    uint16_t attributes;     // bit 15 set: character device
    uint16_t strategy;       // offsets in the header's segment
    uint16_t interrupt;
    char name[8];            // character device: blank-filled name;
                             // block device: byte 0 is the number of units
};
static_assert(sizeof(DeviceHeader) == 18, "the part of the header that is read");
static_assert(__builtin_offsetof(DeviceHeader, next_segment) == 2, "next segment at 2");
static_assert(__builtin_offsetof(DeviceHeader, attributes) == 4, "attribute word at 4");
static_assert(__builtin_offsetof(DeviceHeader, strategy) == 6, "strategy offset at 6");
static_assert(__builtin_offsetof(DeviceHeader, interrupt) == 8, "interrupt offset at 8");
static_assert(__builtin_offsetof(DeviceHeader, name) == 10, "name at 10");

const uint16_t ATTR_CHARACTER = 0x8000;
const uint16_t ATTR_LOGICAL_DEVICES = 0x0040;  // bit 6: generic IOCTL, logical drives
