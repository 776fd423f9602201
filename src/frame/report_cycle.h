// The report cycle: menu, building the report, showing or printing it,
// again, until Exit is chosen in the menu.
#pragma once

[[noreturn]] void report_cycle();

// The steps of a cycle that the report without the menu (/R) shares: the
// per-run reset, the driver chain pre-scan, and the chosen sections built
// in their fixed order.
void cycle_reset();
// The reset without switching Ctrl-Break checking off (the capture pass
// leaves DOS as it is).
void report_state_reset();
void driver_prescan_walk();
void build_report();
