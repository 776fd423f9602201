// The screen array: the report store every section appends its lines to.
// Lines are kept by their length (a length byte and the characters) one
// after the other in one DOS memory block. Slot 0 reads as an empty line,
// report lines are slots 1..screen_ix; when neither the block nor the line
// index has room for a line, the next slot holds the overflow error line.
//
// The block is taken at start with the floor size, room for 149 lines of
// the full 79 characters and the error line, and at every report's reset
// it grows towards SCREEN_ARRAY_TARGET_BYTES as far as DOS can give it and
// as far as the program's 128 KB leave room: with its own block, its
// environment and the largest block of code read from its file, all the
// program's blocks together never take more.
#pragma once

#include <stdint.h>
#include "base/text.h"

const uint16_t SCREEN_ARRAY_BYTES = 12080;         // the floor: 151 lines of 80 bytes
const uint32_t SCREEN_ARRAY_TARGET_BYTES = 65536;  // what a report cycle asks DOS for
const int16_t SCREEN_ARRAY_MAX_LINES = 2000;       // the line index's capacity

extern int16_t screen_ix;      // last filled slot, 0 when empty
extern Text79 out_line;        // the line being built
extern bool full_flag;         // the error line is stored
extern bool dropped_flag;      // a line was dropped since the reset
// The report without the menu: each emitted line goes to the output channel
// (standard output, through the hook) at once and none is stored, so the
// store never fills.
extern bool report_streaming;

// Takes the block from DOS (ends the program when memory is short) and
// gives it back on the way out.
void screen_array_allocate();
void screen_array_release();
// Empties the store for a new report and grows its block when DOS has the
// memory.
void screen_array_reset();
// Bytes the block holds now.
uint32_t screen_array_bytes();

// What the layer above does with the lines while the report is built (the
// running count, the debug echo, the debug copy to the list file, the lines
// of a streamed report). emit_line calls the hook when a line is offered
// (out_line as the section built it), when it is stored (not the error
// line, nor a dropped one), and when it is done with it; a streamed report's
// line is handed over once, ready to go out. No hook: the lines are only
// stored.
enum EmitPoint : uint8_t { EMIT_OFFERED, EMIT_STORED, EMIT_DONE, EMIT_STREAMED };
using EmitHook = void (*)(EmitPoint point);
void set_emit_hook(EmitHook hook);

void emit_line();
void emit_blank();
// A line that may be longer than 79 characters: as many lines as it needs,
// each broken at a blank where it has one, the ones after the first
// indented by indent blanks. Nothing is cut.
void emit_continued(const char* text, uint16_t n, uint16_t indent);
// label, blanks, ": " and value, the colon in column 25, or in column 50
// when the label begins with three blanks.
void emit_field(const char* label, uint16_t label_length, const char* value, uint16_t value_length);
inline void emit_field(const char* label, const char* value) {
    emit_field(label, cstr_length(label), value, cstr_length(value));
}
template <uint16_t N, uint16_t M>
inline void emit_field(const Text<N>& label, const Text<M>& value) {
    emit_field(label.ch, label.length(), value.ch, value.length());
}

Text79 read_slot(int16_t slot);
// Rewrites a stored line in place; the new text is cut to the length the
// line was stored with.
void write_slot(int16_t slot, const Text79& line);
