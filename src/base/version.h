// The program's name and version.
#pragma once

// On the title line and in list files and printouts (quarn --version shows
// it too).
const char PROGRAM_VERSION[] = "QUARN V6.00b";
