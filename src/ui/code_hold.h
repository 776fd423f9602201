// The code of the viewers and of the information sections is read from the
// program's file while they run (hold_code in dosaccess/machine/machine.h).
// When it cannot be, the feature says why instead of opening.
#pragma once

#include "dosaccess/machine/machine.h"

// Why the code could not be loaded, as report lines and messages say it:
// "not enough memory", "program file not found", "program file of another
// build"; empty for CODE_READY.
const char* code_load_reason(CodeLoad load);

// Holds the viewers' code for one viewer; true when it can run, and then
// release_viewers() ends the hold. Otherwise, on the cleared screen, the
// status row says " Viewer not loaded: REASON. Press any key" in the
// colour of the program's messages; after a key the screen is cleared
// again and the answer is false (no hold to end).
bool hold_viewers();
void release_viewers();
