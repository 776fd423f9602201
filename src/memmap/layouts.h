// The DOS structures the memory map reads, as they lie in memory. Each is
// copied out of guest memory with peek_block; no pointer into it is kept.
#pragma once

#include <stdint.h>
#include "dosaccess/layout/file_table.h"
#include "dosaccess/layout/list_of_lists.h"
#include "dosaccess/layout/mcb.h"
#include "dosaccess/layout/psp.h"
#include "dosaccess/layout/stacks.h"
#include "dosaccess/machine/machine.h"

// Offsets in the list of lists that the memory map reads itself, taken from
// the layouts; the DOS3 ones are the 3.1 to 3.3 offsets.
const uint16_t LOL_DRIVE_FIRST = offsetof(LolDos2, first_dpb);         // 00h first drive parameter block
const uint16_t LOL_BUFFERS_DOS2 = offsetof(LolDos2, first_buffer);     // 13h first disk buffer (DOS 2 and 3.0)
const uint16_t LOL_BUFFERS_DOS3 = offsetof(LolDos31, first_buffer);    // 12h DOS 3 first buffer; DOS 4 buffer record
const uint16_t LOL_FCB_KEEP_DOS4 = offsetof(LolDos31, fcbs_kept);      // 1Eh FCBS=x,y: the y
const uint16_t LOL_LASTDRIVE_DOS3 = offsetof(LolDos31, lastdrive);     // 21h number of directory structures
const uint16_t LOL_LASTDRIVE_DOS30 = offsetof(LolDos30, lastdrive);    // 1Bh the same on DOS 3.0
const uint16_t LOL_BUFFERS_AHEAD = offsetof(LolDos4, lookahead_buffers);  // 41h DOS 5+: BUFFERS=x,y: the y
