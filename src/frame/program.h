// The program's entry. Both QUARN.EXE's start-up code and the Linux front end
// call it once; it never returns: every way out ends the DOS process
// (INT 21h AH=4Ch) with one of the exit codes below.
#pragma once

#include <stdint.h>

// The name and version on the title line and in list files and printouts
// (quarn --version shows it too).
const char PROGRAM_VERSION[] = "QUARN V6.00b";

const uint8_t EXIT_USAGE = 0;          // the usage text was shown
const uint8_t EXIT_REPORT = 0;         // the report without the menu (/R) was written
const uint8_t EXIT_DOS_VERSION = 2;    // MS-DOS major version outside 2..6
const uint8_t EXIT_NORMAL = 3;         // Exit chosen in the option menu
const uint8_t EXIT_END_OF_INPUT = 4;   // redirected key input ran out
const uint8_t EXIT_HELP_MISSING = 5;   // the help file cannot be opened
const uint8_t EXIT_LIST_FILE = 6;      // list file or printer cannot be opened

[[noreturn]] void program_main();

// Redirected key input ran out: leaves the program with EXIT_END_OF_INPUT,
// the screen set back to the mode the program started in.
[[noreturn]] void end_of_input();
