// The memory control block: the paragraph in front of every DOS memory
// block, and the headers of the DOS 4+ system data block's sub-blocks, which
// copy its shape with a type letter in place of the signature.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct __attribute__((packed)) McbHeader {
    uint8_t signature;      // 00h 'M' a block follows, 'Z' the last block
    uint16_t owner;         // 01h PSP of the owner, 0 free, small values: markers
    uint16_t size;          // 03h paragraphs of data, the header not counted
    uint8_t unused[3];      // 05h
    char name[8];           // 08h DOS 4+: program name or "SC", "SD", "UMB", zero-padded
};
static_assert(sizeof(McbHeader) == 16, "one paragraph");
static_assert(offsetof(McbHeader, owner) == 1, "owner at 1");
static_assert(offsetof(McbHeader, size) == 3, "size at 3");
static_assert(offsetof(McbHeader, name) == 8, "name at 8");
static_assert(offsetof(McbHeader, unused) == 0x05, "unused at 05h");

const uint8_t MCB_MIDDLE = 'M';
const uint8_t MCB_LAST = 'Z';
inline bool is_mcb_signature(uint8_t b) { return b == MCB_MIDDLE || b == MCB_LAST; }
const uint16_t OWNER_FREE = 0;
// The owner marker of the blocks DOS allocates while it reads CONFIG.SYS.
const uint16_t OWNER_CONFIG = 8;

// A sub-block of the DOS 4+ system data block (types D E I T F X C B L S).
struct __attribute__((packed)) SubBlockHeader {
    uint8_t type;           // 00h the CONFIG.SYS command the block serves
    uint16_t data_segment;  // 01h the paragraph after this header
    uint16_t size;          // 03h paragraphs
    uint8_t unused[3];      // 05h
    char name[8];           // 08h D and I: the driver's file name
};
static_assert(sizeof(SubBlockHeader) == 16, "one paragraph");
static_assert(offsetof(SubBlockHeader, data_segment) == 1, "data segment at 1");
static_assert(offsetof(SubBlockHeader, size) == 3, "size at 3");
static_assert(offsetof(SubBlockHeader, name) == 8, "name at 8");
static_assert(offsetof(SubBlockHeader, unused) == 0x05, "unused at 05h");
