// The start of an EXE file's header: the fields that give its load image
// (the bytes after the header) and the memory it asks for beyond it.
#pragma once

#include <stddef.h>
#include <stdint.h>

const uint16_t EXE_SIGNATURE = 0x5A4D;       // "MZ"
const uint16_t EXE_SIGNATURE_ALT = 0x4D5A;   // "ZM", which DOS takes too

struct __attribute__((packed)) ExeHeader {
    uint16_t signature;        // 00h
    uint16_t last_page_bytes;  // 02h bytes in the last 512-byte page (0: all)
    uint16_t pages;            // 04h 512-byte pages of the file, header included
    uint16_t relocations;      // 06h
    uint16_t header_paras;     // 08h
    uint16_t min_alloc;        // 0Ah paragraphs wanted after the image
    uint16_t max_alloc;        // 0Ch
};
static_assert(sizeof(ExeHeader) == 14, "the EXE header's first fields");
static_assert(offsetof(ExeHeader, last_page_bytes) == 0x02, "last page bytes at 02h");
static_assert(offsetof(ExeHeader, pages) == 0x04, "pages at 04h");
static_assert(offsetof(ExeHeader, header_paras) == 0x08, "header paragraphs at 08h");
static_assert(offsetof(ExeHeader, min_alloc) == 0x0A, "minimum allocation at 0Ah");
static_assert(offsetof(ExeHeader, max_alloc) == 0x0C, "maximum allocation at 0Ch");
