// The program's own environment and command line, read from its PSP.
#pragma once

#include <stdint.h>
#include "base/text.h"

// The value of an environment variable of this program (empty when unset).
Text255 environment_value(const char* name);
// The folder this program's file was started from, ending in a backslash
// ("C:\QUARN\"): DOS 3 and later put the program's path after the
// environment's strings (a count word 0001h, then the path). Empty on DOS 2,
// without an environment, or when the path there is no full path.
Text255 own_program_folder();
// The command tail at PSP:80h, as DOS passed it (at most 127 characters).
Text<127> command_tail_text();
// The parameters of the command tail, separated by blanks and tabs.
uint16_t parameter_count();
Text<127> parameter(uint16_t index);  // from 1
