/*
 * Copies the DOS list of lists out of memory in one block, using the layout that matches the
 * version in the snapshot, and reduces it to a version-independent LolView. Shared helpers fill
 * the fields by member name, so the compiler picks each layout's offsets.
 */
#include "dosaccess/list_of_lists.h"
#include "dosaccess/layout/list_of_lists.h"
#include "dosaccess/snapshot.h"

namespace {

// The fields every version keeps under the same names (at its own offsets).
template <typename Lol>
void view_early(LolView& v, const Lol& l) {
    v.first_dpb = l.first_dpb;
    v.first_sft = l.first_sft;
    v.buffers = l.first_buffer;
    v.max_sector_bytes = l.max_sector_bytes;
    v.block_devices = l.block_devices;
}

// The part of the view DOS 3.1 and later agree on.
void view_common(LolView& v, const LolDos31& l) {
    view_early(v, l);
    v.cds = l.cds;
    v.fcb_table = l.fcb_table;
    v.lastdrive = l.lastdrive;
    v.fcbs_kept = l.fcbs_kept;
    v.nul_offset = offsetof(LolDos31, nul_device);
}

}  // namespace

LolView read_list_of_lists() {
    // Zeroing first is what leaves fields absent from the running version at zero.
    LolView v = {};
    FarPtr lol = snapshot.DosInfoTable;
    uint16_t major = snapshot.dos_major;
    if (major <= 2) {
        LolDos2 l;
        peek_block(lol.seg, lol.off, &l, sizeof l);
        view_early(v, l);
        v.nul_offset = offsetof(LolDos2, nul_device);
    } else if (major == 3 && snapshot.dos_minor == 0) {
        // DOS 3.0 needs its own branch: its CDS pointer sits at 17h, against 16h from 3.1 on.
        LolDos30 l;
        peek_block(lol.seg, lol.off, &l, sizeof l);
        view_early(v, l);
        v.cds = l.cds;
        v.lastdrive = l.lastdrive;
        v.fcb_table = l.fcb_table;
        v.fcbs_kept = l.fcbs_kept;
        v.nul_offset = offsetof(LolDos30, nul_device);
    } else if (major == 3) {
        LolDos31 l;
        peek_block(lol.seg, lol.off, &l, sizeof l);
        view_common(v, l);
    } else {
        LolDos4 l;
        peek_block(lol.seg, lol.off, &l, sizeof l);
        // The common part starts at offset 0, so the NUL offset 22h holds here too.
        view_common(v, l.common);
        v.buffers_x = l.buffers;
        v.lookahead_buffers = l.lookahead_buffers;
    }
    return v;
}

uint16_t first_mcb_of(FarPtr lol) {
    // The cast wraps within the segment: offset 0026h reads 0024h, 0000h reads FFFEh.
    return peek_word(lol.seg, (uint16_t)(lol.off - LOL_FIRST_MCB_BEFORE));
}
