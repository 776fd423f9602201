// The memory summary the MCB walks gather as they go, for the system
// information section: free figures and the largest runs of conventional
// and upper memory, and what each program holds of both.
#pragma once

#include <stdint.h>
#include "base/text.h"
#include "memmap/walk_state.h"

// A program's figures; its name is kept apart (program_names).
struct ProgramMemory {
    uint16_t psp;                 // the owner; 0008h stands for DOS and its drivers
    uint32_t conventional_paras;
    uint32_t upper_paras;
};

const uint16_t TALLY_PROGRAMS = 32;
// The names of MemoryTally::programs, by the same index, in the sections'
// code memory after the owners' names: only the walks and the system
// information, both the sections' code, read them.
constexpr CodeTable<Text<30>, TALLY_PROGRAMS> program_names{CODE_SECTIONS, owner_names.end()};
static_assert(program_names.fits(), "the programs' names fit the sections' code memory");
static_assert(program_names.end() == code_memory_bytes(CODE_SECTIONS), "the sections' code memory holds no more");

struct MemoryTally {
    // Conventional memory up to the BIOS's top. Free counts the blocks not
    // allocated and those of this program, which it gives back when it
    // ends, with the MCBs between such blocks lying next to each other
    // (they merge when freed); the largest run of them is the largest
    // program DOS can load after this one.
    uint32_t conventional_free_paras;
    uint32_t conventional_largest_paras;
    // The upper chain's blocks with their MCBs, without the areas it steps
    // over ("SC" blocks of DOS) and without the containers that hold chains
    // of their own.
    bool upper_walked;
    uint32_t upper_total_paras;
    uint32_t upper_free_paras;
    uint32_t upper_largest_paras;
    // What belongs to no program: the memory below the first MCB (the
    // vector table, the BIOS's and DOS's data, DOS's code there) and the
    // MCB of each free block that no free block before it merges with.
    // Every program's figures hold its blocks' MCBs, so the rows add up to
    // the memory in use.
    uint32_t system_conventional_paras;
    uint32_t system_upper_paras;
    uint16_t program_count;
    bool programs_dropped;        // more owners than the table holds
    ProgramMemory programs[TALLY_PROGRAMS];
};

extern MemoryTally memory_tally;

void memory_tally_reset();
// A walk starts: a run of free blocks never spans two walks.
void tally_walk_start();
// The walk's block in hand, after its owner was classified.
void tally_block();
// The same block as facts for a data reader (block_facts.cpp).
void block_facts();
