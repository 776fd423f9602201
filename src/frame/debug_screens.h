// The debug mode's views of the DOS snapshot (/D).
#pragma once

// Takes the snapshot; in debug mode on the "READING ROM-DOS DATA" screen,
// a row for each step, and waits for a key (leaving it for the title).
void read_dos_data();
// Debug mode: the snapshot's values as "Dos version = " lines from row 3.
void show_dos_version();
