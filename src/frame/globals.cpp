// The records filled once at start and read by every part of the program.
#include "dosaccess/snapshot.h"
#include "frame/run_config.h"

RunConfig run_config;
Selections sel;
ScreenGeometry geometry;
DosSnapshot snapshot;
