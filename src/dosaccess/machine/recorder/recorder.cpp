// The recorder of a machine snapshot (see recording.h). Its tables are in
// one DOS block reached with the contract's own peek and poke, with
// recording paused meanwhile so that its bookkeeping is not recorded; what
// it learns goes into the snapshot file at once (recorder/snapshot_out.h).
#include "dosaccess/machine/recording.h"
#include "dosaccess/machine/recorder/snapshot_out.h"
#include "dosaccess/machine/snapshot_format.h"

bool machine_recording = false;
uint16_t record_out_port = 0xFFFF;
uint8_t record_out_value = 0;

namespace {

const uint16_t BITMAP_PARAS = RECORD_PAGES / 8 / 16;                       // 34
const uint16_t PORTS_PARAS = (RECORD_PORT_CAPACITY * sizeof(RecordedPort) + 15) / 16;
const uint16_t BEFORE_PARAS = TRANSFER_SIZE / 16;  // the transfer buffer before a call
const uint16_t BATCH_PARAS = RECORD_CALL_BATCH * sizeof(RecordedCall) / 16;
// A patch: the linear address (4 bytes), its length (1), its bytes (up to
// 16), one after another.
const uint16_t PATCH_SIZE = 5 + RECORD_PATCH_BYTES;
const uint16_t PATCHES_PARAS = (RECORD_PATCH_CAPACITY * PATCH_SIZE + 15) / 16;
// Pages read for the first time and not yet written: a page goes into the
// file at the next call the pass makes (or when this list is full), never
// between two reads with no call between them. The file's DOS writes
// change DOS's tables (its disk buffers are relinked as the file grows): a
// walk of a table, made of reads alone, sees all its pages from one
// moment, as the replay does.
const uint16_t PENDING_PAGES = 256;
const uint16_t PENDING_PARAS = PENDING_PAGES * 2 / 16;
static_assert(RECORD_PAGES % 128 == 0, "the bitmap fills whole paragraphs");
static_assert(sizeof(RecordedCall) % 16 == 0, "calls of whole paragraphs");

struct Recorder {
    uint16_t seg;             // 0: no block, nothing is recorded
    uint16_t calls;           // calls written or waiting in the batch
    uint16_t batched;         // calls waiting in the batch
    uint16_t ports;
    uint16_t patches;
    uint16_t pending;         // pages in the list
    bool overflow;
    uint8_t free_drive;       // 0: no answer of AH=36h is changed
    uint16_t free_clusters;
};

Recorder rec = {0, 0, 0, 0, 0, 0, false, 0, 0};

uint16_t ports_seg() { return (uint16_t)(rec.seg + BITMAP_PARAS); }
uint16_t before_seg() { return (uint16_t)(ports_seg() + PORTS_PARAS); }
uint16_t batch_seg() { return (uint16_t)(before_seg() + BEFORE_PARAS); }
uint16_t patches_seg() { return (uint16_t)(batch_seg() + BATCH_PARAS); }
uint16_t patch_off(uint16_t i) { return (uint16_t)(i * PATCH_SIZE); }
uint16_t pending_seg() { return (uint16_t)(patches_seg() + PATCHES_PARAS); }

void write_batch() {
    if (rec.batched == 0) return;
    snapshot_chunk(CHUNK_CALLS, nullptr, 0, batch_seg(), 0, (uint16_t)(rec.batched * sizeof(RecordedCall)));
    rec.batched = 0;
}

// Writes what the call changed in the transfer buffer, compared with the
// copy taken before it: the buffer from its first changed byte on.
void note_fill(uint16_t call) {
    FarPtr buf = transfer_buffer();
    uint8_t before[64], after[64];
    uint16_t first = TRANSFER_SIZE;
    for (uint16_t at = 0; at < TRANSFER_SIZE && first == TRANSFER_SIZE; at = (uint16_t)(at + sizeof before)) {
        peek_block(before_seg(), at, before, sizeof before);
        peek_block(buf.seg, (uint16_t)(buf.off + at), after, sizeof after);
        for (uint16_t i = 0; i < sizeof before && first == TRANSFER_SIZE; ++i)
            if (before[i] != after[i]) first = (uint16_t)(at + i);
    }
    if (first == TRANSFER_SIZE) return;
    RecordedFill f = {call, first, (uint16_t)(TRANSFER_SIZE - first)};
    snapshot_chunk(CHUNK_CALL_FILLS, &f, sizeof f, buf.seg, (uint16_t)(buf.off + first), f.length);
}

// The patches over the page of n bytes at linear address start.
void apply_patches(uint32_t start, uint8_t* page, uint16_t n) {
    for (uint16_t k = 0; k < rec.patches; ++k) {
        const uint16_t off = patch_off(k);
        uint32_t at = peek_word(patches_seg(), off) | ((uint32_t)peek_word(patches_seg(), (uint16_t)(off + 2)) << 16);
        uint8_t length = peek_byte(patches_seg(), (uint16_t)(off + 4));
        if (at >= start + n || at + length <= start) continue;
        for (uint16_t i = 0; i < length; ++i)
            if (at + i >= start && at + i < start + n)
                page[at + i - start] = peek_byte(patches_seg(), (uint16_t)(off + 5 + i));
    }
}

// A page read for the first time goes into the file (from the list of
// pending pages): its bytes as a MEM chunk, or a FILL chunk when they are
// all one value.
void write_page(uint16_t page) {
    FarPtr at = record_page_address(page);
    uint16_t n = record_page_bytes(page);
    uint32_t start = (uint32_t)page * RECORD_PAGE_BYTES;
    uint8_t data[4 + RECORD_PAGE_BYTES];
    uint8_t* bytes = data + 4;
    peek_block(at.seg, at.off, bytes, n);
    apply_patches(start, bytes, n);
    bool uniform = true;
    for (uint16_t i = 1; i < n && uniform; ++i) uniform = bytes[i] == bytes[0];
    if (uniform) {
        // the address, the count and the value
        const uint32_t fill[3] = {start, n, bytes[0]};
        snapshot_chunk(CHUNK_FILL, fill, 9, 0, 0, 0);
        return;
    }
    for (int k = 0; k < 4; ++k) data[k] = (uint8_t)(start >> (8 * k));
    snapshot_chunk(CHUNK_MEMORY, data, (uint16_t)(4 + n), 0, 0, 0);
}

void write_pending() {
    for (uint16_t i = 0; i < rec.pending; ++i) write_page(peek_word(pending_seg(), (uint16_t)(i * 2)));
    rec.pending = 0;
}

void mark_pages(uint32_t from, uint32_t to) {  // linear, both included
    if (from >= RECORD_MEMORY_END) return;
    if (to >= RECORD_MEMORY_END) to = RECORD_MEMORY_END - 1;
    for (uint32_t page = from / RECORD_PAGE_BYTES; page <= to / RECORD_PAGE_BYTES; ++page) {
        uint16_t off = (uint16_t)(page / 8);
        uint8_t bit = (uint8_t)(1u << (page % 8));
        uint8_t b = peek_byte(rec.seg, off);
        if (b & bit) continue;
        poke_byte(rec.seg, off, (uint8_t)(b | bit));
        poke_word(pending_seg(), (uint16_t)(rec.pending * 2), (uint16_t)page);
        if (++rec.pending == PENDING_PAGES) write_pending();
    }
}

void zero_paragraphs(uint16_t seg, uint16_t paras) {
    uint8_t zero[16] = {};
    for (uint16_t p = 0; p < paras; ++p) poke_block((uint16_t)(seg + p), 0, zero, 16);
}

}  // namespace

uint16_t recording_block_paragraphs() {
    return (uint16_t)(BITMAP_PARAS + PORTS_PARAS + BEFORE_PARAS + BATCH_PARAS + PATCHES_PARAS + PENDING_PARAS);
}

FarPtr record_page_address(uint16_t page) {
    uint32_t lin = (uint32_t)page * RECORD_PAGE_BYTES;
    if (lin < 0x100000) return far_ptr((uint16_t)(lin >> 4), 0);
    return far_ptr(0xFFFF, (uint16_t)(lin - 0xFFFF0));
}

uint16_t record_page_bytes(uint16_t page) {
    uint32_t lin = (uint32_t)page * RECORD_PAGE_BYTES;
    return (uint16_t)(lin + RECORD_PAGE_BYTES > RECORD_MEMORY_END ? RECORD_MEMORY_END - lin : RECORD_PAGE_BYTES);
}

void recording_prepare(uint16_t block_seg) {
    machine_recording = false;
    rec = {block_seg, 0, 0, 0, 0, 0, false, 0, 0};
    record_out_port = 0xFFFF;
    record_out_value = 0;
    zero_paragraphs(rec.seg, BITMAP_PARAS);
}

bool recording_patch(uint32_t at, const uint8_t* bytes, uint16_t n) {
    if (rec.seg == 0) return false;
    RecordingPaused p;
    for (uint16_t done = 0; done < n; done = (uint16_t)(done + RECORD_PATCH_BYTES)) {
        if (rec.patches >= RECORD_PATCH_CAPACITY) return false;
        uint16_t k = (uint16_t)(n - done < RECORD_PATCH_BYTES ? n - done : RECORD_PATCH_BYTES);
        const uint32_t where = at + done;
        const uint16_t off = patch_off(rec.patches);
        poke_word(patches_seg(), off, (uint16_t)where);
        poke_word(patches_seg(), (uint16_t)(off + 2), (uint16_t)(where >> 16));
        poke_byte(patches_seg(), (uint16_t)(off + 4), (uint8_t)k);
        poke_block(patches_seg(), (uint16_t)(off + 5), bytes + done, k);
        ++rec.patches;
    }
    return true;
}

void recording_keep_free_clusters(uint8_t drive, uint16_t free_clusters) {
    rec.free_drive = drive;
    rec.free_clusters = free_clusters;
}

void recording_start() {
    if (rec.seg) machine_recording = true;
}

void recording_stop() { machine_recording = false; }

void recording_flush() {
    if (rec.seg == 0) return;
    RecordingPaused p;
    write_pending();
}

void recording_end() {
    recording_stop();
    if (rec.seg == 0) return;
    RecordingPaused p;
    write_pending();
    write_batch();
    snapshot_chunk(CHUNK_PORTS, nullptr, 0, ports_seg(), 0, (uint16_t)(rec.ports * sizeof(RecordedPort)));
}

uint16_t recorded_call_count() { return rec.calls; }

void record_call_before() {
    if (rec.seg == 0) return;
    RecordingPaused p;
    write_pending();
    FarPtr buf = transfer_buffer();
    uint8_t piece[64];
    for (uint16_t at = 0; at < TRANSFER_SIZE; at = (uint16_t)(at + sizeof piece)) {
        peek_block(buf.seg, (uint16_t)(buf.off + at), piece, sizeof piece);
        poke_block(before_seg(), at, piece, sizeof piece);
    }
}
uint16_t recorded_port_count() { return rec.ports; }
bool recording_overflowed() { return rec.overflow; }

bool page_recorded(uint16_t page) {
    if (rec.seg == 0 || page >= RECORD_PAGES) return false;
    RecordingPaused p;
    return (peek_byte(rec.seg, (uint16_t)(page / 8)) >> (page % 8)) & 1;
}

void record_read(uint16_t seg, uint16_t off, uint16_t n) {
    if (rec.seg == 0 || n == 0) return;
    RecordingPaused p;
    uint32_t start = linear(seg, off);
    uint32_t first = 0x10000u - off;  // bytes before the offset wraps
    if (n <= first) {
        mark_pages(start, start + n - 1);
    } else {
        mark_pages(start, start + first - 1);
        mark_pages(linear(seg, 0), linear(seg, 0) + (n - first) - 1);
    }
}

void record_call(uint8_t kind, uint8_t number, FarPtr entry, const Registers& in, const Registers& out) {
    if (rec.seg == 0) return;
    RecordingPaused p;
    // A fill names its call by a 16-bit index.
    if (rec.calls == 0xFFFF) {
        rec.overflow = true;
        return;
    }
    RecordedCall c = {};
    c.kind = kind;
    c.number = number;
    c.entry = entry;
    c.in = in;
    c.out = out;
    if (kind == RECORD_INT && number == 0x21 && (in.ax >> 8) == 0x36 && rec.free_drive != 0 && out.ax != 0xFFFF) {
        uint8_t dl = (uint8_t)in.dx;
        if (dl == 0 || dl == rec.free_drive) c.out.bx = rec.free_clusters;
    }
    poke_block(batch_seg(), (uint16_t)(rec.batched * sizeof c), &c, sizeof c);
    ++rec.batched;
    const uint16_t index = rec.calls++;
    note_fill(index);
    if (rec.batched == RECORD_CALL_BATCH) write_batch();
}

void record_port_in(uint16_t port, uint8_t value) {
    if (rec.seg == 0) return;
    RecordingPaused p;
    // The monochrome status port's bit 7 follows the vertical retrace on a
    // Hercules card: a read with its other state is kept too, so that the
    // replay tells the card from an MDA as the program did.
    bool retrace = port == 0x3BA;
    for (uint16_t i = 0; i < rec.ports; ++i) {
        RecordedPort r;
        peek_block(ports_seg(), (uint16_t)(i * sizeof r), &r, sizeof r);
        if (r.port == port && r.last_out_port == record_out_port && r.last_out_value == record_out_value &&
            (!retrace || ((r.value ^ value) & 0x80) == 0))
            return;
    }
    if (rec.ports >= RECORD_PORT_CAPACITY) {
        rec.overflow = true;
        return;
    }
    RecordedPort r = {port, record_out_port, record_out_value, value};
    poke_block(ports_seg(), (uint16_t)(rec.ports * sizeof r), &r, sizeof r);
    ++rec.ports;
}

Registers cpuid_registers(uint32_t leaf) {
    Registers r = {};
    r.ax = (uint16_t)leaf;
    r.bx = (uint16_t)(leaf >> 16);
    return r;
}

CpuidResult cpuid_result(const Registers& out) {
    CpuidResult c;
    c.eax = out.ax | ((uint32_t)out.bx << 16);
    c.ebx = out.cx | ((uint32_t)out.dx << 16);
    c.ecx = out.bp | ((uint32_t)out.si << 16);
    c.edx = out.di | ((uint32_t)out.ds << 16);
    return c;
}

void record_processor(uint8_t kind, uint32_t leaf, bool present, const CpuidResult& c) {
    Registers in = cpuid_registers(leaf);
    Registers out = {};
    out.ax = (uint16_t)c.eax;
    out.bx = (uint16_t)(c.eax >> 16);
    out.cx = (uint16_t)c.ebx;
    out.dx = (uint16_t)(c.ebx >> 16);
    out.bp = (uint16_t)c.ecx;
    out.si = (uint16_t)(c.ecx >> 16);
    out.di = (uint16_t)c.edx;
    out.ds = (uint16_t)(c.edx >> 16);
    out.flags = present ? 0 : FLAG_CARRY;
    record_call(kind, 0, far_ptr(0, 0), in, out);
}
