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

// The live table has room for all 256 vectors, so no area that owns many
// of them (a BIOS ROM often does) loses any; the saved table for its 19.
const int16_t LIVE_LINE_ROOM = 64;
const int16_t SAVED_LINE_ROOM = 5;

template <int16_t ROOM>
struct VectorLines {
    Text<VECTOR_LINE_CHARS> lines[ROOM];
    int16_t clear_limit;           // the highest line index emptied by a test
    int16_t hits;                  // matching vectors minus 1, -1 when none
    bool found;
    int16_t last_line;
};

extern VectorLines<LIVE_LINE_ROOM> live_lines;
extern VectorLines<SAVED_LINE_ROOM> saved_lines;
