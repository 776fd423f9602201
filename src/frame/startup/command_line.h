// The switches: parsed once at start into run_config.
#pragma once

#include <stdint.h>
#include "base/text.h"

// Fills run_config from the parameters (all but screen_lines); /? writes
// the usage text to standard output and ends the program with exit code 0.
void parse_command_line();
