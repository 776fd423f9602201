// The debug mode's screens (/D), in the tail group: the code is kept only
// when /D or /W is among the switches (debug_screens.h calls them).
#pragma once

// Takes the snapshot on the "READING ROM-DOS DATA" screen, a row for each
// step, and waits for a key (leaving it for the title).
void read_dos_data_shown();
// The snapshot's values as "Dos version = " lines from row 3.
void show_dos_version_lines();
