// The SYSTEM AREA section: the vector table, the BIOS and DOS data and the
// DOS kernel's blocks below the first memory block, in RAM details only.
// Its code is read from the program's file with the information sections
// while it runs.
#pragma once

void report_system_area();
