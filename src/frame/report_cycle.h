// The report cycle: menu, building the report, showing or printing it,
// again, until Exit is chosen in the menu.
#pragma once

[[noreturn]] void report_cycle();
