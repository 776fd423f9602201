// The assembly side of call_interrupt and call_far_entry (rmcall.S). Both
// take their arguments on the stack: assembly entry points are regparm(0)
// while the compiled code passes arguments in registers.
#pragma once

#include <stdint.h>
#include "dosaccess/machine/machine.h"

extern "C" {
__attribute__((regparm(0))) void rm_int_call(Registers* r, uint32_t number);
__attribute__((regparm(0))) void rm_far_call(Registers* r, uint32_t entry);
}
