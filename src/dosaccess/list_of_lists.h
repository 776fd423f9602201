// The one reader of the list of lists: the fields the program uses, wherever
// the running DOS version keeps them (layouts in layout/list_of_lists.h).
// Every part of the program that needs a field of the list asks here; the
// simulator writes and checks its lists by the same record and views.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include "dosaccess/layout/list_of_lists.h"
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

// The view of a list in each layout, filled into a zeroed record.
template <typename Lol>
inline void view_head(LolView& v, const Lol& l) {  // every layout, under the same names
    v.first_dpb = l.first_dpb;
    v.first_sft = l.first_sft;
    v.buffers = l.first_buffer;
    v.max_sector_bytes = l.max_sector_bytes;
    v.block_devices = l.block_devices;
    v.nul_offset = offsetof(Lol, nul_device);
}
template <typename Lol>
inline void view_dos3(LolView& v, const Lol& l) {  // DOS 3.0 and later
    view_head(v, l);
    v.cds = l.cds;
    v.fcb_table = l.fcb_table;
    v.lastdrive = l.lastdrive;
    v.fcbs_kept = l.fcbs_kept;
}
inline void view_dos4(LolView& v, const LolDos4& l) {  // DOS 4 and later
    view_dos3(v, l.common);
    v.buffers_x = l.buffers;
    v.lookahead_buffers = l.lookahead_buffers;
}

// Reads the list at snapshot.DosInfoTable by the layout of the version in
// snapshot.dos_major and dos_minor (DOS 7 and 8 keep the layout of DOS 4).
LolView read_list_of_lists();
// The segment of the first MCB, in the word in front of the list.
uint16_t first_mcb_of(FarPtr list_of_lists);
