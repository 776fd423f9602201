// The debug mode's views of the DOS snapshot, called in every mode: their
// screens (debug_views.cpp, in the tail group) are reached in debug mode
// only, where start-up keeps that code.
#include "frame/debug_screens.h"
#include "base/run_config.h"
#include "dosaccess/snapshot.h"
#include "frame/debug/debug_views.h"

void read_dos_data() {
    if (run_config.debug_mode)
        read_dos_data_shown();
    else
        take_snapshot();
}

void show_dos_version() {
    if (run_config.debug_mode) show_dos_version_lines();
}
