// Facts: what the report's walks find, stated a second time as named values
// for a reader that wants the machine as data (quarn --json renders them as
// JSON). The walks state each fact where they emit its report line, so the
// lines and the data come from the one walk.
//
// A record has a kind ("memory_block", "device", ...) and fields. Records of
// a list kind are many (fact_item); an object kind is stated once
// (fact_object). Fields: a number, a 16-bit value as 4 hexadecimal digits
// (segments), a far address, a text, a flag. Without a sink every call
// returns at once; where the machine keeps no facts (MACHINE_KEEPS_FACTS,
// QUARN.EXE) the calls are no code at all, and their names no data.
#pragma once

#include <stdint.h>
#include "base/text.h"
#include "dosaccess/machine/machine.h"

struct FactSink {
    void (*item)(const char* kind);
    void (*object)(const char* kind);
    void (*number)(const char* key, uint32_t value);
    void (*text)(const char* key, const char* s, uint16_t n);
    void (*flag)(const char* key, bool value);
    void (*end)();
    // A report line that begins with "ERROR => " (a walk that failed its
    // checks), whatever record is open.
    void (*error_line)(const char* s, uint16_t n);
};

extern const FactSink* fact_sink;

inline bool facts_wanted() { return MACHINE_KEEPS_FACTS && fact_sink != nullptr; }

// The sink's calls (facts.cpp); the fact_* below reach them only where the
// machine keeps facts.
void fact_item_out(const char* kind);
void fact_object_out(const char* kind);
void fact_end_out();
void fact_number_out(const char* key, uint32_t value);
void fact_hex_out(const char* key, uint16_t value);
void fact_address_out(const char* key, FarPtr p);
void fact_text_out(const char* key, const char* s, uint16_t n);
void fact_flag_out(const char* key, bool value);
void fact_error_line_out(const char* s, uint16_t n);

inline void fact_item(const char* kind) {
    if (MACHINE_KEEPS_FACTS) fact_item_out(kind);
}
inline void fact_object(const char* kind) {
    if (MACHINE_KEEPS_FACTS) fact_object_out(kind);
}
inline void fact_end() {
    if (MACHINE_KEEPS_FACTS) fact_end_out();
}
inline void fact_number(const char* key, uint32_t value) {
    if (MACHINE_KEEPS_FACTS) fact_number_out(key, value);
}
inline void fact_hex(const char* key, uint16_t value) {
    if (MACHINE_KEEPS_FACTS) fact_hex_out(key, value);
}
inline void fact_address(const char* key, FarPtr p) {
    if (MACHINE_KEEPS_FACTS) fact_address_out(key, p);
}
inline void fact_text(const char* key, const char* s, uint16_t n) {
    if (MACHINE_KEEPS_FACTS) fact_text_out(key, s, n);
}
inline void fact_text(const char* key, const char* s) {
    if (MACHINE_KEEPS_FACTS) fact_text_out(key, s, cstr_length(s));
}
template <uint16_t N>
inline void fact_text(const char* key, const Text<N>& t) {
    if (MACHINE_KEEPS_FACTS) fact_text_out(key, t.ch, t.length());
}
inline void fact_flag(const char* key, bool value) {
    if (MACHINE_KEEPS_FACTS) fact_flag_out(key, value);
}
template <uint16_t N>
inline void fact_error_line(const Text<N>& line) {
    if (MACHINE_KEEPS_FACTS) fact_error_line_out(line.ch, line.length());
}
