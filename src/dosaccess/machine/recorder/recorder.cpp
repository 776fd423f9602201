// The recorder of a machine snapshot (see recording.h). Its tables are in
// one DOS block reached with the contract's own peek and poke, with
// recording paused meanwhile so that its bookkeeping is not recorded.
#include "dosaccess/machine/recording.h"

bool machine_recording = false;

namespace {

const uint16_t BITMAP_PARAS = RECORD_PAGES / 8 / 16;                       // 34
const uint16_t PORTS_PARAS = (RECORD_PORT_CAPACITY * sizeof(RecordedPort) + 15) / 16;
const uint16_t HASH_SLOTS = 2048;                                          // > call capacity
const uint16_t HASH_PARAS = HASH_SLOTS * 2 / 16;
const uint16_t CALL_PARAS = sizeof(RecordedCall) / 16;
const uint16_t FILL_PARAS = RECORD_FILL_BYTES / 16;
const uint16_t BEFORE_PARAS = TRANSFER_SIZE / 16;  // the transfer buffer before a call
// A word per page: 0 no copy, 8000h + value a page of one byte value,
// else the store slot + 1.
const uint16_t COPY_PARAS = RECORD_PAGES * 2 / 16;
const uint16_t COPY_UNIFORM = 0x8000;
static_assert(RECORD_PAGES % 128 == 0, "the bitmap fills whole paragraphs");
static_assert(HASH_SLOTS > RECORD_CALL_CAPACITY, "the hash keeps free slots");

struct Recorder {
    uint16_t seg;             // 0: no block, nothing is recorded
    uint16_t calls, ports;
    uint16_t fill_bytes;
    bool overflow;
    uint16_t last_out_port;
    uint8_t last_out_value;
    uint16_t store_seg;       // page copies, 0: none
    uint16_t store_slots, slots_used;
};

Recorder rec = {0, 0, 0, 0, false, 0xFFFF, 0, 0, 0, 0};

uint16_t ports_seg() { return (uint16_t)(rec.seg + BITMAP_PARAS); }
uint16_t hash_seg() { return (uint16_t)(ports_seg() + PORTS_PARAS); }
uint16_t fill_seg() { return (uint16_t)(hash_seg() + HASH_PARAS); }
uint16_t before_seg() { return (uint16_t)(fill_seg() + FILL_PARAS); }
uint16_t copy_seg() { return (uint16_t)(before_seg() + BEFORE_PARAS); }
uint16_t call_seg(uint16_t index) { return (uint16_t)(copy_seg() + COPY_PARAS + index * CALL_PARAS); }

// Keeps what the call changed in the transfer buffer, compared with the
// copy taken before it.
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
    if (rec.fill_bytes + sizeof f + f.length > RECORD_FILL_BYTES) {
        rec.overflow = true;
        return;
    }
    poke_block(fill_seg(), rec.fill_bytes, &f, sizeof f);
    rec.fill_bytes = (uint16_t)(rec.fill_bytes + sizeof f);
    for (uint16_t i = 0; i < f.length; ++i)
        poke_byte(fill_seg(), (uint16_t)(rec.fill_bytes + i), peek_byte(buf.seg, (uint16_t)(buf.off + first + i)));
    rec.fill_bytes = (uint16_t)(rec.fill_bytes + f.length);
}

// Pauses recording for the recorder's own reads and writes.
struct Pause {
    bool was;
    Pause() : was(machine_recording) { machine_recording = false; }
    ~Pause() { machine_recording = was; }
};

// Copies a page read for the first time into the next free slot; a page
// of one value takes no slot.
void copy_page(uint16_t page) {
    if (rec.store_seg == 0 || rec.slots_used >= rec.store_slots) return;
    FarPtr at = record_page_address(page);
    uint16_t n = record_page_bytes(page);
    uint16_t slot_seg = (uint16_t)(rec.store_seg + rec.slots_used * (RECORD_PAGE_BYTES / 16));
    uint8_t piece[64];
    uint8_t first = peek_byte(at.seg, at.off);
    bool uniform = true;
    for (uint16_t i = 0; i < n; i = (uint16_t)(i + sizeof piece)) {
        uint16_t k = (uint16_t)((uint16_t)(n - i) < sizeof piece ? n - i : sizeof piece);
        peek_block(at.seg, (uint16_t)(at.off + i), piece, k);
        for (uint16_t j = 0; j < k && uniform; ++j) uniform = piece[j] == first;
        poke_block(slot_seg, i, piece, k);
    }
    if (uniform) {
        poke_word(copy_seg(), (uint16_t)(page * 2), (uint16_t)(COPY_UNIFORM | first));
        return;
    }
    ++rec.slots_used;
    poke_word(copy_seg(), (uint16_t)(page * 2), rec.slots_used);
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
        copy_page((uint16_t)page);
    }
}

// The key of a call: everything that went in.
uint16_t call_hash(uint8_t kind, uint8_t number, FarPtr entry, const Registers& in) {
    uint32_t h = 2166136261u;
    auto add = [&h](uint16_t w) {
        h = (h ^ (w & 0xFF)) * 16777619u;
        h = (h ^ (w >> 8)) * 16777619u;
    };
    add(make_word(kind, number));
    add(entry.seg);
    add(entry.off);
    const uint16_t* w = &in.ax;
    for (uint16_t i = 0; i < 10; ++i) add(w[i]);
    return (uint16_t)((h ^ (h >> 16)) & (HASH_SLOTS - 1));
}

bool same_call(const RecordedCall& c, uint8_t kind, uint8_t number, FarPtr entry, const Registers& in) {
    if (c.kind != kind || c.number != number || c.entry.seg != entry.seg || c.entry.off != entry.off)
        return false;
    const uint16_t* a = &c.in.ax;
    const uint16_t* b = &in.ax;
    for (uint16_t i = 0; i < 10; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

uint16_t recording_block_paragraphs() {
    return (uint16_t)(BITMAP_PARAS + PORTS_PARAS + HASH_PARAS + FILL_PARAS + BEFORE_PARAS + COPY_PARAS +
                      RECORD_CALL_CAPACITY * CALL_PARAS);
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

void recording_keep_pages(uint16_t store_seg, uint16_t slots) {
    rec.store_seg = store_seg;
    rec.store_slots = slots;
    rec.slots_used = 0;
}

uint16_t recorded_page_slots() { return rec.slots_used; }

bool recorded_page_copy(uint16_t page, uint8_t* out) {
    if (rec.seg == 0 || page >= RECORD_PAGES) return false;
    Pause p;
    uint16_t entry = peek_word(copy_seg(), (uint16_t)(page * 2));
    if (entry == 0) return false;
    uint16_t n = record_page_bytes(page);
    if (entry & COPY_UNIFORM) {
        for (uint16_t i = 0; i < n; ++i) out[i] = (uint8_t)entry;
        return true;
    }
    peek_block((uint16_t)(rec.store_seg + (entry - 1) * (RECORD_PAGE_BYTES / 16)), 0, out, n);
    return true;
}

void recording_start(uint16_t block_seg) {
    machine_recording = false;
    rec.seg = block_seg;
    rec.calls = 0;
    rec.ports = 0;
    rec.fill_bytes = 0;
    rec.overflow = false;
    rec.last_out_port = 0xFFFF;
    rec.last_out_value = 0;
    uint8_t zero[16] = {};
    for (uint16_t p = 0; p < BITMAP_PARAS; ++p) poke_block((uint16_t)(rec.seg + p), 0, zero, 16);
    for (uint16_t p = 0; p < HASH_PARAS; ++p) poke_block((uint16_t)(hash_seg() + p), 0, zero, 16);
    for (uint16_t p = 0; p < COPY_PARAS; ++p) poke_block((uint16_t)(copy_seg() + p), 0, zero, 16);
    rec.store_seg = 0;
    rec.store_slots = 0;
    rec.slots_used = 0;
    machine_recording = true;
}

void recording_stop() { machine_recording = false; }

uint16_t recorded_call_count() { return rec.calls; }
uint16_t recorded_fill_bytes() { return rec.fill_bytes; }
uint16_t recorded_fill_seg() { return fill_seg(); }

void record_call_before() {
    if (rec.seg == 0) return;
    Pause p;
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
    Pause p;
    return (peek_byte(rec.seg, (uint16_t)(page / 8)) >> (page % 8)) & 1;
}

RecordedCall recorded_call(uint16_t index) {
    Pause p;
    RecordedCall c;
    peek_block(call_seg(index), 0, &c, sizeof c);
    return c;
}

RecordedPort recorded_port(uint16_t index) {
    Pause p;
    RecordedPort r;
    peek_block(ports_seg(), (uint16_t)(index * sizeof r), &r, sizeof r);
    return r;
}

void record_read(uint16_t seg, uint16_t off, uint16_t n) {
    if (rec.seg == 0 || n == 0) return;
    Pause p;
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
    Pause p;
    uint16_t slot = call_hash(kind, number, entry, in);
    // At most once round the table: it always keeps free slots, unless a
    // lying DOS handed its memory out again and something else filled it.
    for (uint16_t probes = 0;; ++probes) {
        if (probes == HASH_SLOTS) {
            rec.overflow = true;
            return;
        }
        uint16_t held = peek_word(hash_seg(), (uint16_t)(slot * 2));
        if (held == 0) break;
        RecordedCall c;
        peek_block(call_seg((uint16_t)(held - 1)), 0, &c, sizeof c);
        if (same_call(c, kind, number, entry, in)) return;  // the first answer stands
        slot = (uint16_t)((slot + 1) & (HASH_SLOTS - 1));
    }
    if (rec.calls >= RECORD_CALL_CAPACITY) {
        rec.overflow = true;
        return;
    }
    RecordedCall c = {};
    c.kind = kind;
    c.number = number;
    c.entry = entry;
    c.in = in;
    c.out = out;
    poke_block(call_seg(rec.calls), 0, &c, sizeof c);
    note_fill(rec.calls);
    ++rec.calls;
    poke_word(hash_seg(), (uint16_t)(slot * 2), rec.calls);
}

void record_port_out(uint16_t port, uint8_t value) {
    rec.last_out_port = port;
    rec.last_out_value = value;
}

void record_port_in(uint16_t port, uint8_t value) {
    if (rec.seg == 0) return;
    Pause p;
    // The monochrome status port's bit 7 follows the vertical retrace on a
    // Hercules card: a read with its other state is kept too, so that the
    // replay tells the card from an MDA as the program did.
    bool retrace = port == 0x3BA;
    for (uint16_t i = 0; i < rec.ports; ++i) {
        RecordedPort r;
        peek_block(ports_seg(), (uint16_t)(i * sizeof r), &r, sizeof r);
        if (r.port == port && r.last_out_port == rec.last_out_port && r.last_out_value == rec.last_out_value &&
            (!retrace || ((r.value ^ value) & 0x80) == 0))
            return;
    }
    if (rec.ports >= RECORD_PORT_CAPACITY) {
        rec.overflow = true;
        return;
    }
    RecordedPort r = {port, rec.last_out_port, rec.last_out_value, value};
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

void record_cpu_family(uint8_t family) {
    Registers in = {};
    Registers out = {};
    out.ax = family;
    record_call(RECORD_CPU_FAMILY, 0, far_ptr(0, 0), in, out);
}

void record_cpuid(uint32_t leaf, bool present, const CpuidResult& c) {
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
    record_call(RECORD_CPUID, 0, far_ptr(0, 0), in, out);
}
