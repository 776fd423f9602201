#include "sim/snapshot/snapshot_machine.h"

#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "dosaccess/layout/mcb.h"
#include "dosaccess/layout/psp.h"
#include "sim/sim.h"

namespace snapshot {

namespace {

struct Machine {
    Snapshot snap;
    uint16_t last_out_port = 0xFFFF;
    uint8_t last_out_value = 0;
    std::map<uint16_t, uint32_t> port_reads;  // reads of each port so far
    uint16_t ems_frame = 0;
    std::vector<uint8_t> ems_saved;  // physical page 0 as it was before a mapping
};

std::shared_ptr<Machine> machine;

bool same_function(const Registers& a, const Registers& b, int level) {
    switch (level) {
    case 0: return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx;
    case 1: return a.ax == b.ax;
    default: return hi(a.ax) == hi(b.ax);
    }
}

// The services that take no function number.
bool takes_no_function(uint8_t number) { return number == 0x11 || number == 0x12; }

// What the session needs live from the simulated PC: the screen, keys,
// time, files, DOS memory and the program's end. The adapter checks of
// INT 10h and every fact DOS gives about itself come from the file.
bool live(uint8_t number, const Registers& r) {
    uint8_t ah = hi(r.ax);
    switch (number) {
    case 0x10: return ah != 0x12 && ah != 0x1A && ah != 0x1B && ah != 0x4F;
    case 0x15: return ah == 0x86;
    case 0x16:
    case 0x17:
    case 0x1A:
    case 0x20:
    case 0x29: return true;
    case 0x21:
        switch (ah) {
        // Console and file I/O on the session's handles, the date and time,
        // the DTA and file search, DOS memory, the end.
        case 0x01: case 0x02: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0B: case 0x1A: case 0x2A:
        case 0x2C: case 0x2F: case 0x3C: case 0x3D: case 0x3E: case 0x3F: case 0x40: case 0x41: case 0x42:
        case 0x43: case 0x48: case 0x49: case 0x4A: case 0x4C: case 0x4E: case 0x4F: return true;
        case 0x33: return lo(r.ax) != 0x05 && lo(r.ax) != 0x06;  // Ctrl-Break; 3305h the boot drive, 3306h the true version
        case 0x44: return lo(r.ax) <= 0x07;           // handles; 4408h and up ask about drives
        default: return false;                        // what DOS says about itself and the machine
        }
    default: return false;
    }
}

// Every register as the recorded call left it (one the call did not change
// may differ from what this caller passed, as a leftover would), and what
// it wrote into the transfer buffer.
void answer(const Snapshot& s, const RecordedCall& c, Registers& r) {
    uint16_t flags = r.flags;
    r = c.out;
    r.flags = (uint16_t)((flags & ~FLAGS_LOADED) | (c.out.flags & FLAGS_LOADED));
    const uint16_t index = (uint16_t)(&c - s.calls.data());
    FarPtr buf = transfer_buffer();
    for (const Snapshot::Fill& f : s.fills)
        if (f.call == index)
            for (size_t i = 0; i < f.bytes.size(); ++i)
                sim::write_linear(linear(buf.seg, (uint16_t)(buf.off + f.offset + i)), f.bytes[i]);
}

// Physical memory as the block move reads it: extended memory as it was
// copied (the HMA's addresses too), else the first megabyte and the HMA as
// the CPU read them.
bool extended_held(const Snapshot& s, uint32_t physical) {
    uint32_t i = physical - 0x100000;
    return physical >= 0x100000 && i < s.extended_known.size() && s.extended_known[i];
}

uint8_t memory_byte(const Snapshot& s, uint32_t physical, bool& known) {
    if (extended_held(s, physical)) return s.extended[physical - 0x100000];
    if (physical < RECORD_MEMORY_END) {
        known = known && s.known[physical];
        return s.memory[physical];
    }
    known = false;
    return 0;
}

uint32_t descriptor_base(uint16_t seg, uint16_t off) {
    return (uint32_t)sim::read_linear(linear(seg, off)) | ((uint32_t)sim::read_linear(linear(seg, off) + 1) << 8) |
           ((uint32_t)sim::read_linear(linear(seg, off) + 2) << 16) |
           ((uint32_t)sim::read_linear(linear(seg, off) + 5) << 24);
}

// INT 15h AH=87h: CX words from the source descriptor's base to the
// target's (ES:SI + 18 and + 26). Memory the snapshot does not hold fails
// the move with AH=01h.
void block_move(Machine& m, Registers& r) {
    uint32_t source = descriptor_base(r.es, (uint16_t)(r.si + 18));
    uint32_t target = descriptor_base(r.es, (uint16_t)(r.si + 26));
    uint32_t n = (uint32_t)r.cx * 2;
    bool known = true;
    for (uint32_t i = 0; i < n; ++i) sim::write_physical(target + i, memory_byte(m.snap, source + i, known));
    set_hi(r.ax, known ? 0x00 : 0x01);
    if (known) r.flags &= (uint16_t)~FLAG_CARRY;
    else r.flags |= FLAG_CARRY;
}

// INT 67h AH=47h, 44h (physical page 0 only, as the viewer uses it), 48h.
bool ems_service(Machine& m, Registers& r) {
    uint8_t ah = hi(r.ax);
    uint32_t page0 = linear(m.ems_frame, 0);
    if (ah == 0x47) {
        m.ems_saved.resize(EMS_PAGE_BYTES);
        for (uint32_t i = 0; i < EMS_PAGE_BYTES; ++i) m.ems_saved[i] = sim::read_linear(page0 + i);
        set_hi(r.ax, 0x00);
        return true;
    }
    if (ah == 0x48) {
        for (uint32_t i = 0; i < m.ems_saved.size(); ++i) sim::write_linear(page0 + i, m.ems_saved[i]);
        set_hi(r.ax, 0x00);
        return true;
    }
    if (ah == 0x44) {
        auto it = m.snap.ems_pages.find({r.dx, r.bx});
        if (lo(r.ax) != 0 || m.ems_frame == 0 || it == m.snap.ems_pages.end()) {
            set_hi(r.ax, 0x8A);  // logical page out of range
            return true;
        }
        for (uint32_t i = 0; i < EMS_PAGE_BYTES; ++i) sim::write_linear(page0 + i, it->second[i]);
        set_hi(r.ax, 0x00);
        return true;
    }
    return false;
}

bool boot_drive_recorded(const Snapshot& s) {
    for (const RecordedCall& c : s.calls)
        if (c.kind == RECORD_INT && c.number == 0x21 && c.in.ax == 0x3305) return true;
    return false;
}

bool on_interrupt(uint8_t number, Registers& r) {
    Machine& m = *machine;
    if (live(number, r)) {
        sim::run_at(sim::rom_vector(number), r);
        return true;
    }
    if (number == 0x15 && hi(r.ax) == 0x87) {
        block_move(m, r);
        return true;
    }
    if (number == 0x67 && ems_service(m, r)) return true;
    // The boot drive, when the capture did not ask for it: the drive its
    // start-up files were read from (another call of AH=33h would answer
    // in its place).
    if (number == 0x21 && r.ax == 0x3305 && !m.snap.files.empty() && !boot_drive_recorded(m.snap)) {
        set_lo(r.dx, (uint8_t)(m.snap.files.front().first[0] - 'A' + 1));
        return true;
    }
    const RecordedCall* c = find_call(m.snap, RECORD_INT, number, far_ptr(0, 0), r);
    if (c) answer(m.snap, *c, r);
    return true;
}

bool on_far_call(FarPtr entry, Registers& r) {
    const RecordedCall* c = find_call(machine->snap, RECORD_FAR, 0, entry, r);
    if (c) answer(machine->snap, *c, r);
    return true;
}

// The timer and the speaker belong to the session.
bool live_port(uint16_t port) { return (port >= 0x40 && port <= 0x43) || port == 0x61; }

// A read after the same port write as recorded (an index or a latch bit
// chose what it gave), else the first read of that port recorded. Where
// several reads were kept for one write (a status port's retrace bit),
// successive reads give them in turn.
bool on_port_in(uint16_t port, uint8_t& value) {
    if (live_port(port)) return false;
    Machine& m = *machine;
    const RecordedPort* any = nullptr;
    std::vector<const RecordedPort*> same;
    for (const RecordedPort& p : m.snap.ports) {
        if (p.port != port) continue;
        if (p.last_out_port == m.last_out_port && p.last_out_value == m.last_out_value) same.push_back(&p);
        if (!any) any = &p;
    }
    if (!same.empty()) any = same[m.port_reads[port]++ % same.size()];
    value = any ? any->value : 0xFF;
    return true;
}

bool on_port_out(uint16_t port, uint8_t value) {
    machine->last_out_port = port;
    machine->last_out_value = value;
    return !live_port(port);
}

sim::Adapter sim_adapter(uint8_t a) {
    switch (a) {
    case 0: return sim::Adapter::mda;
    case 1: return sim::Adapter::hercules;
    case 2: return sim::Adapter::cga;
    case 3: return sim::Adapter::ega_mono;
    case 4: return sim::Adapter::ega_64k;
    case 5: return sim::Adapter::ega_color;
    case 6: return sim::Adapter::mcga;
    default: return sim::Adapter::vga;
    }
}

Registers function(uint16_t ax) {
    Registers r = {};
    r.ax = ax;
    return r;
}

}  // namespace

const RecordedCall* find_call(const Snapshot& s, uint8_t kind, uint8_t number, FarPtr entry, const Registers& in) {
    for (int level = 0; level < 4; ++level) {
        for (const RecordedCall& c : s.calls) {
            if (c.kind != kind || c.number != number || c.entry.seg != entry.seg || c.entry.off != entry.off)
                continue;
            if (level < 3 ? same_function(c.in, in, level) : takes_no_function(number)) return &c;
        }
    }
    return nullptr;
}

namespace {

uint16_t word_at(uint32_t a) { return (uint16_t)(sim::read_physical(a) | sim::read_physical(a + 1) << 8); }
void put_word(uint32_t a, uint16_t v) {
    sim::write_physical(a, (uint8_t)v);
    sim::write_physical(a + 1, (uint8_t)(v >> 8));
}
// A block the file marks as the capture's, still the capturing program's in
// the memory read back; never the program's own block or its environment,
// whatever a damaged file says (the replayed program runs in them).
bool is_capture_block(const Snapshot& s, const OwnBlock& b) {
    const uint16_t psp = s.info.current_psp;
    const uint32_t at = (uint32_t)b.mcb * 16u;
    const uint16_t seg = (uint16_t)(b.mcb + 1);
    const uint16_t env = word_at((uint32_t)psp * 16u + offsetof(PspHeader, environment_segment));
    return (b.flags & OWN_BLOCK_CAPTURE) && is_mcb_signature(sim::read_physical(at)) &&
           word_at(at + 1) == psp && seg != psp && seg != env;
}

// The capture's blocks freed, then every free block that is or follows one
// of them joined with the free blocks after it.
void free_capture_blocks(const Snapshot& s, uint16_t first_mcb) {
    std::set<uint16_t> freed;
    for (const OwnBlock& b : s.own_blocks)
        if (is_capture_block(s, b)) {
            put_word((uint32_t)b.mcb * 16u + 1, OWNER_FREE);
            freed.insert(b.mcb);
        }
    if (freed.empty()) return;
    uint16_t mcb = first_mcb;
    for (int step = 0; step < 4096; ++step) {
        const uint32_t at = (uint32_t)mcb * 16u;
        const uint8_t sig = sim::read_physical(at);
        if (sig != MCB_MIDDLE) return;
        const uint32_t next = (uint32_t)mcb + 1u + word_at(at + 3);
        if (next >= 0xA000u) return;
        const uint32_t next_at = next * 16u;
        const bool joins = word_at(at + 1) == OWNER_FREE && word_at(next_at + 1) == OWNER_FREE &&
                           is_mcb_signature(sim::read_physical(next_at)) &&
                           (freed.count(mcb) || freed.count((uint16_t)next));
        if (!joins) {
            mcb = (uint16_t)next;
            continue;
        }
        put_word(at + 3, (uint16_t)(word_at(at + 3) + word_at(next_at + 3) + 1));
        sim::write_physical(at, sim::read_physical(next_at));
        freed.insert(mcb);
    }
}

}  // namespace

CaptureBlocks capture_blocks(const Snapshot& s) {
    CaptureBlocks c;
    for (const OwnBlock& b : s.own_blocks) {
        if (!(b.flags & OWN_BLOCK_CAPTURE)) continue;
        McbHeader h;
        std::memcpy(&h, b.header, sizeof h);
        ++c.count;
        c.bytes += (h.size + 1u) * 16u;
    }
    return c;
}

void start_machine(const Snapshot& s) {
    auto m = std::make_shared<Machine>();
    m->snap = s;
    sim::Hardware hw;
    hw.adapter = sim_adapter(s.info.adapter);
    hw.model = s.memory[0xFFFFE];
    hw.extended_kb = s.info.extended_kb;
    sim::reset(hw);
    for (uint32_t i = 0; i < RECORD_MEMORY_END; ++i) sim::write_physical(i, s.memory[i]);
    sim::set_a20(true);
    // The files the capture kept for the upper memory plan, as the
    // machine's own.
    for (const auto& f : s.files) sim::add_machine_file(f.first, f.second);
    sim::Dos& d = sim::dos();
    d.major = s.info.dos_major;
    d.minor = s.info.dos_minor;
    d.current_psp = s.info.current_psp;
    if (const RecordedCall* c = find_call(s, RECORD_INT, 0x21, far_ptr(0, 0), function(0x5200))) {
        d.list_of_lists = far_ptr(c->out.es, c->out.bx);
        free_capture_blocks(s, word_at(linear(c->out.es, (uint16_t)(c->out.bx - 2))));
    }
    if (const RecordedCall* c = find_call(s, RECORD_INT, 0x67, far_ptr(0, 0), function(0x4100)))
        if (hi(c->out.ax) == 0) m->ems_frame = c->out.bx;
    sim::set_date(s.info.year, s.info.month, s.info.day);
    sim::set_time(s.info.hour, s.info.minute, s.info.second, s.info.hundredths);
    machine = m;
    sim::Front& f = sim::front();
    f.interrupt = on_interrupt;
    f.far_call = on_far_call;
    f.port_in = on_port_in;
    f.port_out = on_port_out;
    // The processor as it answered; a 386 without CPUID when the file
    // does not say.
    f.memory_held = [](uint32_t a) {
        const Snapshot& s = machine->snap;
        return extended_held(s, a) || (a < RECORD_MEMORY_END && s.known[a]);
    };
    f.cpu_family = [] {
        const RecordedCall* c = find_call(machine->snap, RECORD_CPU_FAMILY, 0, far_ptr(0, 0), Registers{});
        return c ? (uint8_t)c->out.ax : (uint8_t)3;
    };
    f.cpuid = [](uint32_t leaf, CpuidResult& out) {
        const RecordedCall* c = find_call(machine->snap, RECORD_CPUID, 0, far_ptr(0, 0), cpuid_registers(leaf));
        if (!c || carry(c->out) || c->in.ax != (uint16_t)leaf || c->in.bx != (uint16_t)(leaf >> 16)) return false;
        out = cpuid_result(c->out);
        return true;
    };
}

}  // namespace snapshot
