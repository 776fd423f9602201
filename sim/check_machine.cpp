// check_machine(): what is inconsistent in the simulated PC's DOS
// structures. Demo machines and builder tests use it.
#include <cstdio>
#include <set>

#include "sim/builder.h"
#include "sim/sim_internal.h"

namespace sim {

namespace {

uint8_t b8(uint16_t seg, uint16_t off) { return mem8(seg, off); }
uint16_t w16(uint16_t seg, uint16_t off) { return mem16(seg, off); }
FarPtr fp(uint16_t seg, uint16_t off) { return far_ptr(w16(seg, (uint16_t)(off + 2)), w16(seg, off)); }
FarPtr fp(FarPtr at, uint16_t plus = 0) { return fp(at.seg, (uint16_t)(at.off + plus)); }

std::string hex4(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v);
    return b;
}
std::string addr(FarPtr p) { return hex4(p.seg) + ":" + hex4(p.off); }

struct Checker {
    std::vector<std::string> faults;
    void fault(const std::string& s) { faults.push_back(s); }
};

struct Block {
    uint16_t seg;
    uint8_t sig;
    uint16_t owner, size;
};

// Walks a chain; returns its blocks; reports a bad signature or a loop.
std::vector<Block> walk(Checker& c, uint16_t first, const char* what, bool stop_at_z = true) {
    std::vector<Block> out;
    std::set<uint16_t> seen;
    uint16_t seg = first;
    for (int i = 0; i < 0x4000; ++i) {
        Block b{seg, b8(seg, offsetof(McbHeader, signature)), w16(seg, offsetof(McbHeader, owner)), w16(seg, offsetof(McbHeader, size))};
        if (b.sig != 'M' && b.sig != 'Z') {
            c.fault(std::string(what) + ": no MCB at " + hex4(seg));
            return out;
        }
        if (!seen.insert(seg).second) {
            c.fault(std::string(what) + ": chain loops at " + hex4(seg));
            return out;
        }
        out.push_back(b);
        uint32_t next = (uint32_t)seg + b.size + 1;
        if (b.sig == 'Z' && stop_at_z) return out;
        if (next > 0xFFFF) {
            c.fault(std::string(what) + ": block " + hex4(seg) + " runs past FFFFh");
            return out;
        }
        seg = (uint16_t)next;
    }
    c.fault(std::string(what) + ": chain does not end");
    return out;
}

// Follows a chain of far-linked records; returns the count, 0 on a fault.
int far_chain(Checker& c, FarPtr first, const char* what, int limit = 256) {
    FarPtr at = first;
    for (int n = 1; n <= limit; ++n) {
        if (at.off == 0xFFFF && at.seg == 0xFFFF) {
            c.fault(std::string(what) + ": chain starts at FFFF:FFFF");
            return 0;
        }
        FarPtr next = fp(at);
        if (next.off == 0xFFFF) return n;
        at = next;
    }
    c.fault(std::string(what) + ": chain from " + addr(first) + " does not end");
    return 0;
}

void check_chain(Checker& c, uint16_t first_mcb, std::set<uint16_t>& psps) {
    uint16_t top = w16(BDA_SEGMENT, BDA(memory_kb)) * 64;
    std::vector<Block> blocks = walk(c, first_mcb, "MCB chain");
    if (blocks.empty()) return;
    // Upper memory linked behind conventional memory, or a chain ending there.
    const Block& last = blocks.back();
    uint32_t end = (uint32_t)last.seg + last.size + 1;
    if (last.sig == 'Z' && end != top && !(end == (uint32_t)top - 1 && b8((uint16_t)(top - 1), 0) == 'M') &&
        last.seg < top)
        c.fault("MCB chain: last block " + hex4(last.seg) + " ends at " + hex4((uint16_t)end) +
                ", not at the top " + hex4(top));
    for (const Block& b : blocks) {
        uint32_t e = (uint32_t)b.seg + b.size + 1;
        // The block at top - 1 is the link into upper memory.
        if (b.seg + 1u < top && e > top)
            c.fault("MCB chain: block " + hex4(b.seg) + " runs past the top " + hex4(top));
    }
    if (last.sig == 'Z' && end == (uint32_t)top - 1) {
        // Upper memory not linked: its chain starts at top - 1.
        std::vector<Block> upper = walk(c, (uint16_t)(top - 1), "upper memory chain");
        blocks.insert(blocks.end(), upper.begin(), upper.end());
    }
    std::set<uint16_t> segs;
    for (const Block& b : blocks) segs.insert(b.seg);
    for (const Block& b : blocks)
        if (b.owner != 0 && b.owner == b.seg + 1) psps.insert(b.owner);
    for (const Block& b : blocks) {
        if (b.owner == 0 || b.owner == 8 || b.owner == 6 || b.owner == 7 || b.owner == 10) continue;
        if (!psps.count(b.owner))
            c.fault("MCB " + hex4(b.seg) + ": owner " + hex4(b.owner) + " is not a program block's PSP");
    }
    for (uint16_t p : psps) {
        if (b8(p, 0) != 0xCD || b8(p, 1) != 0x20) c.fault("PSP " + hex4(p) + ": no INT 20h at offset 0");
        uint16_t parent = w16(p, offsetof(PspHeader, parent_psp));
        if (!psps.count(parent)) c.fault("PSP " + hex4(p) + ": parent " + hex4(parent) + " is not a PSP");
        uint16_t env = w16(p, offsetof(PspHeader, environment_segment));
        if (env == 0) continue;
        uint16_t env_mcb = (uint16_t)(env - 1);
        if (!segs.count(env_mcb) || w16(env_mcb, 1) != p) {
            c.fault("PSP " + hex4(p) + ": environment " + hex4(env) + " is not a block of its own");
            continue;
        }
        uint32_t limit = (uint32_t)w16(env_mcb, offsetof(McbHeader, size)) * 16;
        bool end_found = false;
        for (uint32_t i = 0; i + 1 < limit; ++i)
            if (b8(env, (uint16_t)i) == 0 && b8(env, (uint16_t)(i + 1)) == 0) {
                end_found = true;
                break;
            }
        if (!end_found) c.fault("PSP " + hex4(p) + ": environment " + hex4(env) + " has no end");
    }
}

void check_sub_blocks(Checker& c, uint16_t first_mcb) {
    if (dos().major < 4 || w16(first_mcb, 1) != 8) return;
    uint16_t end = (uint16_t)(first_mcb + 1 + w16(first_mcb, offsetof(McbHeader, size)));
    uint16_t x = (uint16_t)(first_mcb + 1);
    const std::string types = "DEITFXCBLS";
    for (int i = 0; i < 64 && x < end; ++i) {
        char t = (char)b8(x, 0);
        if (types.find(t) == std::string::npos) {
            c.fault("DOS system block: no sub-block at " + hex4(x));
            return;
        }
        x = (uint16_t)(x + 1 + w16(x, offsetof(McbHeader, size)));
    }
    if (x != end) c.fault("DOS system block: sub-blocks end at " + hex4(x) + ", the block at " + hex4(end));
}

void check_lists(Checker& c, FarPtr lol, uint16_t first_mcb) {
    DosLayout L = layout_for(dos().major, dos().minor);
    LolOffsets o = lol_offsets(L);
    FarPtr nul = far_ptr(lol.seg, (uint16_t)(lol.off + o.nul));
    std::string name;
    for (int i = 0; i < 8; ++i) name += (char)b8(nul.seg, (uint16_t)(nul.off + 10 + i));
    if (name != "NUL     ") c.fault("device chain: the list of lists holds no NUL header at " + addr(nul));
    if ((w16(nul.seg, (uint16_t)(nul.off + 4)) & 0x8004) != 0x8004)
        c.fault("device chain: NUL attributes are not those of a NUL device");
    far_chain(c, nul, "device chain", 100);

    int sft = far_chain(c, fp(lol, (uint16_t)o.first_sft), "system file tables", 64);
    (void)sft;
    // A FreeDOS kernel keeps no FCB table: its pointer is 0000:0000.
    if (o.fcb_table >= 0 && !is_null(fp(lol, (uint16_t)o.fcb_table)))
        far_chain(c, fp(lol, (uint16_t)o.fcb_table), "FCB tables", 64);
    if (o.cds >= 0) {
        FarPtr cds = fp(lol, (uint16_t)o.cds);
        // The first entry is A: on a PC; DOSBox's one entry is C:.
        uint8_t letter = b8(cds.seg, cds.off);
        if (letter < 'A' || letter > 'Z' || b8(cds.seg, (uint16_t)(cds.off + 1)) != ':')
            c.fault("current directory structures: none at " + addr(cds));
    }
    // Drive parameter blocks.
    FarPtr dpb = fp(lol, (uint16_t)o.first_dpb);
    uint16_t next_at = L == DosLayout::dos4 || L == DosLayout::dos5 ? 0x19 : 0x18;
    int dpbs = 0;
    for (FarPtr at = dpb; dpbs < 32; ++dpbs) {
        if (at.off == 0xFFFF) break;
        at = fp(at, next_at);
    }
    if (dpbs >= 32) c.fault("drive parameter blocks: chain does not end");
    else if (dpbs != b8(lol.seg, (uint16_t)(lol.off + o.block_devices)))
        c.fault("drive parameter blocks: " + std::to_string(dpbs) + " in the chain, " +
                std::to_string(b8(lol.seg, (uint16_t)(lol.off + o.block_devices))) + " block devices");
    // Disk buffers.
    FarPtr buf = fp(lol, (uint16_t)o.buffers);
    if (L == DosLayout::dos2 || L == DosLayout::dos30 || L == DosLayout::dos31) {
        far_chain(c, buf, "disk buffers", 256);
    } else {
        // DOS 4.0x: rings behind hash-chain heads; DOS 5+: one ring.
        std::vector<FarPtr> rings;
        if (L == DosLayout::dos4) {
            FarPtr heads = fp(buf, 0);
            uint16_t chains = w16(buf.seg, (uint16_t)(buf.off + 4));
            if (chains == 0 || chains > 64) c.fault("disk buffers: " + std::to_string(chains) + " hash chains");
            for (uint16_t i = 0; i < chains && i < 64; ++i)
                rings.push_back(fp(heads, (uint16_t)(i * 8 + 2)));
        } else {
            rings.push_back(fp(buf, 0));
        }
        uint16_t want = w16(lol.seg, (uint16_t)(lol.off + o.buffers_x));
        int n = 0;
        bool linked = true;
        for (FarPtr first : rings) {
            uint16_t off = first.off;
            int k = 0;
            do {
                uint16_t next = w16(first.seg, off);
                // A ring is linked both ways: the next buffer's back link
                // (+2) names this one.
                if (w16(first.seg, (uint16_t)(next + 2)) != off) {
                    c.fault("disk buffers: the one at " + addr(far_ptr(first.seg, off)) +
                            " leads to one that does not link back");
                    linked = false;
                    break;
                }
                off = next;
                ++n;
            } while (off != first.off && ++k < 1000);
        }
        if (linked && n != want)
            c.fault("disk buffers: " + std::to_string(n) + " in the ring, BUFFERS=" + std::to_string(want));
    }
    // Kernel areas below the first MCB.
    uint16_t N = lol.seg;
    if (N <= 0x70) c.fault("DOS segment " + hex4(N) + " lies in the BIOS part");
    if (first_mcb <= N) c.fault("first MCB " + hex4(first_mcb) + " is not above the DOS segment");
    uint16_t A = (uint16_t)(dpb.seg + dpb.off / 16);
    uint16_t Bp = (uint16_t)(w16(lol.seg, (uint16_t)(lol.off + o.max_sector)) / 16);
    if (A < first_mcb && (uint32_t)A < (uint32_t)N + Bp)
        c.fault("first drive parameter block " + addr(dpb) + " leaves no room for DOS and a disk buffer");
}

}  // namespace

std::vector<std::string> check_machine() {
    Checker c;
    FarPtr lol = dos().list_of_lists;
    if (is_null(lol)) {
        c.fault("no list of lists");
        return c.faults;
    }
    uint16_t first_mcb = w16(lol.seg, (uint16_t)(lol.off - LOL_FIRST_MCB_BEFORE));
    std::set<uint16_t> psps;
    check_chain(c, first_mcb, psps);
    check_sub_blocks(c, first_mcb);
    check_lists(c, lol, first_mcb);

    uint16_t cur = dos().current_psp;
    if (!psps.count(cur)) {
        c.fault("current PSP " + hex4(cur) + " is not a program block");
    } else {
        FarPtr t = transfer_buffer();
        uint32_t start = linear(t), block_end = linear((uint16_t)(cur + w16((uint16_t)(cur - 1), offsetof(McbHeader, size))), 0);
        if (start < linear(cur, 0) || start + TRANSFER_SIZE > block_end)
            c.fault("transfer buffer " + addr(t) + " lies outside the current program's block");
    }
    Registers r{};
    call_interrupt(0x12, r);
    if (r.ax != w16(BDA_SEGMENT, BDA(memory_kb))) c.fault("INT 12h and BDA 0040:0013 disagree");
    if (ems_enabled()) {
        FarPtr v = get_vector(0x67);
        std::string name;
        for (int i = 0; i < 8; ++i) name += (char)b8(v.seg, (uint16_t)(0x0A + i));
        if (name != "EMMXXXX0") c.fault("EMS: no EMMXXXX0 at offset 0Ah of the INT 67h segment");
    }
    return c.faults;
}

}  // namespace sim
