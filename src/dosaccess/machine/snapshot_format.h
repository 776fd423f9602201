// The machine snapshot file (NAME.SNP), as QUARN /W writes it and quarn
// reads it; docs/snapshot-format.md describes it in full. All numbers are
// little-endian. After the file header come chunks, each a header (type,
// data length, CRC-32) and its data; the END chunk closes the file. From
// version 2 on the CRC covers the chunk's type and length as well as its
// data (version 1 files, whose CRC covers the data only, are still read).
#pragma once

#include <stdint.h>
#include "dosaccess/machine/machine.h"

const char SNAPSHOT_MAGIC[8] = {'Q', 'U', 'A', 'R', 'N', 'S', 'N', 'P'};
const uint16_t SNAPSHOT_VERSION = 2;

struct SnapshotHeader {
    char magic[8];
    uint16_t version;
    uint16_t header_bytes;    // sizeof(SnapshotHeader)
};
static_assert(sizeof(SnapshotHeader) == 12, "file header");

struct ChunkHeader {
    uint32_t type;            // four ASCII characters, first one in the low byte
    uint32_t length;          // bytes of data after the header
    uint32_t crc;             // CRC-32 (IEEE, reflected) of type, length and data
};
static_assert(sizeof(ChunkHeader) == 12, "chunk header");

constexpr uint32_t chunk_type(char a, char b, char c, char d) {
    return (uint32_t)(uint8_t)a | ((uint32_t)(uint8_t)b << 8) | ((uint32_t)(uint8_t)c << 16) |
           ((uint32_t)(uint8_t)d << 24);
}

// The start-up facts, once (chunks may come in any order; END is last).
const uint32_t CHUNK_INFO = chunk_type('I', 'N', 'F', 'O');
// Memory of the first megabyte and the HMA: u32 linear address, the bytes.
const uint32_t CHUNK_MEMORY = chunk_type('M', 'E', 'M', ' ');
// A run of one byte value: u32 linear address, u32 count, u8 value.
const uint32_t CHUNK_FILL = chunk_type('F', 'I', 'L', 'L');
// Extended memory as the BIOS block move reads it: u32 physical address
// (100000h on), the bytes; XFIL is a run of one value there, laid out as
// FILL.
const uint32_t CHUNK_EXTENDED = chunk_type('X', 'M', 'E', 'M');
const uint32_t CHUNK_EXTENDED_FILL = chunk_type('X', 'F', 'I', 'L');
// One EMS logical page: u16 handle, u16 page, 16384 bytes (files of the
// first QUARN /W; the capture now writes the page's runs below).
const uint32_t CHUNK_EMS_PAGE = chunk_type('E', 'M', 'S', 'P');
// Part of an EMS logical page: u16 handle, u16 page, u16 offset, the
// bytes; EMSF is a run of one value there: u16 handle, u16 page, u16
// offset, u16 count, u8 value. A page holds what its runs give, 00h
// elsewhere.
const uint32_t CHUNK_EMS_BYTES = chunk_type('E', 'M', 'S', 'B');
const uint32_t CHUNK_EMS_FILL = chunk_type('E', 'M', 'S', 'F');
// The recorded calls: RecordedCall records (recording.h) one after another.
const uint32_t CHUNK_CALLS = chunk_type('C', 'A', 'L', 'L');
// What recorded calls wrote into the program's transfer buffer:
// RecordedFill records, each followed by its bytes.
const uint32_t CHUNK_CALL_FILLS = chunk_type('C', 'F', 'I', 'L');
// The recorded port reads: RecordedPort records.
const uint32_t CHUNK_PORTS = chunk_type('P', 'O', 'R', 'T');
// The capturing program's own blocks and the free blocks of the
// conventional chain, all at one moment (right before the pass was
// recorded): OwnBlock records. The memory chunks hold these MCBs as they
// were then, whatever the pass did to them.
const uint32_t CHUNK_OWN_BLOCKS = chunk_type('O', 'W', 'N', 'B');
// A file the upper memory plan reads (a start-up file, or the file of a
// resident program or driver): u32 the file's size, u8 n, the n characters
// of its DOS path as the plan opened it, then its first bytes (all of a
// start-up file, the EXE header of a program); the bytes not kept read 00h.
const uint32_t CHUNK_FILE = chunk_type('F', 'I', 'L', 'E');
// The end; no data.
const uint32_t CHUNK_END = chunk_type('E', 'N', 'D', ' ');

// One block of the capturing program, or a free one: its MCB's segment,
// whether the block is the capture's (every block of the program but its
// own and its environment: the report store, the code read for the pass,
// the recorder's tables, the buffers, this picture), and its MCB's 16
// bytes.
struct OwnBlock {
    uint16_t mcb;
    uint8_t flags;           // OWN_BLOCK_*
    uint8_t reserved;
    uint8_t header[16];
};
static_assert(sizeof(OwnBlock) == 20, "own block record");
const uint8_t OWN_BLOCK_CAPTURE = 0x01;

struct SnapshotInfo {
    uint8_t dos_major, dos_minor;
    uint8_t adapter;            // DisplayAdapter (probes.h)
    uint8_t video_mode;
    uint16_t screen_rows;
    uint16_t current_psp;       // the capturing program's PSP
    uint16_t year;
    uint8_t month, day;
    uint8_t hour, minute, second, hundredths;
    uint16_t extended_kb;       // extended memory the BIOS reports (INT 15h AH=88h)
    uint16_t extended_kb_kept;  // how much of it the snapshot holds, from 1 MB on
    uint16_t ems_pages_kept;    // EMS logical pages the snapshot holds
    uint16_t flags;             // SNAPSHOT_*
    char producer[16];          // "QUARN.EXE" or "quarn", zero-filled
};
static_assert(sizeof(SnapshotInfo) == 40, "start-up facts");
static_assert(__builtin_offsetof(SnapshotInfo, current_psp) == 6, "PSP at 6");
static_assert(__builtin_offsetof(SnapshotInfo, extended_kb) == 16, "extended memory at 18");
static_assert(__builtin_offsetof(SnapshotInfo, producer) == 24, "producer at 24");

const uint16_t SNAPSHOT_EMS_FRAME_READ = 0x0001;  // the capture mapped EMS pages (and restored the map)

const uint16_t EMS_PAGE_BYTES = 16384;
