// The program's module state as the tests start from it, in one place for
// every fixture.
#pragma once

#include <stdint.h>

#include <string>

#include "dosaccess/machine/machine.h"

namespace support {

// As a fresh start on a 25-row colour screen leaves the state before the
// option menu: the run configuration (25 lines) and the selections
// cleared, the geometry of 25 rows, an empty snapshot, the console read
// from the screen the machine set up (build the machine first), and the
// report display connected to the report store as program_main connects it.
void reset_program_state();

// "ssss:oooo" in upper-case hexadecimal.
std::string address(FarPtr p);

}  // namespace support
