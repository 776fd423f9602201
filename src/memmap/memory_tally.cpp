#include "memmap/memory_tally.h"
#include "dosaccess/layout/mcb.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "memmap/walk_state.h"
#include "report/format.h"

constinit MemoryTally memory_tally{};

namespace {

const uint16_t OWNER_DOS = 0x0008;
uint32_t run_paras;
bool in_run;
// The top of conventional memory as the BIOS reports it (the walk's own top
// is never below A000h, for a machine with less memory too).
uint32_t bios_top;

// A program's name for the list: a path gives its file name without the
// extension; a block whose owner could not be named shows the owner's PSP.
Text<30> program_name(uint16_t psp) {
    const Text79& n = block.owner_name;
    if (n.equals("<unknown>")) {
        Text<30> t = "Program at PSP ";
        t += hex_word(psp);
        return t;
    }
    uint16_t start = 0, end = n.length();
    for (uint16_t i = 0; i < n.length(); ++i)
        if (n.ch[i] == '\\') start = (uint16_t)(i + 1);
    if (start > 0)
        for (uint16_t i = start; i < n.length(); ++i)
            if (n.ch[i] == '.') {
                end = i;
                break;
            }
    return n.range1<30>((uint16_t)(start + 1), end);
}

// The owner's index in the list, a new entry where it has none yet; -1 when
// the list is full.
int16_t program_of(uint16_t psp) {
    MemoryTally& t = memory_tally;
    for (uint16_t i = 0; i < t.program_count; ++i)
        if (t.programs[i].psp == psp) return (int16_t)i;
    if (t.program_count == TALLY_PROGRAMS) {
        t.programs_dropped = true;
        return -1;
    }
    const uint16_t i = t.program_count++;
    ProgramMemory& p = t.programs[i];
    p.psp = psp;
    program_names.put(i, psp == OWNER_DOS ? Text<30>("DOS, drivers, buffers") : program_name(psp));
    p.conventional_paras = 0;
    p.upper_paras = 0;
    return (int16_t)i;
}

// Free for the next program: not allocated, or this program's own.
bool reusable() { return block.owner == 0 || block.owner == snapshot.current_psp; }

void extend_run(uint32_t paras, uint32_t& largest) {
    if (!reusable()) {
        in_run = false;
        return;
    }
    run_paras = in_run ? run_paras + 1 + paras : paras;
    in_run = true;
    if (run_paras > largest) largest = run_paras;
}

}  // namespace

void memory_tally_reset() {
    memory_tally.conventional_free_paras = 0;
    memory_tally.conventional_largest_paras = 0;
    memory_tally.upper_walked = false;
    memory_tally.upper_total_paras = 0;
    memory_tally.upper_free_paras = 0;
    memory_tally.upper_largest_paras = 0;
    memory_tally.program_count = 0;
    memory_tally.programs_dropped = false;
    in_run = false;
    bios_top = (uint32_t)conventional_kb() * 64u;
    memory_tally.system_conventional_paras = snapshot.first_mcb < bios_top ? snapshot.first_mcb : bios_top;
    memory_tally.system_upper_paras = 0;
}

void tally_walk_start() { in_run = false; }

void tally_block() {
    MemoryTally& t = memory_tally;
    uint16_t s = block.mcb_segment;
    bool upper = s >= conventional_top;
    uint32_t paras = block.size_paras;
    uint32_t mcb = 1;  // the block's MCB, when it lies in the memory counted
    bool merged = in_run;
    if (!upper) {
        // The link block over video memory counts only below the top.
        uint32_t top = bios_top < conventional_top ? bios_top : conventional_top;
        uint32_t end = (uint32_t)s + 1 + paras;
        if (end > top) paras = top > s ? top - s - 1 : 0;
        if (s >= top) mcb = 0;
    } else {
        t.upper_walked = true;
        // A container is walked into: its blocks count, not the container.
        if (block.next_segment == (uint16_t)(s + 1)) return;
        McbHeader h;
        peek_block(s, 0, &h, sizeof h);
        if (block.owner == OWNER_DOS && h.name[0] == 'S' && h.name[1] == 'C') {
            in_run = false;
            return;
        }
        t.upper_total_paras += paras + mcb;
    }
    if (reusable()) {
        // Blocks next to each other merge when freed: the MCB between them
        // is free memory then too. The MCB that starts a run stays in use.
        uint32_t gained = paras + (merged ? mcb : 0u);
        if (upper)
            t.upper_free_paras += gained;
        else
            t.conventional_free_paras += gained;
        if (!merged) (upper ? t.system_upper_paras : t.system_conventional_paras) += mcb;
    }
    extend_run(paras, upper ? t.upper_largest_paras : t.conventional_largest_paras);
    if (block.owner == 0) return;
    uint16_t owner = block.owner >= snapshot.first_mcb ? block.owner : OWNER_DOS;
    const int16_t i = program_of(owner);
    if (i < 0) return;
    ProgramMemory* p = &t.programs[i];
    if (block.is_program_block && owner != OWNER_DOS) program_names.put((uint16_t)i, program_name(owner));
    // Every owner's row holds its blocks' MCBs; this program's row (marked
    // free, not part of USED) what it gives back: its blocks and the MCBs
    // that merge with the free memory before them.
    uint32_t held = paras + (!reusable() || merged ? mcb : 0u);
    if (upper)
        p->upper_paras += held;
    else
        p->conventional_paras += held;
}
