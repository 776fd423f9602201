// The program's entry. Both QUARN.EXE's start-up code and the Linux front end
// call it once; it never returns: every way out ends the DOS process
// (INT 21h AH=4Ch) with one of the exit codes below.
#pragma once

#include <stdint.h>
#include "base/exit_codes.h"
#include "base/version.h"

[[noreturn]] void program_main();
