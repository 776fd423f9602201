// The file table viewer (F3 in the pager): the system file table and the
// FCB table, one row per entry that is open or has held a file, with its
// open count, file name, owner PSP, status and the owning program's name as
// the RAM details lines in the screen array give it. Reads DOS memory only.
#pragma once

#include "ui/pager_views.h"

#include <stdint.h>
#include "base/text.h"

const uint16_t FILE_TABLE_SFT = 0;  // the system file table
const uint16_t FILE_TABLE_FCB = 1;  // the FCB table

// Lists the table whose first block is at seg:off, then the totals, and
// waits for a key on the status row (which clears the screen). Runs on a
// cleared whole screen.
void show_file_table(uint16_t kind, uint16_t seg, uint16_t off);
// The title row and the column heads, from the cursor (column 1).
void file_table_header(uint16_t kind);
// The owner text of one entry: the first word of the owner name on the
// report line "PSP  xxxx" (" ?" added for an entry not in use), or the hint
// to select RAM details for the first listed entry of a table when the
// report has no such lines.
Text<40> find_owner_name(uint16_t owner_psp, uint16_t open_count);

