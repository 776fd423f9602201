// Line selection in the pager: a bar on one report line of the page, moved
// with the cursor keys; Del on an environment line releases that block.
#pragma once

#include <stdint.h>

// Runs the selection on the page that shows lines top..top + span; leaves
// bar_line on the selected line. True when Enter chose the line: the memory
// it names is to be shown (the layer above opens the viewer).
bool select_line(int16_t top, int16_t span);
// Releases the environment block whose line is in slot `line` of the screen
// array (when it is an environment line) and rewrites the line.
void release_environment(int16_t line);
