// The screen array: the report store every section appends its lines to.
// 151 slots of 80 bytes (a length byte and 79 characters) in one DOS memory
// block: slot 0 reads as an empty line, report lines are slots 1..149, and
// slot 150 holds the overflow error line.
#pragma once

#include <stdint.h>
#include "report/text.h"

const int16_t SCREEN_ARRAY_LINES = 149;
const int16_t SCREEN_ARRAY_SLOTS = 151;
const uint16_t SCREEN_ARRAY_BYTES = 12080;

extern int16_t screen_ix;      // last filled slot, 0 when empty
extern Text79 out_line;        // the line being built
extern bool full_flag;         // the error line is stored
extern bool dropped_flag;      // a line was dropped since the reset

// Takes the block from DOS (ends the program when memory is short) and
// gives it back on the way out.
void screen_array_allocate();
void screen_array_release();
// Empties the store for a new report.
void screen_array_reset();

void emit_line();
void emit_blank();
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
void write_slot(int16_t slot, const Text79& line);
