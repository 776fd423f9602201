// QUARN /W: a snapshot of this machine in NAME.SNP (see
// dosaccess/machine/snapshot_format.h), written without the title, the menu
// or a mode change. Ends the program: exit code 0 and one line on standard
// output with the file and its size, or a line and EXIT_SNAPSHOT_NAME,
// EXIT_NO_MEMORY or EXIT_SNAPSHOT_WRITE (no file is left behind then).
#pragma once

[[noreturn]] void capture_machine();
