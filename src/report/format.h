// Pieces of report lines: hexadecimal words and addresses, runs of blanks,
// size suffixes and decimal numbers; and the upper-case hexadecimal digits
// read back from such lines and from answers.
#pragma once

#include <stdint.h>
#include "base/text.h"

Text<4> hex_word(uint16_t value);
Text<2> hex_byte(uint8_t value);
Text<9> hex_address(uint16_t seg, uint16_t off);
Text255 spaces(int16_t n);
Text<21> size_text(uint16_t size);
// Decimal without leading blanks.
Text<10> dec_text(uint32_t value);
// Decimal right-aligned in a field of width characters; written in full
// when wider than the field.
Text<20> dec_right(uint32_t value, uint16_t width);
// Decimal with a leading zero below 10 (two digits for 0..99).
Text<10> dec_2(uint32_t value);

// 0..9 and A..F (upper case only), and the value of such a digit.
bool is_hex_digit(char c);
// A character of a list or snapshot file name: a digit, an upper-case
// letter or _.
bool file_name_char(char c);
uint8_t hex_digit_value(char c);
// The first four characters read as upper-case hexadecimal digits; a
// character that is not one sets run_config.hex_error and counts as 0.
uint16_t hex_value(const char* s, uint16_t n);
template <uint16_t N>
inline uint16_t hex_value(const Text<N>& t) { return hex_value(t.ch, t.length()); }
