// The two prompts after the menu when the report is printed or written to
// a file: the list file name and a label printed above the first page.
#pragma once

#include "base/text.h"

extern Text<12> list_file_name;  // name and ".LST"
extern Text<20> pc_info;

void ask_list_file();
void ask_pc_info();
