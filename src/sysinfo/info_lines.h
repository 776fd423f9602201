// Lines the information sections share: the section title, "label : value"
// fields, and byte figures with their size in KB.
#pragma once

#include <stdint.h>
#include "base/text.h"

// An empty line, then the title (the pager shows it in yellow).
void emit_info_title(const char* title);
// "label" blank-padded so that the colon stands in column 25, then the value.
void emit_info_field(const char* label, const char* value, uint16_t n);
template <uint16_t N>
void emit_info_field(const char* label, const Text<N>& value) {
    emit_info_field(label, value.ch, value.length());
}
inline void emit_info_field(const char* label, const char* value) {
    emit_info_field(label, value, cstr_length(value));
}
// The bytes right-aligned in 8 columns, a blank and the KB (bytes / 1024)
// right-aligned in 5 columns followed by "K": 15 characters.
Text<20> bytes_and_kb(uint32_t bytes);
// A BCD version word (major high byte, minor low byte) as "3.00".
Text<8> bcd_version(uint16_t v);
// One character between double quotes, or "none" for NUL.
Text<8> quoted_char(char c);
// The display adapter's name.
const char* adapter_text(uint8_t adapter);
