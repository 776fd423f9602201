// Where the help file is and whether it is there. The key row asks at
// every draw, so this stays with the resident code while the help viewer
// itself is read from the program's file only when F1 opens it.
#pragma once

#include "base/text.h"

// The help file "QUARN.HLP", looked for in the folder help_dir names (the
// variable QUARN), then in the folder of the program's own file (DOS 3 and
// later), then in the current folder: the first place that holds it as a
// normal file; when none does, the first place tried.
Text255 help_file_path();
// The help file is there as a normal file (not hidden, system, a
// directory or a volume label). The key row offers F1 only then.
bool help_file_present();
