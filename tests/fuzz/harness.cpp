#include "harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "frame/program.h"
#include "program_state.h"
#include "sim/builder.h"
#include "sim/machines/machines.h"
#include "sim/sim.h"

#ifndef QUARN_SOURCE_DIR
#error "QUARN_SOURCE_DIR names the repository (for help/QUARN.HLP)"
#endif

namespace fs = std::filesystem;

namespace fuzz {

namespace {

// ---------------------------------------------------------------------------
// The input form
//
//   byte 0      machine (modulo the number of demo machines)
//   byte 1      bit 0 keys through the BIOS keyboard, bit 1 no help file,
//               bit 2 disk full, bit 3 list file cannot be created,
//               bits 4-5 printer: ready, I/O error, out of paper, busy,
//               bit 6 the sections' code cannot be loaded, bit 7 the viewers'
//   byte 2      length of the command line (modulo 24), then its bytes,
//               each one character of SWITCH_CHARS
//   next byte   number of keys, then the keys, each one entry of KEYS
//   the rest    damage operations of 7 bytes: kind, landmark, delta (word),
//               three values (see apply_damage)

const char SWITCH_CHARS[] = "/ 0123456789ABCDEFUVDNXC?-.RSTIMPOLZ";
const size_t SWITCH_COUNT = sizeof SWITCH_CHARS - 1;

std::string ext_key(uint8_t scan) { return std::string(1, '\0') + (char)scan; }

const std::vector<std::string>& key_table() {
    static const std::vector<std::string> t = [] {
        std::vector<std::string> k = {
            "\r", "\x1b", ext_key(72), ext_key(80), ext_key(73), ext_key(81), ext_key(71),
            ext_key(79), ext_key(75), ext_key(77), ext_key(83), ext_key(59), ext_key(60),
            ext_key(61), "\b", " ",
        };
        for (const char* s = "0123456789ABCDEF"; *s; ++s) k.push_back(std::string(1, *s));
        for (const char* s = "rteidsvncmaopfxqgz-_yYNXEC"; *s; ++s) k.push_back(std::string(1, *s));
        return k;
    }();
    return t;
}

const uint8_t PRINTER_STATUS[4] = {0x90, 0x18, 0x30, 0x10};

// ---------------------------------------------------------------------------
// Machines, built once each

struct Landmark {
    uint32_t address;   // linear
};

struct BuiltMachine {
    const sim::Checkpoint* checkpoint = nullptr;
    std::vector<uint32_t> landmarks;   // linear addresses of DOS structures
    std::vector<uint16_t> mcbs;        // MCB segments of the chain(s)
    std::vector<uint16_t> psps;
    uint16_t psp = 0;                  // the program's PSP
    uint32_t psp_block_end = 0;        // linear end of the program's own block
    bool ems = false;
    uint32_t ems_frame = 0;
};

std::string folder;   // stands for C:\ (a fresh one per process)

uint16_t word_at(uint32_t a) {
    return (uint16_t)(sim::read_linear(a) | (sim::read_linear(a + 1) << 8));
}

void add(std::vector<uint32_t>& v, uint32_t a) {
    if (a >= 0x10FFF0) return;
    for (uint32_t x : v)
        if (x == a) return;
    v.push_back(a);
}

// The structures of the machine as built, found by walking them while they
// are still sound: MCBs, PSPs and environments, the list of lists and what
// its pointers reach, the device chain, the file tables, the BIOS data area,
// the vector table, option ROMs and the EMS frame.
void find_landmarks(BuiltMachine& m) {
    std::vector<uint32_t>& l = m.landmarks;
    add(l, 0);
    add(l, 0x400);
    add(l, 0x449);
    add(l, 0x500);
    add(l, 0xC0000);
    add(l, 0xC8000);
    add(l, 0xF0000);
    add(l, 0x9FFF0);   // the last paragraph of conventional memory
    add(l, 0xB7FF0);   // below the colour text screen, where a "Video" block can sit
    FarPtr lol = sim::dos().list_of_lists;
    uint32_t lol_lin = linear(lol);
    add(l, lol_lin - 2);
    add(l, lol_lin);
    for (uint16_t off = 0; off < 0x40; off += 2) {
        FarPtr p = {word_at(lol_lin + off), word_at(lol_lin + off + 2)};
        if (p.off != 0xFFFF && p.seg != 0 && p.seg < 0xF000) add(l, linear(p));
    }
    uint16_t seg = word_at(lol_lin - 2);
    for (int i = 0; i < 300; ++i) {
        uint8_t sig = sim::read_linear((uint32_t)seg * 16);
        if (sig != 'M' && sig != 'Z') break;
        m.mcbs.push_back(seg);
        add(l, (uint32_t)seg * 16);
        uint16_t owner = word_at((uint32_t)seg * 16 + 1);
        uint16_t size = word_at((uint32_t)seg * 16 + 3);
        if (owner == (uint16_t)(seg + 1)) {
            m.psps.push_back(owner);
            add(l, (uint32_t)owner * 16);
            uint16_t env = word_at((uint32_t)owner * 16 + 0x2C);
            if (env) add(l, (uint32_t)env * 16);
        }
        uint32_t next = (uint32_t)seg + size + 1;
        if (next > 0xFFFF) break;
        // A 'Z' below the adapter segment may link on into upper memory.
        if (sig == 'Z' && next >= 0xA000) break;
        if (sig == 'Z' && sim::read_linear(next * 16) != 'M' && sim::read_linear(next * 16) != 'Z') break;
        seg = (uint16_t)next;
    }
    // Device chain from NUL, wherever this DOS keeps it.
    uint16_t nul_off = sim::dos().major < 3 ? 0x17 : (sim::dos().major == 3 && sim::dos().minor == 0 ? 0x28 : 0x22);
    FarPtr d = {(uint16_t)(lol.off + nul_off), lol.seg};
    for (int i = 0; i < 64; ++i) {
        add(l, linear(d));
        FarPtr next = {word_at(linear(d)), word_at(linear(d) + 2)};
        if (next.off == 0xFFFF) break;
        d = next;
    }
    // File table blocks (SFT at 04h, FCBs at 1Ah from DOS 3.1 on).
    for (uint16_t at : {(uint16_t)4, (uint16_t)0x1A}) {
        if (at == 0x1A && sim::dos().major < 3) break;
        FarPtr b = {word_at(lol_lin + at), word_at(lol_lin + at + 2)};
        for (int i = 0; i < 16 && b.off != 0xFFFF; ++i) {
            add(l, linear(b));
            b = FarPtr{word_at(linear(b)), word_at(linear(b) + 2)};
        }
    }
    m.psp = sim::dos().current_psp;
    uint16_t own = word_at((uint32_t)(m.psp - 1) * 16 + 3);
    m.psp_block_end = ((uint32_t)m.psp + own) * 16;
    m.ems = sim::ems_enabled();
    if (m.ems) {
        Registers r = {};
        r.ax = 0x4100;
        call_interrupt(0x67, r);
        m.ems_frame = (uint32_t)r.bx * 16;
        add(l, m.ems_frame);
    }
}

std::string help_file_text() {
    std::ifstream in(std::string(QUARN_SOURCE_DIR) + "/help/QUARN.HLP", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

BuiltMachine& built(size_t index) {
    static std::vector<BuiltMachine> all(machines::all_machines().size());
    BuiltMachine& m = all[index];
    if (!m.checkpoint) {
        machines::all_machines()[index].build();
        sim::set_current_folder(folder);
        sim::hooks().idle = nullptr;
        sim::use_real_clock(false);
        find_landmarks(m);
        m.checkpoint = sim::save_checkpoint();
    }
    return m;
}

// ---------------------------------------------------------------------------
// What the program may write

struct Range {
    uint32_t from, to;   // linear, to excluded
};

struct Watch {
    const BuiltMachine* machine = nullptr;
    std::vector<Range> program_blocks;
    bool on = false;
    bool program_only = false;   // a snapshot machine: services write where the file says
};
Watch watch;

bool in_ranges(uint32_t a) {
    for (const Range& r : watch.program_blocks)
        if (a >= r.from && a < r.to) return true;
    return false;
}

bool allowed(uint32_t a, sim::Writer who) {
    if (who == sim::Writer::dos_memory) return true;
    if (a >= 0xA0000 && a < 0xC0000) return true;   // video memory
    if (a >= (uint32_t)watch.machine->psp * 16 && a < watch.machine->psp_block_end) return true;
    if (in_ranges(a)) return true;
    if (who == sim::Writer::program) {
        // The owner word of a memory control block: Del on an environment
        // line releases the environment.
        uint32_t para = a & ~15u;
        uint8_t sig = sim::read_linear(para);
        return (a - para == 1 || a - para == 2) && (sig == 'M' || sig == 'Z');
    }
    if (a >= 0x400 && a < 0x500) return true;       // the BIOS keeps its data
    if (watch.machine->ems && a >= watch.machine->ems_frame && a < watch.machine->ems_frame + 0x10000)
        return true;
    return false;
}

void on_write(uint32_t from, uint32_t n, sim::Writer who) {
    if (!watch.on) return;
    if (watch.program_only && who != sim::Writer::program) return;
    if (from >= 0xA0000 && from + n <= 0xC0000) return;   // video memory at once
    for (uint32_t a = from; a < from + n; ++a) {
        if (allowed(a, who)) continue;
        std::fprintf(stderr, "FORBIDDEN WRITE at %05X by %s\n", a,
                     who == sim::Writer::program ? "the program" : "a service for the program");
        std::abort();
    }
}

// Keeps the blocks DOS hands the program (AH=48h, 4Ah) as places it may write.
void track_allocations(const Registers& in, const Registers& out) {
    uint8_t ah = hi(in.ax);
    if (carry(out)) return;
    if (ah == 0x48) watch.program_blocks.push_back({(uint32_t)out.ax * 16, ((uint32_t)out.ax + in.bx) * 16});
    if (ah == 0x4A) watch.program_blocks.push_back({(uint32_t)in.es * 16, ((uint32_t)in.es + in.bx) * 16});
}

// Damage can point INT 16h at another service, which then hands out
// "keys" for ever (a tick count, a cursor position): an endless input, not
// a fault of the program. After far more key reads than a script holds the
// session ends as when the keys run out.
const uint32_t MAX_KEY_READS = 5000;
uint32_t key_reads;

// Counts a call that reads a key (INT 16h AH=00h/10h) or standard input
// (INT 21h AH=3Fh, handle 0), and ends the session past the limit.
void count_key_read(uint8_t number, const Registers& r) {
    uint8_t ah = hi(r.ax);
    bool key = (number == 0x16 && (ah == 0x00 || ah == 0x10)) || (number == 0x21 && ah == 0x3F && r.bx == 0);
    if (key && ++key_reads > MAX_KEY_READS) throw sim::ProgramEnded{sim::EXIT_KEYS_EXHAUSTED};
}

void limit_key_reads() {
    key_reads = 0;
    FarPtr at = sim::get_vector(0x16);
    sim::Handler inner = sim::handler_at(at);
    if (!inner) return;   // a bare IRET: the program's own check ends it
    sim::set_handler(at, [inner](Registers& r) {
        count_key_read(0x16, r);
        inner(r);
    });
}

void wrap_int21() {
    FarPtr at = sim::get_vector(0x21);
    sim::Handler inner = sim::handler_at(at);
    sim::set_handler(at, [inner](Registers& r) {
        // Reads of standard input count as key reads too (a hostile answer
        // can say a byte came when none did).
        count_key_read(0x21, r);
        Registers in = r;
        if (inner) inner(r);
        track_allocations(in, r);
    });
}

// ---------------------------------------------------------------------------
// Damage

struct Op {
    uint8_t kind, mark;
    uint16_t delta;
    uint8_t v0, v1, v2;
};

const uint8_t HOSTILE_VECTORS[] = {0x21, 0x2F, 0x2D, 0x67, 0x10, 0x15, 0x16, 0x21, 0x2F, 0x67};

void poke8(uint32_t a, uint8_t v) { sim::write_linear(a & 0xFFFFF, v); }
void poke16(uint32_t a, uint16_t v) {
    poke8(a, (uint8_t)v);
    poke8(a + 1, (uint8_t)(v >> 8));
}

// A register value from one byte: the segment of a structure, a value
// near FFFFh, a status in the high byte (BIOS error codes), a small number
// (display codes, counts), or the byte twice.
uint16_t register_value(const BuiltMachine& m, uint8_t v) {
    if (v < 0x30) return (uint16_t)(m.landmarks[v % m.landmarks.size()] >> 4);
    if (v < 0x38) return (uint16_t)(0xFFF8 + (v & 7));
    if (v < 0x40) return (uint16_t)((v & 7) << 8);
    if (v < 0x50) return (uint16_t)(v & 0x0F);
    return (uint16_t)(v * 0x0101);
}

void hostile_answer(const BuiltMachine& m, const Op& op) {
    uint8_t vec = HOSTILE_VECTORS[op.v0 % sizeof HOSTILE_VECTORS];
    uint8_t ah = (uint8_t)op.delta, al = (uint8_t)(op.delta >> 8);
    bool match_al = (op.v1 & 0x80) != 0;
    uint8_t reg = op.v1 & 7;
    uint8_t mode = (op.v1 >> 3) & 3;
    // Below 30h the value is a segment at or just above the structure the
    // operation's landmark names (an EMS frame inside a block, a list of
    // lists in a program's PSP).
    uint16_t value = op.v2 < 0x30 ? (uint16_t)((m.landmarks[op.mark % m.landmarks.size()] >> 4) + op.v2)
                                  : register_value(m, op.v2);
    // A call that takes input (keys, standard input) always reaches the real
    // service, so that the input stays the script's and ends with it: a
    // keyboard that hands out keys for ever is an endless session, not a
    // fault. Its answer may still lie.
    bool input = vec == 0x16 || (vec == 0x21 && (ah == 0x3F || ah == 0x01 || ah == 0x06 || ah == 0x07 ||
                                                  ah == 0x08 || ah == 0x0A || ah == 0x0C));
    uint8_t skip_mode = input ? 0xFF : 3;
    FarPtr at = sim::get_vector(vec);
    sim::Handler inner = sim::handler_at(at);
    sim::set_handler(at, [=](Registers& r) {
        bool match = hi(r.ax) == ah && (!match_al || lo(r.ax) == al);
        if (!match || mode != skip_mode) {
            if (inner) inner(r);
            if (!match) return;
        }
        uint16_t* regs[] = {&r.ax, &r.bx, &r.cx, &r.dx, &r.si, &r.di, &r.ds, &r.es};
        *regs[reg] = value;
        if (mode == 1) r.flags |= FLAG_CARRY;
        if (mode == 2) r.flags &= (uint16_t)~FLAG_CARRY;
    });
}

void apply_op(const BuiltMachine& m, const Op& op) {
    uint32_t base = m.landmarks[op.mark % m.landmarks.size()];
    uint32_t a = (uint32_t)(base + (int16_t)op.delta);
    uint16_t w = (uint16_t)(op.v0 | (op.v1 << 8));
    switch (op.kind % 13) {
    case 0: poke8(a, op.v0); break;
    case 1: poke16(a, w); break;
    case 2: poke8(a, (uint8_t)(sim::read_linear(a & 0xFFFFF) ^ (op.v0 | 1))); break;
    case 3: poke16(a, (uint16_t)(register_value(m, op.v0) + op.v1)); break;
    case 4: {
        // A far pointer: to another structure, to itself, FFFF:FFFF, 0000:0000.
        uint32_t to = m.landmarks[op.v0 % m.landmarks.size()];
        FarPtr p = {(uint16_t)(to & 15), (uint16_t)(to >> 4)};
        if (op.v1 & 1) p = {0xFFFF, 0xFFFF};
        if (op.v1 & 2) p = {0, 0};
        if (op.v1 & 4) p = {(uint16_t)(a & 15), (uint16_t)(a >> 4)};
        poke16(a, p.off);
        poke16(a + 2, p.seg);
        break;
    }
    case 5:
        // A run of one byte: an environment without its end, a name of blanks.
        for (uint16_t i = 0; i < (uint16_t)(op.v0 + 1) * 4; ++i) poke8(a + i, op.v1);
        break;
    case 6: {
        uint8_t n = (uint8_t)op.delta;
        uint32_t to = m.landmarks[op.v0 % m.landmarks.size()];
        FarPtr p = {(uint16_t)((to & 15) + op.v1), (uint16_t)(to >> 4)};
        if (op.v2 & 1) p = {(uint16_t)(op.v1 * 0x0101), (uint16_t)(op.v2 * 0x0101)};
        sim::set_vector(n, p);
        break;
    }
    case 7: hostile_answer(m, op); break;
    case 8: {
        if (m.mcbs.empty()) break;
        uint32_t mcb = (uint32_t)m.mcbs[op.v0 % m.mcbs.size()] * 16;
        uint16_t v = (uint16_t)(op.v1 | (op.v2 << 8));
        switch (op.delta % 4) {
        case 0: poke8(mcb, op.v1); break;
        case 1: poke16(mcb + 1, v); break;
        case 2: poke16(mcb + 3, v); break;
        default: poke16(mcb + 3, (uint16_t)(word_at(mcb + 3) + (int8_t)op.v1)); break;
        }
        break;
    }
    case 9: {
        if (m.psps.empty()) break;
        uint32_t psp = (uint32_t)m.psps[op.v0 % m.psps.size()] * 16;
        poke16(psp + (op.delta & 0xFF), (uint16_t)(op.v1 | (op.v2 << 8)));
        break;
    }
    case 10:
        // The BIOS data area's video fields: mode, columns, page size, rows.
        poke8(0x449, op.v0);
        poke16(0x44A, (uint16_t)(op.v1 | (op.v2 << 8)));
        if (op.delta & 1) poke16(0x44C, (uint16_t)(op.delta));
        if (op.delta & 2) poke8(0x484, (uint8_t)(op.delta >> 8));
        break;
    case 11:
        sim::set_cmos((uint8_t)(op.delta & 0x7F), op.v0);
        break;
    case 12: {
        // A memory control block where none was: a "Video" block, a chain
        // running on into the adapter segment. The low byte of the delta
        // counts paragraphs from the landmark; v1 v2 are the size.
        uint32_t at = ((base >> 4) + (int8_t)(op.delta & 0xFF)) * 16;
        poke8(at, (op.v0 & 1) ? 'Z' : 'M');
        poke16(at + 1, (op.v0 & 2) ? 8 : (uint16_t)(at >> 4) + 1);
        poke16(at + 3, (uint16_t)(op.v1 << 8 | op.v2));
        const char* name = (op.v0 & 4) ? "Video\0\0\0" : "SC\0\0\0\0\0\0";
        for (int i = 0; i < 8; ++i) poke8(at + 8 + i, (uint8_t)name[i]);
        break;
    }
    }
}

void clear_folder() {
    std::error_code ec;
    fs::create_directories(folder + "/HELP", ec);
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (it->path().filename() == "HELP") continue;
        fs::remove_all(it->path(), ec);
    }
}

void write_help(const CaseSettings& c) {
    static std::string repository_text = help_file_text();
    static std::string last = "\x01";   // what the file holds now
    std::string path = folder + "/HELP/QUARN.HLP";
    const std::string& want = c.help_text.empty() ? repository_text : c.help_text;
    if (!c.help_file) {
        if (last != "\x01") std::remove(path.c_str());
        last = "\x01";
        return;
    }
    if (last == want) return;
    std::ofstream(path, std::ios::binary) << want;
    last = want;
}

bool known_exit(int code) {
    switch (code) {
    case EXIT_USAGE: case EXIT_DOS_VERSION: case EXIT_NORMAL: case EXIT_END_OF_INPUT:
    case EXIT_HELP_MISSING: case EXIT_LIST_FILE: case 8:
    case EXIT_SNAPSHOT_NAME: case EXIT_SNAPSHOT_WRITE:  // a /W on the fuzzed command line
    case EXIT_SWITCH:  // /R letters refused
    case sim::EXIT_KEYS_EXHAUSTED: case sim::EXIT_HALTED:
        return true;
    default:
        return false;
    }
}

// Byte 1 of the input form.
void set_flags(CaseSettings& c, uint8_t b) {
    c.console_keys = b & 1;
    c.help_file = !(b & 2);
    c.disk_full = b & 4;
    c.list_file_blocked = b & 8;
    c.printer_status = PRINTER_STATUS[(b >> 4) & 3];
    c.sections_refused = b & 0x40;
    c.viewers_refused = b & 0x80;
}

}  // namespace

CaseSettings decode_case(const uint8_t* data, size_t size, size_t& damage_from) {
    CaseSettings c;
    size_t i = 0;
    auto next = [&](uint8_t& b) {
        if (i >= size) return false;
        b = data[i++];
        return true;
    };
    uint8_t b = 0;
    if (next(b)) c.machine = b % machines::all_machines().size();
    if (next(b)) set_flags(c, b);
    uint8_t n = 0;
    if (next(n)) {
        n %= 24;
        for (uint8_t k = 0; k < n && next(b); ++k) c.command_line += SWITCH_CHARS[b % SWITCH_COUNT];
    }
    const std::vector<std::string>& keys = key_table();
    if (next(n)) {
        for (uint16_t k = 0; k < n && next(b); ++k) c.keys += keys[b % keys.size()];
    }
    damage_from = i;
    return c;
}

std::string encode_case(const CaseSettings& c) {
    std::string out;
    out += (char)c.machine;
    uint8_t printer = 0;
    for (uint8_t p = 0; p < 4; ++p)
        if (PRINTER_STATUS[p] == c.printer_status) printer = p;
    out += (char)((c.console_keys ? 1 : 0) | (c.help_file ? 0 : 2) | (c.disk_full ? 4 : 0) |
                  (c.list_file_blocked ? 8 : 0) | (printer << 4) | (c.sections_refused ? 0x40 : 0) |
                  (c.viewers_refused ? 0x80 : 0));
    out += (char)c.command_line.size();
    for (char ch : c.command_line) out += (char)(std::strchr(SWITCH_CHARS, ch) - SWITCH_CHARS);
    const std::vector<std::string>& keys = key_table();
    std::string coded;
    for (size_t p = 0; p < c.keys.size() && coded.size() < 255;) {
        size_t len = c.keys[p] == '\0' ? 2 : 1;
        std::string key = c.keys.substr(p, len);
        for (size_t k = 0; k < keys.size(); ++k)
            if (keys[k] == key) coded += (char)k;
        p += len;
    }
    out += (char)coded.size();
    out += coded;
    return out;
}

namespace {

uint64_t hash_bytes(uint64_t h, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// What a run leaves: the exit code, memory, standard output and printer.
uint64_t outcome(int code) {
    uint64_t h = 14695981039346656037ull;
    h = hash_bytes(h, (const uint8_t*)&code, sizeof code);
    const sim::Bytes& m = sim::memory_image();
    h = hash_bytes(h, m.data(), m.size());
    const std::string& out = sim::standard_output();
    h = hash_bytes(h, (const uint8_t*)out.data(), out.size());
    const std::string& prn = sim::printer_bytes();
    return hash_bytes(h, (const uint8_t*)prn.data(), prn.size());
}

int run_once(const CaseSettings& c, const uint8_t* damage, size_t damage_size);

// Every channel the report leaves the program by is text: standard output
// (QUARN /R > MEM.TXT), the printer and the files written in C:\ (list
// files) hold no control character but CR, LF and the form feed of a new
// page, whatever the machine's memory held.
void check_text(const std::string& channel, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char ch = (unsigned char)bytes[i];
        if ((ch < 0x20 && ch != '\r' && ch != '\n' && ch != '\f') || ch == 0x7F) {
            std::fprintf(stderr, "CONTROL CHARACTER %02Xh AT BYTE %zu OF %s\n", ch, i, channel.c_str());
            std::abort();
        }
    }
}

void check_output_channels() {
    check_text("STANDARD OUTPUT", sim::standard_output());
    check_text("THE PRINTER OUTPUT", sim::printer_bytes());
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name.size() < 4 || name.substr(name.size() - 4) != ".LST") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        check_text("THE LIST FILE " + name, bytes.str());
    }
}

}  // namespace

// QUARN_FUZZ_CHECK_REPEAT=1: every case runs twice, with a run on another
// machine between, and must leave the same outcome both times; this checks
// that the program's state and the machine are put back completely.
void run_case(const CaseSettings& c, const uint8_t* damage, size_t damage_size) {
    static bool repeat = std::getenv("QUARN_FUZZ_CHECK_REPEAT") != nullptr;
    int code = run_once(c, damage, damage_size);
    if (!repeat) return;
    uint64_t first = outcome(code);
    CaseSettings other;
    other.machine = (c.machine + 1) % machines::all_machines().size();
    other.keys = "ao";
    run_once(other, nullptr, 0);
    uint64_t second = outcome(run_once(c, damage, damage_size));
    if (first != second) {
        std::fprintf(stderr, "A SECOND RUN OF THE CASE ENDED OTHERWISE\n");
        std::abort();
    }
}

namespace {

int run_once(const CaseSettings& c, const uint8_t* damage, size_t damage_size) {
    BuiltMachine& m = built(c.machine);
    sim::restore_checkpoint(m.checkpoint);
    restore_program_state();
    clear_folder();
    write_help(c);
    std::error_code ec;
    if (c.list_file_blocked) fs::create_directory(folder + "/QUARN.LST", ec);

    sim::set_command_tail(m.psp, c.command_line.empty() ? "" : " " + c.command_line);
    sim::set_printer_status(c.printer_status);
    if (c.disk_full) sim::set_disk_full(true);
    if (c.sections_refused) sim::refuse_code(CODE_SECTIONS, CODE_NO_FILE);
    if (c.viewers_refused) sim::refuse_code(CODE_VIEWERS, CODE_NO_MEMORY);
    for (size_t i = 0; i + 7 <= damage_size && i < 7 * 64; i += 7) {
        Op op = {damage[i], damage[i + 1], (uint16_t)(damage[i + 2] | (damage[i + 3] << 8)),
                 damage[i + 4], damage[i + 5], damage[i + 6]};
        // QUARN_FUZZ_SHOW=1 names the damage of a case being replayed.
        static bool show = std::getenv("QUARN_FUZZ_SHOW") != nullptr;
        if (show)
            std::fprintf(stderr, "damage: kind %u landmark %u delta %04X values %02X %02X %02X\n", op.kind % 13,
                         op.mark, op.delta, op.v0, op.v1, op.v2);
        apply_op(m, op);
    }
    wrap_int21();
    limit_key_reads();
    if (c.console_keys) {
        sim::set_key_mode(sim::KeyMode::console);
        sim::type(c.keys);
    } else {
        sim::redirect_keys(c.keys);
    }
    watch.machine = &m;
    watch.program_blocks.clear();
    watch.on = true;
    sim::set_write_watch(on_write);
    int code = sim::run(program_main);
    watch.on = false;
    sim::set_write_watch(nullptr);
    if (!known_exit(code)) {
        std::fprintf(stderr, "UNKNOWN EXIT CODE %d\n", code);
        std::abort();
    }
    check_output_channels();
    return code;
}

// A snapshot machine answers every interrupt through the front (live
// calls reach the simulated PC's own services from there), so the key
// count and the blocks DOS hands out are kept at the front.
void watch_front() {
    sim::Front& f = sim::front();
    auto inner = f.interrupt;
    if (!inner) return;
    f.interrupt = [inner](uint8_t number, Registers& r) {
        count_key_read(number, r);
        Registers in = r;
        bool done = inner(number, r);
        if (number == 0x21) track_allocations(in, r);
        return done;
    };
}

std::vector<std::string> snapshot_scripts() {
    const std::string R = "\r", ESC = "\x1b", PGDN = ext_key(81), END = ext_key(79), F3 = ext_key(61), SP = " ";
    std::string pages;
    for (int i = 0; i < 8; ++i) pages += PGDN;
    // Command line, then a tab, then the keys.
    return {
        "/R\t",
        "\tao" + pages + END + ESC + "x",
        "/V\tro" + F3 + SP + SP + SP + SP + ESC + "x",
        "\tmoC0000\r0000\r0100\ry" + PGDN + ESC + ESC + R + "x",
        "\tmoX10y" + PGDN + ESC + ESC + R + "x",
        "\tro" + END + ESC + "moE" + R + R + PGDN + ESC + ESC + R + "x",
    };
}

}  // namespace

size_t snapshot_script_count() { return snapshot_scripts().size(); }

void run_snapshot_script(size_t index) {
    static const std::vector<std::string> all = snapshot_scripts();
    const std::string& script = all[index % all.size()];
    size_t tab = script.find('\t');
    run_on_started_machine(script.substr(0, tab), script.substr(tab + 1));
}

void run_on_started_machine(const std::string& command_line, const std::string& keys) {
    static BuiltMachine here;
    restore_program_state();
    clear_folder();
    write_help(CaseSettings{});
    sim::set_current_folder(folder);
    sim::hooks().idle = nullptr;
    sim::use_real_clock(false);
    here = BuiltMachine{};
    here.psp = sim::dos().current_psp;
    uint16_t own = word_at(((uint32_t)(uint16_t)(here.psp - 1)) * 16 + 3);
    here.psp_block_end = ((uint32_t)here.psp + own) * 16;
    // The simulated PC keeps the program's transfer buffer (512 bytes) right
    // after its PSP, whatever the file says of the block there.
    uint32_t transfer_end = (uint32_t)here.psp * 16 + 0x100 + 512;
    if (here.psp_block_end < transfer_end) here.psp_block_end = transfer_end;
    sim::set_command_tail(here.psp, command_line.empty() ? "" : " " + command_line);
    key_reads = 0;
    watch_front();
    sim::redirect_keys(keys);
    watch.machine = &here;
    watch.program_blocks.clear();
    watch.program_only = true;
    watch.on = true;
    sim::set_write_watch(on_write);
    int code = sim::run(program_main);
    watch.on = false;
    watch.program_only = false;
    sim::set_write_watch(nullptr);
    if (!known_exit(code)) {
        std::fprintf(stderr, "UNKNOWN EXIT CODE %d ON A SNAPSHOT MACHINE\n", code);
        std::abort();
    }
    check_output_channels();
}

void write_seeds(const std::string& out) {
    fs::create_directories(out);
    const std::string R = "\r", ESC = "\x1b", UP = ext_key(72), DOWN = ext_key(80),
                      PGDN = ext_key(81), HOME = ext_key(71), END = ext_key(79), DEL = ext_key(83),
                      F1 = ext_key(59), F2 = ext_key(60), F3 = ext_key(61), SP = " ";
    struct Script {
        const char* name;
        std::string command_line;
        std::string keys;
        uint8_t flags;
    };
    std::string pages;
    for (int i = 0; i < 8; ++i) pages += PGDN;
    const std::vector<Script> scripts = {
        {"all", "", "ao" + pages + END + HOME + ESC + "x", 0},
        {"ram", "/D", "ro" + R + DOWN + DOWN + DEL + DOWN + DEL + ESC + PGDN + END + ESC + "x", 0},
        {"viewers", "/50", "ro" + F1 + PGDN + END + ESC + F2 + SP + F3 + SP + SP + SP + SP + ESC + "x", 0},
        {"resident", "/43 /A", "to" + END + ESC + "ido" + ESC + "x", 0},
        {"interrupts", "/N /X", "io" + pages + ESC + "do" + pages + ESC + "x", 1},
        {"dump", "", "m" + PGDN + R + "0" + R + "1000" + R + R + ESC + ESC + "x", 0},
        {"select", "", "ro" + R + DOWN + DOWN + DOWN + R + R + PGDN + ESC + ESC + ESC + "x", 0},
        {"file", "/C2", "af" + R + "label" + R + ESC + "x", 8},
        {"printer", "/U", "rp" + R + "A" + ESC + "x", 0x10},
        {"full disk", "/UA000-0100", "rf" + R + R + ESC + "x", 4},
        {"no help", "/V", "ro" + F1 + ESC + "x", 2},
        {"code refused", "", "amo" + F3 + SP + ESC + R + ESC + "x", 0xC0},
        {"usage", "/?", "", 0},
    };
    // Damage aimed at what chance reaches seldom, on the default machine.
    struct Aimed {
        const char* name;
        std::string command_line;
        std::string keys;
        std::vector<std::vector<uint32_t>> ops;   // kind, landmark address, delta, v0, v1, v2
    };
    const std::string EXT_KEYS = "moX10y" + PGDN + ESC + ESC + R + "x";
    const uint32_t LAST_MCB = 0xFFFFFFFF;         // stands for the last MCB below A000h
    const uint32_t FIRST_SFT = 0xFFFFFFFE;        // and for the first file table block
    const std::vector<Aimed> aimed = {
        {"extended", "", EXT_KEYS, {}},
        {"block move error", "", EXT_KEYS, {{7, 0, 0x87, 5, 0x08, 0x39}}},
        {"block move status 86h", "", EXT_KEYS, {{7, 0, 0x87, 5, 0x08, 0x86}}},
        {"above 1 MB", "", "moCFFFF\r0010\r0100\ry" + PGDN + ESC + ESC + R + "x", {}},
        {"across 64 KB, characters", "", "moC0FFF\rFFF0\r0100\rN" + PGDN + ESC + ESC + R + "x", {}},
        {"EMS frame in the last block", "", "ro" + END + ESC + "moE" + R + R + ESC + ESC + R + "x",
         {{7, LAST_MCB, 0x41, 3, 0x01, 0x01}}},
        {"Video block", "", "ro" + END + ESC + "x",
         {{12, 0x9FFF0, 0, 2, 0x17, 0xFF}, {12, 0xB7FF0, 0, 6, 0x08, 0x00}}},
        {"MDA display code", "", "ro" + F2 + SP + ESC + "x", {{7, 0, 0x1A, 4, 0x01, 0x41}}},
        {"MCGA display code", "/50", "ro" + F2 + SP + ESC + "x", {{7, 0, 0x1A, 4, 0x01, 0x4A}}},
        {"help file cannot be opened", "", "ro" + F1 + ESC + "x", {{7, 0, 0x3D, 0, 0x08, 0x42}}},
        {"report to standard output", "/R", "", {}},
        {"some sections to standard output", "/RSTI", "", {}},
        {"lying BIOS data area", "", "ro" + F2 + SP + ESC + "x", {{10, 0, 0, 0xFF, 0xFF, 0xFF}}},
        {"file table in a loop", "", "ro" + F3 + SP + SP + ESC + "x", {{4, FIRST_SFT, 0, 0, 4, 0}, {1, FIRST_SFT, 4, 0xFF, 0xFF, 0}}},
    };
    BuiltMachine& def = built(0);
    auto landmark_index = [&](uint32_t address) {
        if (address == LAST_MCB) {
            uint16_t last = 0;
            for (uint16_t seg : def.mcbs)
                if (seg < 0xA000) last = seg;
            address = (uint32_t)last * 16;
        }
        if (address == FIRST_SFT) {
            uint32_t lol = linear(sim::dos().list_of_lists);
            address = (uint32_t)word_at(lol + 6) * 16 + word_at(lol + 4);
        }
        for (size_t i = 0; i < def.landmarks.size(); ++i)
            if (def.landmarks[i] == address) return (uint8_t)i;
        return (uint8_t)0;
    };
    for (size_t a = 0; a < aimed.size(); ++a) {
        CaseSettings c;
        c.command_line = aimed[a].command_line;
        c.keys = aimed[a].keys;
        std::string bytes = encode_case(c);
        for (const std::vector<uint32_t>& op : aimed[a].ops) {
            bytes += (char)op[0];
            bytes += (char)landmark_index(op[1]);
            bytes += (char)(op[2] & 0xFF);
            bytes += (char)(op[2] >> 8);
            bytes += (char)op[3];
            bytes += (char)op[4];
            bytes += (char)op[5];
        }
        std::ofstream(out + "/aimed-" + std::to_string(a), std::ios::binary) << bytes;
    }
    size_t n = machines::all_machines().size();
    for (size_t mi = 0; mi < n; ++mi) {
        for (size_t s = 0; s < scripts.size(); ++s) {
            CaseSettings c;
            c.machine = mi;
            // /V last (a first parameter such as /50 stays first): the
            // FreeDOS-like kernel answers 7.10 and needs it to get past the
            // version gate; the other machines pass over it.
            c.command_line = scripts[s].command_line + (scripts[s].command_line.empty() ? "/V" : " /V");
            c.keys = scripts[s].keys;
            set_flags(c, scripts[s].flags);
            std::string name = out + "/" + machines::all_machines()[mi].name + "-" + std::to_string(s);
            std::ofstream(name, std::ios::binary) << encode_case(c);
        }
    }
    // The program's own capture of every demo machine, with a little
    // extended memory and one EMS page, for fuzz_snapshot.
    fs::create_directories(out + "/snapshots");
    for (size_t mi = 0; mi < n; ++mi) {
        CaseSettings c;
        c.machine = mi;
        c.command_line = "/V /W:4:1";
        if (run_once(c, nullptr, 0) != 0) continue;
        std::error_code ec;
        fs::copy_file(folder + "/QUARN.SNP", out + "/snapshots/" + machines::all_machines()[mi].name,
                      fs::copy_options::overwrite_existing, ec);
    }
}

void initialize() {
    // Under TMPDIR when it is set: tools/fuzz gives every run its own, so
    // that one run's clean-up never reaches another's folders.
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/quarn-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    folder = tmpl;
    fs::create_directories(folder + "/HELP");
    // The folder goes when the process ends normally; a crashed one leaves
    // it (tools/fuzz removes them).
    static struct Cleanup {
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(folder, ec);
        }
    } cleanup;
    restore_program_state();   // takes the fresh copy
    const char* seeds = std::getenv("QUARN_FUZZ_WRITE_SEEDS");
    if (seeds) {
        write_seeds(seeds);
        std::exit(0);
    }
}

}  // namespace fuzz
