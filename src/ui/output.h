// Where the report goes: the screen, the printer or the list file. Opening
// the output channel after the menu, the printed pages, closing with the
// write error report, and the way out of the program.
#pragma once

#include <stdint.h>
#include "base/run_config.h"
#include "base/text.h"

extern bool to_screen;        // the report goes to the pager
extern bool exit_requested;   // Exit was chosen: closing prepares the screen for leaving

// The menu, then the channel opened and the screen prepared for building.
void start_output();
// Opens the channel for the destination; ends the program with exit code 6
// when the file or device cannot be created.
void open_output(const Text<12>& list_file_name, OutputDest output_dest);
// The report lines in dated, numbered pages of 55 lines; then closes.
void print_report();
void write_banner();
void close_output(bool close);
[[noreturn]] void exit_program();
