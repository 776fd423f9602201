// The report cycle: menu, building the report, showing or printing it,
// again, until Exit is chosen in the menu.
#pragma once

[[noreturn]] void report_cycle();

#include "dosaccess/machine/machine.h"

// The steps of a cycle that the report without the menu (/R) shares: the
// per-run reset, the hold of the sections' code (with the memory map's
// reset and the driver chain pre-scan), and the chosen sections built in
// their fixed order.
void cycle_reset();
// The reset without switching Ctrl-Break checking off (the capture pass
// leaves DOS as it is).
void report_state_reset();
// Reads the sections' code from the program's file, or says why it cannot
// (then nothing else is done); report_code_release ends a hold that
// report_code_hold answered CODE_READY.
CodeLoad report_code_hold();
void report_code_release(CodeLoad load);
// The chosen sections; where their code could not be loaded, the one line
// "ERROR => Report sections not loaded: REASON".
void build_report(CodeLoad load);
