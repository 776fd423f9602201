// The snapshot file: chunks of a type, a length and the CRC-32 of the data.
#include "frame/capture/capture_file.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/machine/snapshot_format.h"
#include "dosaccess/dos_file.h"

namespace {

// Writes the snapshot as one sequential stream: a file header at creation, then chunks, then an
// end chunk and the close. One shared state serves a single open file, so create must come first
// and finish last. A failed write sets a sticky flag that turns later writes into no-ops, and only
// finish reports it.
struct SnapshotOut {
    uint16_t handle;
    bool failed;
    uint32_t bytes;
};

SnapshotOut out = {0, false, 0};

// CRC-32 (IEEE 802.3, reflected), four bits at a time.
const uint32_t CRC_NIBBLES[16] = {
    0x00000000, 0x1DB71064, 0x3B6E20C8, 0x26D930AC, 0x76DC4190, 0x6B6B51F4, 0x4DB26158, 0x5005713C,
    0xEDB88320, 0xF00F9344, 0xD6D6A3E8, 0xCB61B38C, 0x9B64C2B0, 0x86D3D2D4, 0xA00AE278, 0xBDBDF21C};

// Returns the running value, so calls can be chained over separate pieces; the caller supplies the
// seed and the final inversion. From 0, byte 0x01 gives 0x1DB71064 after the low nibble and
// 0x77073096 after the high one.
uint32_t crc_add(uint32_t crc, const uint8_t* p, uint16_t n) {
    for (uint16_t i = 0; i < n; ++i) {
        crc ^= p[i];
        crc = (crc >> 4) ^ CRC_NIBBLES[crc & 15];
        crc = (crc >> 4) ^ CRC_NIBBLES[crc & 15];
    }
    return crc;
}

void write_near(const void* p, uint16_t n) {
    if (out.failed || n == 0) return;
    if (!file_write(out.handle, static_cast<const char*>(p), n)) out.failed = true;
    // Counted even when this write fails, so the total is meaningful only while failed is false.
    out.bytes += n;
}

void write_far(uint16_t seg, uint16_t n) {
    if (out.failed || n == 0) return;
    if (!file_write_far(out.handle, seg, 0, n)) out.failed = true;
    out.bytes += n;
}

}  // namespace

bool snapshot_file_create(const Text<12>& name) {
    if (!file_create(name.ch, name.length(), out.handle)) return false;
    out.failed = false;
    out.bytes = 0;
    SnapshotHeader h;
    for (uint16_t i = 0; i < 8; ++i) h.magic[i] = SNAPSHOT_MAGIC[i];
    h.version = SNAPSHOT_VERSION;
    h.header_bytes = sizeof h;
    write_near(&h, sizeof h);
    return true;
}

void snapshot_chunk(uint32_t type, const void* prefix, uint16_t prefix_n, uint16_t seg, uint16_t n) {
    ChunkHeader h;
    h.type = type;
    h.length = (uint32_t)prefix_n + n;
    // The check covers the type and the length too: a damaged header is
    // found as damaged data is.
    uint32_t crc = crc_add(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(&h), 8);
    crc = crc_add(crc, static_cast<const uint8_t*>(prefix), prefix_n);
    uint8_t piece[128];
    // Far memory is summed through a small near buffer: 300 bytes go as 128, 128 and 44. write_far
    // reads the same memory again afterwards, so it must not change in between.
    for (uint16_t done = 0; done < n;) {
        uint16_t left = (uint16_t)(n - done);
        uint16_t k = left < (uint16_t)sizeof piece ? left : (uint16_t)sizeof piece;
        peek_block(seg, done, piece, k);
        crc = crc_add(crc, piece, k);
        done = (uint16_t)(done + k);
    }
    h.crc = ~crc;
    write_near(&h, sizeof h);
    write_near(prefix, prefix_n);
    write_far(seg, n);
}

bool snapshot_file_finish(const Text<12>& name) {
    snapshot_chunk(CHUNK_END, nullptr, 0, 0, 0);
    // A failed close counts as a failed write, so the file is deleted then too.
    if (!file_close(out.handle)) out.failed = true;
    if (!out.failed) return true;
    file_delete(name.ch, name.length());
    return false;
}

uint32_t snapshot_file_bytes() { return out.bytes; }
