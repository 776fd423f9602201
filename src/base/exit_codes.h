// The program's exit codes: every way out ends the DOS process (INT 21h
// AH=4Ch) with one of them.
#pragma once

#include <stdint.h>

const uint8_t EXIT_USAGE = 0;          // the usage text was shown
const uint8_t EXIT_REPORT = 0;         // the report without the menu (/R) was written
const uint8_t EXIT_DOS_VERSION = 2;    // MS-DOS major version outside 2..6
const uint8_t EXIT_NORMAL = 3;         // Exit chosen in the option menu
const uint8_t EXIT_END_OF_INPUT = 4;   // redirected key input ran out
const uint8_t EXIT_HELP_MISSING = 5;   // the help file cannot be opened
const uint8_t EXIT_LIST_FILE = 6;      // list file or printer cannot be opened
const uint8_t EXIT_SNAPSHOT_NAME = 7;  // /W with a name or limits that break its rules
const uint8_t EXIT_NO_MEMORY = 8;      // DOS has no block for the screen array (or the snapshot)
const uint8_t EXIT_NEEDS_386 = 9;      // an 8086, 8088 or 286 (start-up code, before any 32-bit code)
const uint8_t EXIT_SNAPSHOT_WRITE = 10; // the snapshot file cannot be written (disk full)
const uint8_t EXIT_SWITCH = 11;        // /R with a letter that names no section, or /R with /W
