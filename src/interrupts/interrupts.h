// The interrupts sections: which areas own which vectors, the list of all
// vectors, the vectors that point where no memory is, and the residents
// that answer the multiplex (INT 2Fh) and alternate multiplex (INT 2Dh)
// installation checks.
#pragma once

#include <stdint.h>

// --- Vector ownership -----------------------------------------------------

// Keeps the start-up values of the vectors the saved table watches (00h,
// 02h, 1Bh, 21h, 23h, 24h, 34h..3Fh, 75h). Called once, first thing at
// start, before anything can change a vector.
void keep_startup_vectors();

// Rebuilds the saved vector table: the watched vectors whose segment and
// offset both differ from their start-up values. Called at the start of
// every report with interrupts selected.
void collect_saved_vectors();

// Reads all 256 vectors through DOS into the cycle's live table. Called at
// the start of every report, before any area is tested or listed.
void read_cycle_vectors();

enum VectorTable : uint8_t { LIVE_TABLE, SAVED_TABLE };

// Finds the vectors of a table whose handler lies in the area of length
// paragraphs from segment start, and keeps their line texts for
// list_vectors. Test the live table first, then the saved one.
void test_vectors(VectorTable table, uint16_t start, uint16_t length);

// The last area tested holds a vector of either table.
bool vectors_found();
// Emits the "Interrupts " and "Saved irt  " lines of the last area tested;
// nothing unless interrupts are selected.
void list_vectors();

// The vector lines of an area listed on its own (system area, adapter
// segment): with interrupts selected, both tables tested over it, then
// listed.
void area_vector_lines(uint16_t start, uint16_t length);

// --- Interrupt lists ------------------------------------------------------

// INTERRUPTS: every vector that is not 0000:0000, five to a line.
void list_interrupts();
// OTHER INTERRUPTS: vectors that point where no memory is; missing when
// there is none.
void list_other_interrupts();

// --- Multiplex ------------------------------------------------------------

// MULTIPLEX INTERRUPT ($2F): the ids that answer they are installed, and
// the DOS extender line on an AT. Nothing on DOS 2.
void list_multiplex();
// The installation check of one id; emits its line when it is installed.
void probe_multiplex(uint8_t id);
bool dos_extender_present();
const char* yes_no(bool flag);

// --- Alternate multiplex --------------------------------------------------

// ALTERNATE MULTIPLEX INTERRUPT ($2D): every program that answers, with its
// signature, version and private entry point.
void list_alternate_multiplex();
