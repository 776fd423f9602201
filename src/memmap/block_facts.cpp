// The memory block in hand as facts (quarn --json): what its report lines
// say, as fields.
#include "memmap/memory_tally.h"
#include "dosaccess/snapshot.h"
#include "memmap/walk_state.h"
#include "report/facts.h"

namespace {

// The order decides: 0 is also below first_mcb, so free blocks must be caught before "system".
const char* block_kind() {
    if (block.owner == 0) return "free";
    if (block.is_program_block) return "program";
    if (block.is_environment_block) return "environment";
    if (block.owner < snapshot.first_mcb) return "system";
    return "data";
}

}  // namespace

// Must run before report_block, which may clear the command tail, extends the owner name and moves
// mcb_segment on.
void block_facts() {
    if (!facts_wanted()) return;
    fact_item("memory_blocks");
    fact_hex("mcb", block.mcb_segment);
    fact_text("area", block.mcb_segment >= conventional_top ? "upper" : "conventional");
    fact_number("paragraphs", block.size_paras);
    // Widened first: 1000h paragraphs are 65536 bytes, one more than 16 bits hold.
    fact_number("bytes", (uint32_t)block.size_paras * 16u);
    fact_text("kind", block_kind());
    fact_hex("owner", block.owner);
    fact_text("owner_name", block.owner_name);
    if (block.is_program_block) {
        fact_text("command_tail", block.command_tail);
        fact_hex("environment", block.psp.environment_segment);
        fact_hex("parent", block.psp.parent_psp);
    }
    // The name outlives its block, so the flag must vouch for it.
    if (block.owner == 0 && block.released_environment) fact_text("released_environment_of", block.released_program_name);
    // An empty block's successor is also at mcb_segment + 1; the size tells it from a container.
    fact_flag("contains_chain", block.next_segment == (uint16_t)(block.mcb_segment + 1) && block.size_paras > 0);
    fact_end();
}
