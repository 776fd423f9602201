// The records filled once at start and read by every part of the program.
#include "base/run_config.h"

RunConfig run_config;
Selections sel;
ScreenGeometry geometry;
