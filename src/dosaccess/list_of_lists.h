// The one reader of the list of lists: the fields the program uses, wherever
// the running DOS version keeps them (layouts in layout/list_of_lists.h).
// Every part of the program that needs a field of the list asks here.
#pragma once

#include <stdint.h>
#include "dosaccess/machine/machine.h"

// Fields a version does not have stay zero.
struct LolView {
    FarPtr first_dpb;
    FarPtr first_sft;
    FarPtr buffers;            // DOS 2/3 the first disk buffer, DOS 4 the buffer record,
                               // DOS 5+ the buffer information record
    FarPtr cds;
    FarPtr fcb_table;
    uint16_t max_sector_bytes;
    uint8_t block_devices;
    uint8_t lastdrive;         // directory structures (DOS 3+)
    uint16_t fcbs_kept;        // the y of FCBS=x,y (DOS 3+)
    uint16_t nul_offset;       // the NUL device header, from the start of the list
    uint16_t buffers_x;        // DOS 4+: the x of BUFFERS=x,y
    uint16_t lookahead_buffers;  // DOS 4+: the y
};

// Reads the list at snapshot.DosInfoTable by the layout of the version in
// snapshot.dos_major and dos_minor (DOS 7 and 8 keep the layout of DOS 4).
LolView read_list_of_lists();
// The segment of the first MCB, in the word in front of the list.
uint16_t first_mcb_of(FarPtr list_of_lists);
