// The switches: parsed once at start into run_config.
#pragma once

#include <stdint.h>
#include "report/text.h"

// Fills run_config from the parameters (all but screen_lines); /? writes
// the usage text to standard output and ends the program with exit code 0.
void parse_command_line();
// The first four characters read as upper-case hexadecimal digits; a
// character that is not one sets run_config.hex_error and counts as 0.
uint16_t hex_value(const char* s, uint16_t n);
template <uint16_t N>
inline uint16_t hex_value(const Text<N>& t) { return hex_value(t.ch, t.length()); }
