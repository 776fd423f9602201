// What the plan starts from: the programs and drivers resident in
// conventional memory, read from the MCB chain and the DOS system block's
// sub-blocks, and the upper memory regions with their free blocks, read
// from the upper chain the memory walk found. Every link is checked: a
// chain that leads nowhere ends the read there.
#include <new>

#include "dosaccess/layout/device_header.h"
#include "dosaccess/layout/mcb.h"
#include "dosaccess/layout/psp.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/snapshot.h"
#include "memmap/walk_state.h"
#include "plan/plan_state.h"

namespace {

// The plan's records are made afresh by each plan (report_upper_plan); the
// storage has no constructor to run at start, which an overlay's code
// cannot have.
union PlanStorage {
    PlanState state;
    constexpr PlanStorage() {}
};
PlanStorage plan_storage;

}  // namespace

PlanState& plan = plan_storage.state;
void (*plan_file_read)(const char* path, uint16_t n, bool whole) = nullptr;

void plan_reset() { new (&plan_storage.state) PlanState(); }

namespace {

const uint16_t WALK_LIMIT = 4096;   // blocks of a chain the plan follows at most

bool name_char(uint8_t b) { return b > ' ' && b < 0x7F && b != '.' && b != '\\'; }

// Up to 8 name characters at seg:off, ended by a byte that is not one.
Text8 name_at(uint16_t seg, uint16_t off) {
    Text8 n;
    for (uint16_t i = 0; i < 8; ++i) {
        uint8_t b = peek_byte(seg, (uint16_t)(off + i));
        if (!name_char(b)) break;
        n.append(upper_char((char)b));
    }
    return n;
}

// The file name (without extension) of the program path behind an
// environment's strings; empty when the environment holds none.
Text8 environment_program(uint16_t env, uint16_t paras) {
    uint32_t limit = (uint32_t)paras * 16u;
    if (limit > 0x7FF0u) limit = 0x7FF0u;
    uint16_t i = 0;
    while (i + 1u < limit && !(peek_byte(env, i) == 0 && peek_byte(env, (uint16_t)(i + 1)) == 0)) ++i;
    if (i + 4u >= limit) return Text8();
    uint16_t at = (uint16_t)(i + 4);   // past the two zeros and the count word
    uint16_t start = at;
    for (uint16_t k = at; k < limit && peek_byte(env, k) != 0; ++k)
        if (peek_byte(env, k) == '\\' || peek_byte(env, k) == ':') start = (uint16_t)(k + 1);
    return name_at(env, start);
}

bool is_sub_block_type(uint8_t t) {
    const char types[] = "DEITFXCBLS";
    for (uint16_t i = 0; types[i] != 0; ++i)
        if (t == (uint8_t)types[i]) return true;
    return false;
}

// A driver that provides the extended or upper memory the plan uses.
bool is_manager(uint16_t data_seg, const Text8& name) {
    Text8 dev = name_at(data_seg, offsetof(DeviceHeader, name));
    return dev.equals("XMSXXXX0") || dev.equals("EMMXXXX0") || dev.equals("EMMQXXX0") ||
           name.starts_with("HIMEM") || name.starts_with("EMM386") || name.starts_with("JEMM") ||
           name.starts_with("QEMM") || name.starts_with("UMBPCI");
}

Candidate* add_candidate(CandidateKind kind) {
    if (plan.candidate_count == PLAN_CANDIDATES) {
        plan.candidates_dropped = true;
        return nullptr;
    }
    Candidate& c = plan.candidates[plan.candidate_count++];
    c = Candidate();
    c.kind = kind;
    c.verdict = V_NO_LINE;
    return &c;
}

// The drivers of a DOS system block: its sub-blocks of type D.
void system_block_drivers(uint16_t m, uint16_t size) {
    uint32_t end = (uint32_t)m + 1u + size;
    uint32_t x = (uint32_t)m + 1u;
    while (x < end && x < 0xA000u) {
        SubBlockHeader h;
        peek_block((uint16_t)x, 0, &h, sizeof h);
        if (!is_sub_block_type(h.type) || h.data_segment != (uint16_t)(x + 1)) return;
        if (h.type == 'D' && h.size > 0) {
            Candidate* c = add_candidate(KIND_DRIVER);
            if (!c) return;
            c->name = name_at((uint16_t)x, offsetof(SubBlockHeader, name));
            c->block = (uint16_t)x;
            c->keep_paras = h.size;
            c->resident_paras = (uint16_t)(h.size + 1);
            if (is_manager(h.data_segment, c->name)) c->verdict = V_MANAGER;
        }
        x += 1u + h.size;
    }
}

uint16_t next_block(uint16_t s, const McbHeader& h) { return (uint16_t)(s + h.size + 1); }

}  // namespace


void gather_candidates() {
    const uint16_t top = conventional_top;
    // First the program blocks (an owner whose PSP follows its MCB) and
    // the drivers; then every other block goes to its owner.
    for (int pass = 0; pass < 2; ++pass) {
        uint16_t s = snapshot.first_mcb;
        for (uint16_t n = 0; n < WALK_LIMIT && s != 0 && s < top; ++n) {
            McbHeader h;
            peek_block(s, 0, &h, sizeof h);
            if (!is_mcb_signature(h.signature)) break;
            bool program = h.owner == (uint16_t)(s + 1);
            if (pass == 0 && h.owner == OWNER_CONFIG && snapshot.dos_major >= 4) system_block_drivers(s, h.size);
            if (pass == 0 && program && h.owner != snapshot.current_psp) {
                Candidate* c = add_candidate(KIND_PROGRAM);
                if (c) {
                    c->block = s;
                    c->keep_paras = h.size;
                    c->resident_paras = (uint16_t)(h.size + 1);
                    if (snapshot.dos_major >= 4) c->name = name_at(s, offsetof(McbHeader, name));
                    if (peek_word(h.owner, offsetof(PspHeader, parent_psp)) == h.owner) c->verdict = V_SHELL;
                }
            }
            if (pass == 1 && h.owner != 0 && !program) {
                for (uint16_t i = 0; i < plan.candidate_count; ++i) {
                    Candidate& c = plan.candidates[i];
                    if (c.kind != KIND_PROGRAM || (uint16_t)(c.block + 1) != h.owner) continue;
                    c.resident_paras = (uint16_t)(c.resident_paras + h.size + 1);
                    uint16_t env = peek_word(h.owner, offsetof(PspHeader, environment_segment));
                    if (env == (uint16_t)(s + 1) && c.env_paras == 0) {
                        c.env_paras = h.size;
                        if (c.name.empty()) c.name = environment_program(env, h.size);
                    } else if (c.verdict == V_NO_LINE) {
                        c.verdict = V_MORE_BLOCKS;
                    }
                }
            }
            if (h.signature == MCB_LAST) break;
            uint16_t next = next_block(s, h);
            if (next <= s) break;
            s = next;
        }
    }
}

// DOS itself keeps the upper chain (DOS=UMB): the conventional chain links
// to it, or DOS's "SC" block stands under the top of conventional memory.
// Upper memory a manager keeps to itself (QEMM's own) is no use to LH.
bool upper_memory_is_dos() {
    if (upper_link != 0) return true;
    uint16_t s = (uint16_t)(conventional_top - 1);
    McbHeader h;
    peek_block(s, 0, &h, sizeof h);
    return is_mcb_signature(h.signature) && h.owner == OWNER_CONFIG && h.name[0] == 'S' && h.name[1] == 'C';
}

void gather_regions() {
    plan.region_count = 0;
    plan.free_count = 0;
    plan.upper_not_dos = upper_start != 0 && !upper_memory_is_dos();
    if (upper_start == 0 || plan.upper_not_dos) return;
    uint16_t s = upper_start;
    bool in_region = false;
    bool last_free = false;
    uint16_t last_end = 0;
    for (uint16_t n = 0; n < WALK_LIMIT && s >= conventional_top; ++n) {
        McbHeader h;
        peek_block(s, 0, &h, sizeof h);
        if (!is_mcb_signature(h.signature)) break;
        bool sc = h.owner == OWNER_CONFIG && h.name[0] == 'S' && h.name[1] == 'C';
        bool umb = h.name[0] == 'U' && h.name[1] == 'M' && h.name[2] == 'B';
        bool container = snapshot.dos_major >= 4 && (sc || umb) &&
                         is_mcb_signature(peek_byte((uint16_t)(s + 1), offsetof(McbHeader, signature)));
        if (container) {
            s = (uint16_t)(s + 1);
            continue;
        }
        if (sc) {
            in_region = false;
            last_free = false;
        } else {
            if (!in_region) {
                if (plan.region_count == PLAN_REGIONS) break;
                Region& r = plan.regions[plan.region_count++];
                r = Region();
                r.start = s;
                in_region = true;
            }
            Region& r = plan.regions[plan.region_count - 1];
            r.end = (uint16_t)(s + h.size);
            if (h.owner == 0) {
                // Free blocks next to each other are one: DOS joins them
                // when it allocates.
                if (last_free && last_end == s && plan.free_count > 0) {
                    FreeBlock& f = plan.free_blocks[plan.free_count - 1];
                    f.paras = (uint16_t)(f.paras + 1 + h.size);
                    r.free_paras = (uint16_t)(r.free_paras + 1 + h.size);
                } else if (plan.free_count < PLAN_FREE_BLOCKS) {
                    plan.free_blocks[plan.free_count++] = FreeBlock{(uint8_t)plan.region_count, h.size};
                    r.free_paras = (uint16_t)(r.free_paras + h.size);
                }
                if (plan.free_blocks[plan.free_count - 1].paras > r.largest_paras)
                    r.largest_paras = plan.free_blocks[plan.free_count - 1].paras;
            }
            last_free = h.owner == 0;
        }
        last_end = next_block(s, h);
        if (h.signature == MCB_LAST) break;
        if (last_end <= s) break;
        s = last_end;
    }
}
