// Where the help file is and whether it is there. The key row asks at
// every draw, so this stays with the resident code while the help viewer
// itself is read from the program's file only when F1 opens it.
#pragma once

#include "base/text.h"

// The help file: help_dir, a backslash (unless help_dir already ends in
// one) and "QUARN.HLP".
Text255 help_file_path();
// The help file is there as a normal file (not hidden, system, a
// directory or a volume label). The key row offers F1 only then.
bool help_file_present();
