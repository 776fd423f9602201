/*
 * Cross-checks the memory structures of the simulated DOS machine and turns each inconsistency it
 * finds into a line of text. machine_faults() takes the sim's own faults first, then has one
 * Walker follow the chains from up to three starting points. The owner, sub-block and vector
 * checks read what those walks recorded, so they must come after the last walk: a block in one
 * chain may belong to a program in another.
 */
#include "sim/machines/machine_check.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "sim/builder.h"
#include "sim/sim.h"

namespace machines {

namespace {

std::string hex4(uint32_t v) {
    char b[12];
    std::snprintf(b, sizeof b, "%04X", (unsigned)v);
    return b;
}

struct Area {
    uint16_t mcb;
    uint16_t owner, size;
    bool container;
    bool sim_checked;   // the sim's check_machine() looked at this block
};

struct Walker {
    std::vector<std::string> faults;
    std::vector<Area> areas;     // every block seen, containers included
    std::set<uint16_t> psps;     // segments of program blocks' PSPs
    // Shared by the walks: one that meets a block already recorded stops there, so nothing is
    // listed twice.
    std::set<uint16_t> seen;
    uint16_t first_mcb = 0;

    static std::string name_of(uint16_t mcb) {
        const McbHeader h = sim::read_mcb(mcb);
        return std::string(h.name, strnlen(h.name, sizeof h.name));
    }

    static bool is_mcb(uint16_t seg) { return is_mcb_signature(sim::read_mcb(seg).signature); }

    // A block named "UMB" or beginning with "SC" with an MCB in its first
    // paragraph holds a chain of its own (DOS 4 and later).
    static bool is_container(uint16_t mcb) {
        if (sim::dos().major < 4) return false;
        std::string n = name_of(mcb);
        return (n.substr(0, 3) == "UMB" || n.substr(0, 2) == "SC") && is_mcb((uint16_t)(mcb + 1));
    }

    // Walks the chain from first. Where the sim's check walks too, it has
    // reported a broken chain already, so the walk ends silently there;
    // inside a container the chain must end exactly at the container's end.
    void walk(uint16_t first, uint32_t inside_end, const std::string& where, bool sim_checked) {
        // inside_end is the paragraph after the enclosing container, or 0 for a chain that lies in
        // none; its end is then not known beforehand, and a 'Z' block closes it.
        uint16_t seg = first;
        for (int i = 0; i < 0x1000; ++i) {
            bool report = inside_end || !sim_checked;
            if (!is_mcb(seg)) {
                if (report) faults.push_back(where + ": no MCB at " + hex4(seg));
                return;
            }
            if (!seen.insert(seg).second) return;
            const McbHeader h = sim::read_mcb(seg);
            uint8_t sig = h.signature;
            uint16_t owner = h.owner, size = h.size;
            bool container = is_container(seg);
            // Recorded before the walk enters a container, so the container stands ahead of its
            // own blocks; area_at() depends on that order.
            areas.push_back({seg, owner, size, container, sim_checked && !inside_end});
            if (owner != 0 && owner == seg + 1) psps.insert(owner);
            // Kept in 32 bits so that a block reaching past FFFFh does not wrap to low memory. A
            // block at D000h of size 0FFFh gives E000h.
            uint32_t next = (uint32_t)seg + size + 1;
            if (container) walk((uint16_t)(seg + 1), next, "container " + hex4(seg), false);
            if (inside_end) {
                if (next > inside_end) {
                    faults.push_back(where + ": block " + hex4(seg) + " runs past its end " +
                                     hex4(inside_end));
                    return;
                }
                // Landing exactly on the container's end closes the chain, whether this last block
                // is marked 'M' or 'Z'.
                if (next == inside_end) return;
                if (sig == 'Z') {
                    faults.push_back(where + ": chain ends at " + hex4(next) + ", before its end " +
                                     hex4(inside_end));
                    return;
                }
            } else if (sig == 'Z' || next > 0xFFFF) {
                return;
            }
            seg = (uint16_t)next;
        }
        if (inside_end || !sim_checked) faults.push_back(where + ": chain does not end");
    }

    // Owners and PSPs of the blocks the sim's check did not see.
    void check_owners() {
        std::set<uint16_t> unchecked_psps;
        for (const Area& a : areas) {
            if (a.sim_checked) continue;
            if (a.owner != 0 && a.owner == a.mcb + 1) unchecked_psps.insert(a.owner);
            if (a.owner == OWNER_FREE || a.owner == OWNER_CONFIG || a.owner == 6 || a.owner == 7 || a.owner == 10)
                continue;
            // psps covers all the walked chains, so a block in upper memory may belong to a
            // program in conventional memory.
            if (!psps.count(a.owner))
                faults.push_back("MCB " + hex4(a.mcb) + ": owner " + hex4(a.owner) +
                                 " is not the PSP of a program block");
        }
        for (uint16_t p : unchecked_psps) {
            const PspHeader psp = sim::get<PspHeader>(far_ptr(p, 0));
            uint16_t parent = psp.parent_psp;
            if (!psps.count(parent))
                faults.push_back("PSP " + hex4(p) + ": parent " + hex4(parent) + " is not a PSP");
            uint16_t env = psp.environment_segment;
            // The field names the block's data, so the MCB is one paragraph lower. An environment
            // that was freed while the field still names it is reported here.
            if (env != 0 && sim::read_mcb((uint16_t)(env - 1)).owner != p)
                faults.push_back("PSP " + hex4(p) + ": environment " + hex4(env) + " is not its block");
        }
    }

    void check_system_blocks() {
        static const std::string types = "DEITFXCBLS";
        for (const Area& a : areas) {
            if (a.owner != OWNER_CONFIG || a.mcb == first_mcb || name_of(a.mcb) != "SD") continue;
            uint32_t end = (uint32_t)a.mcb + 1 + a.size;
            uint32_t x = (uint32_t)a.mcb + 1;
            // Steps from header to header. A block at D000h of size 11h ends at D012h; a sub-block
            // of size 10h at D001h moves x to D001h + 1 + 10h = D012h, an exact fit.
            for (int i = 0; i < 64 && x < end; ++i) {
                const SubBlockHeader sub = sim::get<SubBlockHeader>(far_ptr((uint16_t)x, 0));
                if (types.find((char)sub.type) == std::string::npos) {
                    faults.push_back("system block " + hex4(a.mcb) + ": no sub-block at " + hex4(x));
                    break;
                }
                x += 1u + sub.size;
            }
            // An unknown type leaves x short of end, so such a block gets this fault as well as
            // the one above.
            if (x != end)
                faults.push_back("system block " + hex4(a.mcb) + ": sub-blocks end at " + hex4(x) +
                                 ", the block at " + hex4(end));
        }
    }

    // The range includes the MCB's own paragraph. The returned pointer goes into areas and holds
    // until a block is added.
    const Area* area_at(uint32_t linear_address) const {
        const Area* found = nullptr;
        for (const Area& a : areas) {
            uint32_t from = (uint32_t)a.mcb * 16, to = ((uint32_t)a.mcb + 1 + a.size) * 16;
            // The innermost block wins: containers come before their blocks.
            if (linear_address >= from && linear_address < to) found = &a;
        }
        return found;
    }

    bool in_option_rom(uint32_t linear_address) const {
        // Looks for ROM headers at 2 KB steps. A length byte of 4Eh means 4Eh * 512 = 9C00h bytes,
        // so a ROM at C000h covers linear C0000h to C9BFFh.
        for (uint32_t seg = 0xC000; seg < 0xF000; seg += 0x80) {
            const OptionRomHeader rom = sim::get<OptionRomHeader>(far_ptr((uint16_t)seg, 0));
            if (rom.signature[0] != 0x55 || rom.signature[1] != 0xAA) continue;
            uint32_t size = (uint32_t)rom.size_512 * 512;
            if (linear_address >= seg * 16 && linear_address < seg * 16 + size) return true;
        }
        return false;
    }

    void check_vectors() {
        uint32_t low = (uint32_t)first_mcb * 16;
        for (int n = 0; n < 256; ++n) {
            // 22h..24h hold the command interpreter's addresses, not handlers.
            if (n >= 0x22 && n <= 0x24) continue;
            // 30h and 31h are the CP/M-style far jump when 0000:00C0 holds EAh.
            if ((n == 0x30 || n == 0x31) && peek_byte(0, 0xC0) == 0xEA) continue;
            FarPtr v = sim::get_vector((uint8_t)n);
            uint32_t at = linear(v);
            if (at == 0 || at < low || at >= 0xF0000) continue;
            std::string what = "vector " + hex4(n).substr(2) + "h at " + hex4(v.seg) + ":" + hex4(v.off);
            if (in_option_rom(at)) continue;
            const Area* a = area_at(at);
            if (!a) {
                faults.push_back(what + " points outside every memory block");
                continue;
            }
            if (a->owner == 0) {
                faults.push_back(what + " points into free memory (block " + hex4(a->mcb) + ")");
                continue;
            }
            if (!sim::has_handler(v)) faults.push_back(what + ": no handler lives there");
        }
    }
};

// The first upper block that a QEMM-like manager names, 0 when none answers.
uint16_t manager_first_umb() {
    for (int i = 0; i < 64; ++i) {
        // Tries 64 ids from D2h upward, wrapping after FFh: i = 45 gives FFh, i = 46 gives C0h and
        // i = 63 gives D1h, so C0h..FFh is covered once.
        uint8_t id = (uint8_t)(0xD2 + i < 0x100 ? 0xD2 + i : 0xC0 + (0xD2 + i - 0x100));
        Registers r{};
        r.ax = make_word(id, 0x01);
        r.bx = 0x5145;
        r.cx = 0x4D4D;
        r.dx = 0x3432;
        call_interrupt(0x2F, r);
        if (r.bx != 0x4F4B) continue;
        FarPtr entry = far_ptr(r.es, r.di);
        // The first id that answers settles the result: when its entry point returns with carry
        // set, the answer is 0 and no further id is tried.
        r.ax = 0x1200;
        call_far_entry(r, entry);
        return carry(r) ? 0 : r.bx;
    }
    return 0;
}

}  // namespace

std::vector<std::string> machine_faults() {
    std::vector<std::string> faults = sim::check_machine();
    FarPtr lol = sim::dos().list_of_lists;
    if (is_null(lol)) return faults;
    Walker w;
    w.first_mcb = first_mcb_of(lol);
    w.walk(w.first_mcb, 0, "MCB chain", true);
    // Kilobytes times 64 give paragraphs: 640 KB is A000h, so the MCB is looked for at 9FFFh. If
    // the first walk already went through it, seen ends this one at once.
    uint16_t top = (uint16_t)(peek_word(BDA_SEGMENT, offsetof(BiosDataArea, memory_kb)) * 64);
    if (Walker::is_mcb((uint16_t)(top - 1))) w.walk((uint16_t)(top - 1), 0, "upper memory chain", true);
    if (sim::dos().major >= 3 && peek_byte(0xF000, 0xFFFE) == 0xFC) {
        uint16_t umb = manager_first_umb();
        // Passed as not checked by the sim, so the walk itself reports a broken chain.
        if (umb) w.walk(umb, 0, "upper memory chain from the manager", false);
    }
    w.check_owners();
    w.check_system_blocks();
    w.check_vectors();
    faults.insert(faults.end(), w.faults.begin(), w.faults.end());
    return faults;
}

}  // namespace machines
