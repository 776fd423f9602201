// The controller information block INT 10h AX=4F00h fills (ES:DI -> 512
// bytes) when a VESA BIOS extension is present: the signature "VESA", the
// version in BCD (0102h = 1.2) and a far pointer to the maker's text.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include "dosaccess/machine/machine.h"

struct __attribute__((packed)) VbeInfo {
    char signature[4];           // 00h "VESA"
    uint16_t version;            // 04h BCD, major in the high byte
    FarPtr oem_text;             // 06h ASCIZ
    uint32_t capabilities;       // 0Ah
    FarPtr mode_list;            // 0Eh
    uint16_t memory_64k;         // 12h video memory in 64 KB blocks (VBE 1.1+)
};
static_assert(offsetof(VbeInfo, version) == 0x04, "VBE version");
static_assert(offsetof(VbeInfo, oem_text) == 0x06, "VBE OEM text");
static_assert(offsetof(VbeInfo, memory_64k) == 0x12, "VBE memory");
static_assert(offsetof(VbeInfo, capabilities) == 0x0A, "capabilities at 0Ah");
static_assert(offsetof(VbeInfo, mode_list) == 0x0E, "mode list at 0Eh");
const uint16_t VBE_INFO_BYTES = 512;
