// The records behind the vector ownership lines: the start-up copies, the
// saved vector table and the two line stores, and the one way the vectors
// are read.
#pragma once

#include <stdint.h>
#include "dosaccess/machine/machine.h"
#include "base/text.h"

// A vector as DOS's get-vector service (INT 21h AH=35h) gives it.
FarPtr dos_vector(uint8_t number);

// The live vector table of this report cycle, as read_cycle_vectors found
// it. Every area of a report is tested against it, so DOS is asked for
// each vector once a cycle and not once an area.
const uint16_t VECTOR_COUNT = 256;
extern FarPtr cycle_vectors[VECTOR_COUNT];

// Where the cycle's vectors point, by 2 KB of linear memory (the first
// megabyte and the HMA): a bit for each 2 KB that holds the handler of a
// vector of cycle_vectors an area can own (segment and offset not 0).
// read_cycle_vectors fills it with the table; an area whose 2 KB hold no
// bit holds no vector, so most areas are passed over without a look at the
// 256 vectors.
const uint16_t VECTOR_MAP_SHIFT = 11;
const uint16_t VECTOR_MAP_BITS = (uint16_t)(0x110000u >> VECTOR_MAP_SHIFT);
extern uint8_t vector_map[VECTOR_MAP_BITS / 8];

// The CP/M-style far jump in place of vectors 30h and 31h, when the byte at
// 0000:00C0 is the far jump's opcode EAh (read_cycle_vectors).
const uint16_t CPM_JUMP_OFFSET = 0x00C0;
extern bool cpm_jump_present;
extern FarPtr cpm_jump_target;

const uint16_t WATCHED_VECTORS = 19;
extern const uint8_t watched_vector_numbers[WATCHED_VECTORS];
// The watched vectors' values at start, in the order of the numbers above;
// all 0000:0000 until keep_startup_vectors ran.
extern FarPtr startup_vectors[WATCHED_VECTORS];

struct SavedVector {
    uint8_t number;
    uint16_t seg, off;
};

struct SavedVectors {
    SavedVector entries[WATCHED_VECTORS];
    int16_t last;                  // index of the last filled entry, -1 empty
};

extern SavedVectors saved_vectors;

// One entry is "NN=SSSS:OOOO ": 13 characters, four to a line.
const uint16_t VECTOR_ENTRY_CHARS = 13;
const uint16_t VECTORS_PER_LINE = 4;
const uint16_t VECTOR_LINE_CHARS = VECTOR_ENTRY_CHARS * VECTORS_PER_LINE;

// The last area a table was tested over: length paragraphs from segment
// start, and whether any vector of the table points into it. The lines are
// made from the table when they are listed.
struct AreaTest {
    uint16_t start, paras;
    bool found;
    bool cpm_jump;    // the live table's area holds the CP/M-style jump's target
};

extern AreaTest live_test;
extern AreaTest saved_test;
