// The report pager: the report lines a page at a time between the title
// and column header rows and the status and key rows, scrolling on the
// cursor keys, and line selection with the environment release.
#pragma once

#include <stdint.h>
#include "base/text.h"

// The directory of the help file (the environment variable "QUARN"), set
// once at start.
extern Text255 help_dir;

extern int16_t report_lines;   // report lines after building: slots 1..report_lines
extern int16_t top_line;       // the line in the first page row
extern int16_t bar_line;       // the line under the selection bar
extern bool pager_done;        // Esc ended the pager
extern bool report_loading;    // the report is being built
extern bool help_available;    // the key row found the help file: F1 is offered
// Enter chose a line in the selection: the memory it names is to be shown,
// then the page again with its heads redrawn (draw_heads).
extern bool line_viewer_requested;

// The pager's part of the cycle reset: bar on line 1, the page drawn at the
// next draw_page, loading, not done.
void pager_cycle_reset();
// Draws the current page and the Home/End marks, or beeps when the last key
// could not move.
void draw_page();
// Waits for one accepted key and acts on it.
void pager_key();
// After a viewer: title line, column header, status and key rows again.
void draw_heads();
