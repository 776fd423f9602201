/*
 * Decides whether an address read from DOS can really hold the table it claims to, and keeps walks
 * along linked tables finite. A walk resets the shared guard, passes each link through chain_visit
 * before reading it, and ends at the first refusal; file table walks then hand the header's count
 * to check_file_table. The MCB test starts from snapshot.first_mcb, so that field must be filled
 * before any table is checked.
 */
#include "dosaccess/table_chain.h"
#include "dosaccess/layout/file_table.h"
#include "dosaccess/layout/mcb.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"

namespace {

const uint32_t BIOS_DATA_END = 0x00500;
const uint32_t ADAPTER_START = 0xA0000;
const uint32_t HMA_START = 0x100000;
// Exclusive end: FFFF:FFFF is linear 10FFEFh, the last byte real mode can address.
const uint32_t HMA_END = 0x10FFF0;
// No DOS keeps more MCBs than this in one chain; the overlap test stops
// there.
const uint16_t MAX_MCBS = 4096;

bool inside(uint32_t start, uint32_t end, uint32_t lo, uint32_t hi) { return start >= lo && end <= hi; }

}  // namespace

ChainGuard chain_guard;

void chain_reset(ChainGuard& g) { g.count = 0; }

bool chain_visit(ChainGuard& g, uint32_t l) {
    // Linear addresses make aliases match: 1234:0010 and 1235:0000 are both 12350h.
    for (uint16_t i = 0; i < g.count; ++i)
        if (g.seen[i] == l) return false;
    if (g.count >= MAX_CHAIN_LINKS) return false;
    g.seen[g.count++] = l;
    return true;
}

bool table_memory_exists(FarPtr at, uint32_t bytes) {
    uint32_t start = linear(at);
    uint32_t end = start + bytes;
    uint32_t top = (uint32_t)conventional_kb() * 1024u;
    // The range must fit wholly in one area; a table straddling 100000h fails although both sides
    // are allowed.
    if (!inside(start, end, BIOS_DATA_END, top) && !inside(start, end, ADAPTER_START, HMA_START) &&
        !inside(start, end, HMA_START, HMA_END))
        return false;
    for (uint16_t i = 0; i < 16; ++i)
        if (peek_byte(at.seg, (uint16_t)(at.off + i)) != 0xFF) return true;
    return false;
}

bool covers_mcb(FarPtr at, uint32_t bytes) {
    uint32_t start = linear(at);
    uint32_t end = start + bytes;
    uint16_t m = snapshot.first_mcb;
    for (uint16_t n = 0; n < MAX_MCBS; ++n) {
        McbHeader h;
        peek_block(m, 0, &h, sizeof h);
        if (!is_mcb_signature(h.signature)) return false;
        // With a table at 12340h, its own MCB at 12330h ends exactly at start and does not count;
        // one at 12350h does if end lies beyond it.
        uint32_t l = linear(m, 0);
        // The MCB of the block that holds the table lies in front of it.
        if (l + 16u > start && l < end) return true;
        if (h.signature == MCB_LAST) return false;
        // The size leaves out the MCB's own paragraph: 1000h with size 20h leads to 1021h. The
        // 32-bit sum exposes a corrupt size that would otherwise wrap to low memory.
        uint32_t next = (uint32_t)m + h.size + 1u;
        if (next > 0xFFFFu) return false;
        m = (uint16_t)next;
    }
    return false;
}

TableFault check_table(FarPtr at, uint16_t header_size, uint16_t count, uint16_t entry_size, uint16_t max_count) {
    uint32_t bytes = (uint32_t)header_size + (uint32_t)count * entry_size;
    // The header is tested alone first, so absent memory is reported as such and not as a bad
    // count.
    if (!table_memory_exists(at, header_size)) return TABLE_NO_MEMORY;
    if (count == 0 || count > max_count) return TABLE_BAD_COUNT;
    if (!table_memory_exists(at, bytes)) return TABLE_NO_MEMORY;
    if (covers_mcb(at, bytes)) return TABLE_OVER_MCB;
    return TABLE_SOUND;
}

TableFault check_file_table(FarPtr at, uint16_t count, uint16_t entry_size) {
    // FILES= and FCBS= stop at 255 entries.
    return check_table(at, sizeof(FileTableHeader), count, entry_size, 255);
}

bool fcb_form_name(const char name[11]) {
    static const char NOT_IN_NAMES[] = "\"*+,./:;<=>?[\\]|";
    for (uint16_t i = 0; i < 11; ++i) {
        uint8_t c = (uint8_t)name[i];
        // Must precede the control byte test, which refuses 05h in later positions.
        if (i == 0 && c == 0x05) continue;
        if (c < 0x20 || c == 0x7F) return false;
        for (const char* n = NOT_IN_NAMES; *n; ++n)
            if (c == (uint8_t)*n) return false;
    }
    return true;
}
