// Reading a machine snapshot file (src/dosaccess/machine/snapshot_format.h,
// docs/snapshot-format.md). The reader trusts nothing in the file: every
// length is checked against what is left, every chunk against its CRC and
// every address against the memory it names; a damaged or foreign file is
// refused with a message naming what is wrong.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dosaccess/machine/recording.h"
#include "dosaccess/machine/snapshot_format.h"

namespace snapshot {

// Extended memory a snapshot may hold (from 1 MB on): 64 MB.
const uint32_t MAX_EXTENDED_BYTES = 64u << 20;
// Files larger than this are refused before they are read.
const uint64_t MAX_FILE_BYTES = 256ull << 20;

struct Snapshot {
    SnapshotInfo info = {};
    // The first megabyte and the HMA: the bytes and whether the file holds
    // them.
    std::vector<uint8_t> memory = std::vector<uint8_t>(RECORD_MEMORY_END, 0);
    std::vector<bool> known = std::vector<bool>(RECORD_MEMORY_END, false);
    // Extended memory from physical 100000h on, as the block move reads it.
    std::vector<uint8_t> extended;
    std::vector<bool> extended_known;
    std::map<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>> ems_pages;  // {handle, page}
    std::vector<RecordedCall> calls;
    struct Fill {
        uint16_t call, offset;       // the call's index in calls; from the transfer buffer's start
        std::vector<uint8_t> bytes;
    };
    std::vector<Fill> fills;
    std::vector<RecordedPort> ports;
    // The capturing program's blocks and the free ones at one moment
    // (CHUNK_OWN_BLOCKS; empty in files written before it).
    std::vector<OwnBlock> own_blocks;
    uint16_t version = SNAPSHOT_VERSION;   // of the file read
    // The chunks of a type this reader does not know, passed over: "chunk
    // NAME at byte N".
    std::vector<std::string> skipped;
    // The files the upper memory plan read: DOS path -> the file, its
    // bytes beyond the ones kept 00h.
    std::vector<std::pair<std::string, std::string>> files;
};

// Parses the bytes of a file; false with the reason in error. A file of
// format version 1 or 2 is read; a file without the start-up facts, the BIOS
// data area or the first memory control block is refused.
bool parse(const std::string& bytes, Snapshot& out, std::string& error);
// Reads and parses a file; error names the file. A folder is refused as
// one; a pipe or a FIFO (--snapshot <(...)) is read as a stream to its end,
// however long its writer takes: note is told first that a FIFO waits for
// its writer.
bool load(const std::string& path, Snapshot& out, std::string& error,
          const std::function<void(const std::string&)>& note = {});

std::string chunk_name(uint32_t type);
// CRC-32 (IEEE 802.3, reflected), zlib's crc32: previous is the CRC of
// the bytes before these.
uint32_t crc32(const uint8_t* p, size_t n, uint32_t previous = 0);
// A chunk's check: of its data in version 1, of the header's type and
// length (its first 8 bytes) and then the data from version 2 on.
uint32_t chunk_crc(uint16_t version, const uint8_t* header, const uint8_t* data, size_t n);

}  // namespace snapshot
