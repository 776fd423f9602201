// The help file viewer (F1 in the pager): the plain text file QUARN.HLP in
// the directory named by the environment variable QUARN, shown in pages of
// a fixed number of lines, three pages held in memory at a time.
#pragma once

#include "ui/pager_views.h"

#include <stdint.h>
#include "base/text.h"
#include "ui/help_file.h"


// Shows the file in pages of `rows` lines (at most 50) on rows 2 to
// rows + 1 under a title row, until Esc; clears the screen at the end.
// A file that cannot be opened ends the program with exit code 5.
void help_viewer(const Text255& path, uint16_t rows);
// The number of lines of a text file; 0 when it cannot be opened.
uint32_t count_lines(const Text255& path);

