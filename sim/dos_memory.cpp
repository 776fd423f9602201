// DOS memory allocation (INT 21h AH=48h, 49h, 4Ah): a real allocator over
// the MCB chain in memory, the owner being the current PSP. As DOS does, it
// merges runs of free blocks while it searches and splits the block it
// takes; the allocation strategy of AX=5801h picks first, best or last fit.
#include "dosaccess/layout/list_of_lists.h"
#include "dosaccess/layout/mcb.h"
#include "sim/sim_internal.h"

namespace sim {

namespace {

const uint16_t MAX_BLOCKS = 0x4000;  // guard against chains that loop

struct Mcb {
    uint16_t seg;
    uint8_t sig;
    uint16_t owner, size;
};

Mcb read(uint16_t seg) {
    return Mcb{seg, mem8(seg, offsetof(McbHeader, signature)), mem16(seg, offsetof(McbHeader, owner)),
               mem16(seg, offsetof(McbHeader, size))};
}

bool valid(const Mcb& m) { return m.sig == 'M' || m.sig == 'Z'; }

void write(const Mcb& m) {
    set_mem8(m.seg, offsetof(McbHeader, signature), m.sig);
    set_mem16(m.seg, offsetof(McbHeader, owner), m.owner);
    set_mem16(m.seg, offsetof(McbHeader, size), m.size);
}

uint16_t first_mcb() {
    FarPtr lol = st().dos.list_of_lists;
    return mem16(lol.seg, (uint16_t)(lol.off - LOL_FIRST_MCB_BEFORE));
}

uint16_t next_of(const Mcb& m) { return (uint16_t)(m.seg + m.size + 1); }

// Merges the free blocks that follow the free block m into it. A block
// only merges with one that lies above it and when the sum still fits a
// size word: a size that wraps round to the block itself or a cycle of free
// blocks ends the merging instead of going round for ever.
void merge_following(Mcb& m) {
    for (uint16_t i = 0; i < MAX_BLOCKS && m.sig == 'M'; ++i) {
        uint32_t next = (uint32_t)m.seg + m.size + 1;
        if (next > 0xFFFF) break;
        Mcb n = read((uint16_t)next);
        if (!valid(n) || n.owner != 0) break;
        uint32_t merged = (uint32_t)m.size + n.size + 1;
        if (merged > 0xFFFF) break;
        m.size = (uint16_t)merged;
        m.sig = n.sig;
    }
    write(m);
}

// Cuts the block m down to size paragraphs; the rest becomes a free block.
void split(Mcb& m, uint16_t size) {
    if (m.size <= size) return;
    Mcb rest{(uint16_t)(m.seg + size + 1), m.sig, 0, (uint16_t)(m.size - size - 1)};
    write(rest);
    for (int i = 0; i < 8; ++i) set_mem8(rest.seg, (uint16_t)(offsetof(McbHeader, name) + i), 0);
    m.sig = 'M';
    m.size = size;
    write(m);
}

bool lol_missing() { return is_null(st().dos.list_of_lists); }

void m_allocate(Registers& r) {
    if (lol_missing()) {
        dos_error(r, 7);
        return;
    }
    uint16_t want = r.bx;
    uint8_t strategy = st().dos.alloc_strategy & 0x03;
    uint16_t largest = 0;
    bool found = false;
    Mcb chosen{};
    uint16_t seg = first_mcb();
    for (uint16_t i = 0; i < MAX_BLOCKS; ++i) {
        Mcb m = read(seg);
        if (!valid(m)) {
            dos_error(r, 7);
            return;
        }
        if (m.owner == 0) {
            merge_following(m);
            if (m.size > largest) largest = m.size;
            if (m.size >= want) {
                bool better = !found || strategy == 2 ||
                              (strategy == 1 && m.size < chosen.size);
                if (better) chosen = m;
                found = true;
                if (strategy == 0) break;
            }
        }
        if (m.sig == 'Z') break;
        seg = next_of(m);
    }
    if (!found) {
        r.bx = largest;
        dos_error(r, 8);
        return;
    }
    if (strategy == 2 && chosen.size > want) {
        // Last fit takes the top of the block.
        Mcb top{(uint16_t)(chosen.seg + chosen.size - want), chosen.sig, st().dos.current_psp, want};
        chosen.sig = 'M';
        chosen.size = (uint16_t)(chosen.size - want - 1);
        write(chosen);
        write(top);
        for (int i = 0; i < 8; ++i) set_mem8(top.seg, (uint16_t)(offsetof(McbHeader, name) + i), 0);
        r.ax = (uint16_t)(top.seg + 1);
        clear_carry(r);
        return;
    }
    split(chosen, want);
    chosen.owner = st().dos.current_psp;
    write(chosen);
    for (int i = 0; i < 8; ++i) set_mem8(chosen.seg, (uint16_t)(offsetof(McbHeader, name) + i), 0);
    r.ax = (uint16_t)(chosen.seg + 1);
    clear_carry(r);
}

void m_free(Registers& r) {
    Mcb m = read((uint16_t)(r.es - 1));
    if (!valid(m)) {
        dos_error(r, 9);
        return;
    }
    m.owner = 0;
    write(m);
    clear_carry(r);
}

void m_resize(Registers& r) {
    Mcb m = read((uint16_t)(r.es - 1));
    if (!valid(m)) {
        dos_error(r, 9);
        return;
    }
    uint16_t want = r.bx;
    if (want > m.size) {
        // Grow into the free blocks that follow, if they are enough.
        uint32_t avail = m.size;
        Mcb n = read(next_of(m));
        bool free_next = m.sig == 'M' && valid(n) && n.owner == 0;
        if (free_next) {
            merge_following(n);
            avail += n.size + 1u;
        }
        if (avail < want) {
            r.bx = (uint16_t)avail;
            dos_error(r, 8);
            return;
        }
        m.size = (uint16_t)avail;
        m.sig = n.sig;
        write(m);
    }
    split(m, want);
    Mcb rest = read(next_of(m));
    if (m.sig == 'M' && valid(rest) && rest.owner == 0) merge_following(rest);
    r.ax = r.es;
    clear_carry(r);
}

const ServiceEntry MEMORY[] = {{0x48, m_allocate}, {0x49, m_free}, {0x4A, m_resize}};

}  // namespace

bool dos_memory_service(uint8_t ah, Registers& r) {
    WriterScope allocator(Writer::dos_memory);
    return dispatch(MEMORY, sizeof MEMORY / sizeof MEMORY[0], ah, r);
}

}  // namespace sim
