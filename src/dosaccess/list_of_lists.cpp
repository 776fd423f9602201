/*
 * Copies the list out of DOS memory in the running version's layout and reduces it to one
 * version-independent record.
 */
#include "dosaccess/list_of_lists.h"
#include "dosaccess/snapshot.h"

LolView read_list_of_lists() {
    // The DOS 2 branch never sets cds or lastdrive, so their zeros come from here.
    LolView v = {};
    FarPtr lol = snapshot.DosInfoTable;
    uint16_t major = snapshot.dos_major;
    if (major <= 2) {
        LolDos2 l;
        peek_block(lol.seg, lol.off, &l, sizeof l);
        view_head(v, l);
    } else if (major == 3 && snapshot.dos_minor == 0) {
        LolDos30 l;
        peek_block(lol.seg, lol.off, &l, sizeof l);
        view_dos3(v, l);
    } else if (major == 3) {
        LolDos31 l;
        peek_block(lol.seg, lol.off, &l, sizeof l);
        view_dos3(v, l);
    } else {
        LolDos4 l;
        peek_block(lol.seg, lol.off, &l, sizeof l);
        view_dos4(v, l);
    }
    return v;
}

uint16_t first_mcb_of(FarPtr lol) {
    // The cast keeps the offset 16-bit: 0026h gives 0024h, 0000h wraps to FFFEh.
    return peek_word(lol.seg, (uint16_t)(lol.off - LOL_FIRST_MCB_BEFORE));
}
