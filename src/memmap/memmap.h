// The memory map sections: the MCB walk over conventional memory and the
// upper memory chain (the system area before them is areas/system_area.h).
#pragma once

#include <stdint.h>

// The memory map's part of the cycle reset: owner-name cache and paragraph
// counts emptied, once-per-report flags set again, walk flags cleared,
// conventional_top recomputed from INT 12h.
void memmap_cycle_reset();
// The blank line and the USER RAM heading that end the system area.
void user_ram_heading();
// The title of a section of areas and its two column head lines.
void emit_area_heading(const char* title);
// Walks the chain from the MCB at start, emitting each block's lines.
void walk_chain(uint16_t start);
// After the first walk: finds and walks an upper memory chain (AT only).
void walk_upper_memory();
// After both walks: DOS's tables when no block of them held them.
void list_dos_tables_left();

// This program's own block and the not allocated conventional blocks, in
// paragraphs, for the pager's free memory figures.
extern uint32_t own_paragraphs;
extern uint32_t unallocated_paragraphs;
