// The checks every chain of tables read from DOS memory passes before the
// program believes it: file tables, FCB tables, disk buffers, directory
// structures. A table must lie in memory that exists, hold a count a DOS
// can have, cover no memory control block of the chain, and a chain must
// not link back to a table it has passed.
#pragma once

#include <stdint.h>
#include "dosaccess/machine/machine.h"

enum TableFault : uint8_t {
    TABLE_SOUND,
    TABLE_NO_MEMORY,    // outside DOS's memory, or no memory answers there
    TABLE_BAD_COUNT,    // more entries than a DOS has, or none
    TABLE_OVER_MCB,     // the table runs over a memory control block
    TABLE_LINKS_BACK,   // the chain comes back to a table it passed
    TABLE_BAD_ENTRY,    // an entry holds no name DOS writes (a table made up)
    TABLE_NO_BACK_LINK, // the next table of a two-way chain does not link back
};

// The most blocks, buffers or links a chain may have before it counts as a
// loop; also the size of a ChainGuard.
const uint16_t MAX_CHAIN_LINKS = 255;

// The links a walk has passed.
struct ChainGuard {
    uint32_t seen[MAX_CHAIN_LINKS];
    uint16_t count;
};
// The one guard the walks share (they never run inside one another).
extern ChainGuard chain_guard;
void chain_reset(ChainGuard& g);
// False when the chain was at linear address l before or has run too long.
bool chain_visit(ChainGuard& g, uint32_t l);

// [start, start + bytes) lies in conventional memory above the BIOS data
// (DOS keeps its first tables below the first MCB), in the adapter segment
// or in the HMA, and not every byte of its first paragraph reads FFh.
bool table_memory_exists(FarPtr at, uint32_t bytes);
// Some memory control block of the chain from the first MCB lies inside
// [start, start + bytes), its own block not counted.
bool covers_mcb(FarPtr at, uint32_t bytes);

// The whole check of one table of count entries of entry_size bytes behind
// a header of header_size bytes; max_count is the most entries a DOS puts
// in one table.
TableFault check_table(FarPtr at, uint16_t header_size, uint16_t count, uint16_t entry_size, uint16_t max_count);
// A file name in FCB form, as the entries of file and FCB tables hold it:
// eight and three bytes, blank-padded, of the characters a file name may
// have (05h in front stands for E5h). False for control bytes, NULs and
// the separators no name holds (". / \\ : * ? and the like): memory that
// only claims to be a table.
bool fcb_form_name(const char name[11]);
// A chain of FILES= or FCBS= blocks (header and count as the system file
// table has them).
TableFault check_file_table(FarPtr at, uint16_t count, uint16_t entry_size);

