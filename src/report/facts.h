// Facts: what the report's walks find, stated a second time as named values
// for a reader that wants the machine as data (quarn --json renders them as
// JSON). The walks state each fact where they emit its report line, so the
// lines and the data come from the one walk.
//
// A record has a kind ("memory_block", "device", ...) and fields. Records of
// a list kind are many (fact_item); an object kind is stated once
// (fact_object). Fields: a number, a 16-bit value as 4 hexadecimal digits
// (segments), a far address, a text, a flag. Without a sink (QUARN.EXE never
// installs one) every call returns at once.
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

inline bool facts_wanted() { return fact_sink != nullptr; }
void fact_item(const char* kind);
void fact_object(const char* kind);
void fact_end();
void fact_number(const char* key, uint32_t value);
void fact_hex(const char* key, uint16_t value);
void fact_address(const char* key, FarPtr p);
void fact_text(const char* key, const char* s, uint16_t n);
inline void fact_text(const char* key, const char* s) { fact_text(key, s, cstr_length(s)); }
template <uint16_t N>
inline void fact_text(const char* key, const Text<N>& t) { fact_text(key, t.ch, t.length()); }
void fact_flag(const char* key, bool value);
template <uint16_t N>
inline void fact_error_line(const Text<N>& line) {
    if (fact_sink && line.starts_with("ERROR => ")) fact_sink->error_line(line.ch, line.length());
}
