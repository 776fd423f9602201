// The screen furniture that the pager, the menu and the output start share:
// the title line, the RAM details column header, the status row and the key
// row, and the colouring of report lines.
#pragma once

#include <stdint.h>
#include "base/text.h"

// Row 1: the program's name and version on light grey; in debug mode a
// second row says so. Leaves the cursor at the start of the next row.
void draw_title_line();
// The three RAM details header lines, written to the output channel (the
// console rows 2 to 4 when the report goes to the screen).
void draw_column_header();
// The left part of the status row ("  Loading " while the report is built)
// and the whole key row.
void draw_footer();
// "Keys : " and the up and down arrows at the cursor: how a key row begins.
void write_key_arrows();
// The free memory figures on the status row; then the page window.
void draw_free_memory();
// The console window of the report page: rows 5 (under the column header)
// or 2 to the row above the status row.
void set_page_window();
// Enter and the memory viewer have something to work on: a section whose
// lines carry addresses was selected.
bool lines_selectable();

void line_colour(const Text79& line);
// Writes the line at the cursor: up to the first "PSP" in white and the
// rest in light red, or the whole line in its line colour.
void draw_report_line(const Text79& line);
