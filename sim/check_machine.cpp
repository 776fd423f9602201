// check_machine(): what is inconsistent in the simulated PC's DOS
// structures. Demo machines and builder tests use it.
#include <cstdio>
#include <set>

#include "sim/builder.h"
#include "sim/sim_internal.h"

namespace sim {

namespace {

// Follows the links of the simulated machine's structures and collects one sentence for each
// inconsistency, so an empty result means that none of these checks found one. check_machine()
// gets the list of lists and the first MCB from it, then passes one Checker through the memory
// chain, the DOS system block and the kernel lists. check_chain() also fills the set of PSP
// segments, which the tests of the current program need afterwards, so it has to run before them.
// A fault rarely stops the run: the later checks still add theirs.
uint8_t b8(uint16_t seg, uint16_t off) { return mem8(seg, off); }
McbHeader mcb(uint16_t seg) { return get<McbHeader>(far_ptr(seg, 0)); }
// Only the offset moves, and it wraps at 64 KB, so the result stays in the segment of `at`.
FarPtr plus(FarPtr at, uint32_t bytes) { return far_ptr(at.seg, (uint16_t)(at.off + bytes)); }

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
        const McbHeader h = mcb(seg);
        Block b{seg, h.signature, h.owner, h.size};
        if (!is_mcb_signature(b.sig)) {
            c.fault(std::string(what) + ": no MCB at " + hex4(seg));
            return out;
        }
        if (!seen.insert(seg).second) {
            c.fault(std::string(what) + ": chain loops at " + hex4(seg));
            return out;
        }
        out.push_back(b);
        // The header takes one paragraph and `size` counts those behind it: a block at 1000h of
        // size 20h leads to 1021h. The sum is kept in 32 bits so that a step past FFFFh can be
        // seen before it is cut to a segment.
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

// Follows a chain of far-linked records (each Record's `next`); returns the
// count, 0 on a fault.
template <typename Record>
int far_chain(Checker& c, FarPtr first, const char* what, int limit = 256) {
    FarPtr at = first;
    for (int n = 1; n <= limit; ++n) {
        // Only the first pointer can get here as FFFF:FFFF, because a later one with offset FFFFh
        // has already ended the loop below.
        if (at.off == 0xFFFF && at.seg == 0xFFFF) {
            c.fault(std::string(what) + ": chain starts at FFFF:FFFF");
            return 0;
        }
        FarPtr next = get<Record>(at).next;
        // The offset alone marks the end, whatever the segment holds. The count includes this last
        // record.
        if (next.off == 0xFFFF) return n;
        at = next;
    }
    // A chain that loops back on itself also ends here, since only the limit stops it.
    c.fault(std::string(what) + ": chain from " + addr(first) + " does not end");
    return 0;
}

void check_chain(Checker& c, uint16_t first_mcb, std::set<uint16_t>& psps) {
    // There are 64 paragraphs in a kilobyte, so 640 KB gives A000h, the first segment past
    // conventional memory.
    uint16_t top = mem16(BDA_SEGMENT, BDA(memory_kb)) * 64;
    std::vector<Block> blocks = walk(c, first_mcb, "MCB chain");
    if (blocks.empty()) return;
    // Upper memory linked behind conventional memory, or a chain ending there.
    const Block& last = blocks.back();
    uint32_t end = (uint32_t)last.seg + last.size + 1;
    // With 640 KB the last block has to end at A000h, or at 9FFFh when a middle MCB sits there as
    // the link to upper memory. A last block that itself starts at or above the top belongs to
    // linked upper memory and is not measured.
    if (last.sig == 'Z' && end != top && !(end == (uint32_t)top - 1 && mcb((uint16_t)(top - 1)).signature == MCB_MIDDLE) &&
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
        // Upper blocks join the list so that the owner and environment checks below cover programs
        // and environments up there too.
        blocks.insert(blocks.end(), upper.begin(), upper.end());
    }
    std::set<uint16_t> segs;
    for (const Block& b : blocks) segs.insert(b.seg);
    // A program's block is owned by the PSP it contains, and that PSP starts one paragraph after
    // the header: an MCB at 1233h with owner 1234h. The whole set is gathered before any owner is
    // checked, because a block can come before that of its owner in the chain.
    for (const Block& b : blocks)
        if (b.owner != 0 && b.owner == b.seg + 1) psps.insert(b.owner);
    for (const Block& b : blocks) {
        // Owner 0 marks a free block, and the other values listed here are accepted without a PSP.
        if (b.owner == 0 || b.owner == 8 || b.owner == 6 || b.owner == 7 || b.owner == 10) continue;
        if (!psps.count(b.owner))
            c.fault("MCB " + hex4(b.seg) + ": owner " + hex4(b.owner) + " is not a program block's PSP");
    }
    for (uint16_t p : psps) {
        const PspHeader psp = get<PspHeader>(far_ptr(p, 0));
        if (psp.int20[0] != 0xCD || psp.int20[1] != 0x20) c.fault("PSP " + hex4(p) + ": no INT 20h at offset 0");
        uint16_t parent = psp.parent_psp;
        // A PSP that names itself as parent passes, since it is in the set as well.
        if (!psps.count(parent)) c.fault("PSP " + hex4(p) + ": parent " + hex4(parent) + " is not a PSP");
        uint16_t env = psp.environment_segment;
        if (env == 0) continue;
        // The environment pointer names the data, and the MCB is the paragraph below it. That
        // segment must be a block found in the walk and be owned by this same PSP.
        uint16_t env_mcb = (uint16_t)(env - 1);
        if (!segs.count(env_mcb) || mcb(env_mcb).owner != p) {
            c.fault("PSP " + hex4(p) + ": environment " + hex4(env) + " is not a block of its own");
            continue;
        }
        uint32_t limit = (uint32_t)mcb(env_mcb).size * 16;
        bool end_found = false;
        // Two zero bytes in a row end the environment: one closes the last string, the other is
        // the empty string after it. Testing i + 1 keeps both inside the block, and a block of
        // size 0 has no end at all.
        for (uint32_t i = 0; i + 1 < limit; ++i)
            if (b8(env, (uint16_t)i) == 0 && b8(env, (uint16_t)(i + 1)) == 0) {
                end_found = true;
                break;
            }
        if (!end_found) c.fault("PSP " + hex4(p) + ": environment " + hex4(env) + " has no end");
    }
}

void check_sub_blocks(Checker& c, uint16_t first_mcb) {
    const McbHeader system = mcb(first_mcb);
    // Only from DOS 4 on, and only when the first block has this owner, is the block expected to
    // be divided into sub-blocks.
    if (dos().major < 4 || system.owner != OWNER_CONFIG) return;
    uint16_t end = (uint16_t)(first_mcb + 1 + system.size);
    uint16_t x = (uint16_t)(first_mcb + 1);
    const std::string types = "DEITFXCBLS";
    for (int i = 0; i < 64 && x < end; ++i) {
        const SubBlockHeader sub = get<SubBlockHeader>(far_ptr(x, 0));
        if (types.find((char)sub.type) == std::string::npos) {
            c.fault("DOS system block: no sub-block at " + hex4(x));
            return;
        }
        // Sub-blocks are laid out like MCBs, a header paragraph and then `size` paragraphs: one at
        // 0201h of size 0Fh leads to 0211h.
        x = (uint16_t)(x + 1 + sub.size);
    }
    // The sub-blocks must fill the system block exactly. Stopping short after 64 of them is
    // reported here as well.
    if (x != end) c.fault("DOS system block: sub-blocks end at " + hex4(x) + ", the block at " + hex4(end));
}

// The next drive parameter block, by the layout of the version.
FarPtr next_dpb(FarPtr at, DosLayout layout) {
    // The link has to be read through the record of the right version; every layout other than
    // these two uses the DOS 3 head.
    if (layout == DosLayout::dos4 || layout == DosLayout::dos5) return get<DpbDos4>(at).next;
    return get<DpbDos3Head>(at).next;
}

void check_lists(Checker& c, FarPtr lol, uint16_t first_mcb) {
    DosLayout layout = layout_for(dos().major, dos().minor);
    const ListOfLists l = list_of_lists(lol, layout);
    // The NUL header lies inside the list of lists, at an offset that depends on the version, and
    // the device chain starts from it.
    FarPtr nul = plus(lol, l.nul_offset);
    const DeviceHeader nul_header = get<DeviceHeader>(nul);
    // Device names are 8 characters padded with blanks and have no terminator, so the length is
    // given explicitly.
    if (std::string(nul_header.name, 8) != "NUL     ")
        c.fault("device chain: the list of lists holds no NUL header at " + addr(nul));
    if ((nul_header.attributes & 0x8004) != 0x8004)
        c.fault("device chain: NUL attributes are not those of a NUL device");
    far_chain<DeviceHeader>(c, nul, "device chain", 100);

    far_chain<FileTableHeader>(c, l.first_sft, "system file tables", 64);
    // A FreeDOS kernel keeps no FCB table: its pointer is 0000:0000.
    if (layout != DosLayout::dos2 && !is_null(l.fcb_table)) far_chain<FileTableHeader>(c, l.fcb_table, "FCB tables", 64);
    if (layout != DosLayout::dos2) {
        const CdsDos3 cds = get<CdsDos3>(l.cds);
        // The first entry is A: on a PC; DOSBox's one entry is C:.
        if (cds.path[0] < 'A' || cds.path[0] > 'Z' || cds.path[1] != ':')
            c.fault("current directory structures: none at " + addr(l.cds));
    }
    // Drive parameter blocks.
    FarPtr dpb = l.first_dpb;
    int dpbs = 0;
    // Counts the blocks up to the offset FFFFh. An empty chain gives 0, and reaching 32 is taken
    // as a chain without an end.
    for (FarPtr at = dpb; dpbs < 32; ++dpbs) {
        if (at.off == 0xFFFF) break;
        at = next_dpb(at, layout);
    }
    if (dpbs >= 32) c.fault("drive parameter blocks: chain does not end");
    else if (dpbs != l.block_devices)
        c.fault("drive parameter blocks: " + std::to_string(dpbs) + " in the chain, " +
                std::to_string(l.block_devices) + " block devices");
    // Disk buffers.
    FarPtr buf = l.buffers;
    if (layout == DosLayout::dos2 || layout == DosLayout::dos30 || layout == DosLayout::dos31) {
        far_chain<DiskBufferDos3>(c, buf, "disk buffers", 256);
    } else {
        // DOS 4.0x: rings behind hash-chain heads; DOS 5+: one ring.
        std::vector<FarPtr> rings;
        if (layout == DosLayout::dos4) {
            const BufferInfoDos4 record = get<BufferInfoDos4>(buf);
            uint16_t chains = record.hash_count;
            if (chains == 0 || chains > 64) c.fault("disk buffers: " + std::to_string(chains) + " hash chains");
            for (uint16_t i = 0; i < chains && i < 64; ++i)
                rings.push_back(get<BufferHashHeadDos4>(plus(record.hash_heads, i * sizeof(BufferHashHeadDos4))).lru_buffer);
        } else {
            rings.push_back(get<BufferInfoDos5>(buf).first_buffer);
        }
        // The count runs over all the rings together, because BUFFERS= is compared with their sum.
        int n = 0;
        bool linked = true;
        for (FarPtr first : rings) {
            uint16_t off = first.off;
            int k = 0;
            do {
                // The links in a ring are offsets only, so each buffer is read in the segment of
                // the ring's first one.
                uint16_t next = get<DiskBufferDos4>(far_ptr(first.seg, off)).next;
                // A ring is linked both ways: the next buffer's back link
                // names this one.
                if (get<DiskBufferDos4>(far_ptr(first.seg, next)).previous != off) {
                    c.fault("disk buffers: the one at " + addr(far_ptr(first.seg, off)) +
                            " leads to one that does not link back");
                    linked = false;
                    break;
                }
                off = next;
                ++n;
            } while (off != first.off && ++k < 1000);
        }
        // After a broken link the count is incomplete, so comparing it would only add a second
        // fault for the same cause.
        if (linked && n != l.buffers_x)
            c.fault("disk buffers: " + std::to_string(n) + " in the ring, BUFFERS=" + std::to_string(l.buffers_x));
    }
    // Kernel areas below the first MCB.
    uint16_t dos_seg = lol.seg;
    if (dos_seg <= 0x70) c.fault("DOS segment " + hex4(dos_seg) + " lies in the BIOS part");
    if (first_mcb <= dos_seg) c.fault("first MCB " + hex4(first_mcb) + " is not above the DOS segment");
    // The block's address in whole paragraphs: an offset of 1234h adds 123h to the segment.
    uint16_t dpb_para = (uint16_t)(dpb.seg + dpb.off / 16);
    uint16_t buffer_paras = (uint16_t)(l.max_sector_bytes / 16);
    // A first block below the first MCB must leave at least one sector's worth of paragraphs above
    // the DOS segment, 32 for sectors of 512 bytes. A block placed at or above the first MCB is
    // not tested.
    if (dpb_para < first_mcb && (uint32_t)dpb_para < (uint32_t)dos_seg + buffer_paras)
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
    uint16_t first_mcb = first_mcb_of(lol);
    std::set<uint16_t> psps;
    check_chain(c, first_mcb, psps);
    check_sub_blocks(c, first_mcb);
    check_lists(c, lol, first_mcb);

    uint16_t cur = dos().current_psp;
    if (!psps.count(cur)) {
        c.fault("current PSP " + hex4(cur) + " is not a program block");
    } else {
        FarPtr t = transfer_buffer();
        // The program's MCB is one paragraph below its PSP, and cur + size is the first paragraph
        // after the block. A buffer that ends exactly there still fits.
        uint32_t start = linear(t), block_end = linear((uint16_t)(cur + mcb((uint16_t)(cur - 1)).size), 0);
        if (start < linear(cur, 0) || start + TRANSFER_SIZE > block_end)
            c.fault("transfer buffer " + addr(t) + " lies outside the current program's block");
    }
    Registers r{};
    call_interrupt(0x12, r);
    // INT 12h returns the kilobytes of conventional memory in AX, so the handler and the BIOS data
    // area must give the same number.
    if (r.ax != mem16(BDA_SEGMENT, BDA(memory_kb))) c.fault("INT 12h and BDA 0040:0013 disagree");
    if (ems_enabled()) {
        // The manager's device header at offset 0 of its segment.
        const DeviceHeader ems = get<DeviceHeader>(far_ptr(get_vector(0x67).seg, 0));
        if (std::string(ems.name, 8) != "EMMXXXX0") c.fault("EMS: no EMMXXXX0 at offset 0Ah of the INT 67h segment");
    }
    return c.faults;
}

}  // namespace sim
