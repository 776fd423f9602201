// The device driver header: the 18 bytes at the start of every driver,
// linked from the NUL device in the list of lists.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include "dosaccess/machine/machine.h"

struct __attribute__((packed)) DeviceHeader {
    FarPtr next;             // 00h offset FFFFh ends the chain
    uint16_t attributes;     // 04h bit 15 set: character device
    uint16_t strategy;       // 06h offsets in the header's segment
    uint16_t interrupt;      // 08h
    char name[8];            // 0Ah character device: blank-filled name;
                             //     block device: byte 0 is the number of units
};
static_assert(sizeof(DeviceHeader) == 18, "the part of the header that is read");
static_assert(offsetof(DeviceHeader, attributes) == 4, "attribute word at 4");
static_assert(offsetof(DeviceHeader, strategy) == 6, "strategy offset at 6");
static_assert(offsetof(DeviceHeader, interrupt) == 8, "interrupt offset at 8");
static_assert(offsetof(DeviceHeader, name) == 10, "name at 10");

const uint16_t ATTR_CHARACTER = 0x8000;
const uint16_t ATTR_LOGICAL_DEVICES = 0x0040;  // bit 6: generic IOCTL, logical drives
