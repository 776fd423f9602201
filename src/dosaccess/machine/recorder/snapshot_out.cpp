// The snapshot file: chunks of a type, a length and the CRC-32 of the data,
// gathered in the capture's buffer and written to DOS from there.
#include "dosaccess/machine/recorder/snapshot_out.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/machine/recording.h"
#include "dosaccess/machine/snapshot_format.h"

namespace {

struct SnapshotOut {
    uint16_t handle;
    bool open;               // between the create and the end
    bool failed;
    uint32_t bytes;          // the file's length, what the buffer holds included
    uint16_t buffer_seg;
    uint16_t held;           // bytes in the buffer
};

SnapshotOut out = {0, false, false, 0, 0, 0};

// CRC-32 (IEEE 802.3, reflected), a bit at a time: no table in the
// program's data.
uint32_t crc_add(uint32_t crc, const uint8_t* p, uint16_t n) {
    for (uint16_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

// The file's DOS calls (INT 21h through the machine contract itself, so
// that the recorder and its file need nothing above it).
bool dos_ok(Registers& r) {
    call_interrupt(0x21, r);
    return !carry(r);
}

// AH=3Ch (create, normal attributes) or 41h (delete) on the name, ASCIIZ
// in the transfer buffer.
bool name_call(uint16_t ax, const Text<12>& name, uint16_t& result) {
    FarPtr buf = transfer_buffer();
    poke_block(buf.seg, buf.off, name.ch, name.length());
    poke_byte(buf.seg, (uint16_t)(buf.off + name.length()), 0);
    Registers r = {};
    r.ax = ax;
    r.ds = buf.seg;
    r.dx = buf.off;
    bool ok = dos_ok(r);
    result = r.ax;
    return ok;
}

bool write_far(uint16_t seg, uint16_t off, uint16_t n) {
    Registers r = {};
    r.ax = 0x4000;
    r.bx = out.handle;
    r.cx = n;
    r.ds = seg;
    r.dx = off;
    return dos_ok(r) && r.ax == n;  // a full disk writes fewer bytes without an error
}

bool close_file() {
    Registers r = {};
    r.ax = 0x3E00;
    r.bx = out.handle;
    return dos_ok(r);
}

void write_out() {
    if (out.held == 0) return;
    if (!out.failed && !write_far(out.buffer_seg, 0, out.held)) out.failed = true;
    out.held = 0;
}

void put_near(const void* p, uint16_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    while (n > 0) {
        if (out.held == SNAPSHOT_OUT_BYTES) write_out();
        uint16_t room = (uint16_t)(SNAPSHOT_OUT_BYTES - out.held);
        uint16_t k = n < room ? n : room;
        poke_block(out.buffer_seg, out.held, b, k);
        out.held = (uint16_t)(out.held + k);
        out.bytes += k;
        b += k;
        n = (uint16_t)(n - k);
    }
}

}  // namespace

bool snapshot_file_create(const Text<12>& name, uint16_t buffer_seg) {
    RecordingPaused q;
    if (!name_call(0x3C00, name, out.handle)) return false;
    out.open = true;
    out.failed = false;
    out.bytes = 0;
    out.buffer_seg = buffer_seg;
    out.held = 0;
    SnapshotHeader h;
    for (uint16_t i = 0; i < 8; ++i) h.magic[i] = SNAPSHOT_MAGIC[i];
    h.version = SNAPSHOT_VERSION;
    h.header_bytes = sizeof h;
    put_near(&h, sizeof h);
    return true;
}

uint16_t snapshot_file_handle() { return out.handle; }

void snapshot_chunk(uint32_t type, const void* prefix, uint16_t prefix_n, uint16_t seg, uint16_t off, uint16_t n) {
    if (!out.open) return;
    RecordingPaused q;
    ChunkHeader h;
    h.type = type;
    h.length = (uint32_t)prefix_n + n;
    // The check covers the type and the length too: a damaged header is
    // found as damaged data is.
    uint32_t crc = crc_add(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(&h), 8);
    crc = crc_add(crc, static_cast<const uint8_t*>(prefix), prefix_n);
    uint8_t piece[64];
    for (uint16_t done = 0; done < n;) {
        uint16_t left = (uint16_t)(n - done);
        uint16_t k = left < (uint16_t)sizeof piece ? left : (uint16_t)sizeof piece;
        peek_block(seg, (uint16_t)(off + done), piece, k);
        crc = crc_add(crc, piece, k);
        done = (uint16_t)(done + k);
    }
    h.crc = ~crc;
    put_near(&h, sizeof h);
    put_near(prefix, prefix_n);
    for (uint16_t done = 0; done < n;) {
        uint16_t left = (uint16_t)(n - done);
        uint16_t k = left < (uint16_t)sizeof piece ? left : (uint16_t)sizeof piece;
        peek_block(seg, (uint16_t)(off + done), piece, k);
        put_near(piece, k);
        done = (uint16_t)(done + k);
    }
}

void snapshot_file_flush() {
    RecordingPaused q;
    write_out();
}

bool snapshot_file_finish(const Text<12>& name) {
    snapshot_chunk(CHUNK_END, nullptr, 0, 0, 0, 0);
    RecordingPaused q;
    write_out();
    out.open = false;
    if (!close_file()) out.failed = true;
    if (!out.failed) return true;
    uint16_t ignored;
    name_call(0x4100, name, ignored);
    return false;
}

void snapshot_file_abandon(const Text<12>& name) {
    if (!out.open) return;
    RecordingPaused q;
    out.open = false;
    out.held = 0;
    close_file();
    uint16_t ignored;
    name_call(0x4100, name, ignored);
}

uint32_t snapshot_file_bytes() { return out.bytes; }
