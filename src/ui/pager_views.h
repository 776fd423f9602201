// The views the pager opens with F1, F2 and F3. Their code is in the
// viewers' folder (viewer/), which is read from the program's file while a
// view runs; the pager declares here what it calls, so that it needs no
// header of the viewers.
#pragma once

// F1: the help file in pages of L - 3 lines (L = screen_lines).
void show_help();
// F2: the ASCII table on the cleared whole screen, until a key.
void ascii_table();
// F3: the system file table unless /X is given, then the FCB table on DOS 3
// and later when SHARE is not installed.
void show_file_tables();
