/*
 * Keeps one DOS block holding the 8 KB buffer and the descriptor table for the BIOS. A view takes
 * the block, moves and reads as often as it needs, then releases it; buffer_seg links these steps.
 */
#include "viewer/block_move.h"
#include "dosaccess/machine/machine.h"
#include "report/format.h"
#include "dosaccess/services.h"

namespace {

// The buffer at offset 0 of a block of its own, the table right after it.
const uint16_t TABLE_OFFSET = MOVE_BYTES;
// Adding 15 rounds up to whole paragraphs: 8193 bytes would need 513.
const uint16_t BLOCK_PARAGRAPHS = (MOVE_BYTES + sizeof(BlockMoveTable) + 15) / 16;

// 0 means that no block is held.
uint16_t buffer_seg;

// Low byte first, 24 bits: 0x123456 is stored as 56 34 12.
void put_base(uint8_t* base, uint32_t address) {
    base[0] = (uint8_t)address;
    base[1] = (uint8_t)(address >> 8);
    base[2] = (uint8_t)(address >> 16);
}

}  // namespace

bool move_buffer_take() {
    buffer_seg = dos_allocate(BLOCK_PARAGRAPHS);
    return buffer_seg != 0;
}

void move_buffer_release() {
    if (buffer_seg == 0) return;
    dos_free(buffer_seg);
    buffer_seg = 0;
}

// Needs a successful move_buffer_take, as buffer_seg is used unchecked.
uint8_t block_move(uint32_t source) {
    BlockMoveTable table = {};
    table.source_limit = MOVE_LIMIT;
    put_base(table.source_base, source);
    table.source_access = MOVE_ACCESS;
    table.target_limit = MOVE_LIMIT;
    put_base(table.target_base, linear(buffer_seg, 0));
    table.target_access = MOVE_ACCESS;
    poke_block(buffer_seg, TABLE_OFFSET, &table, sizeof table);
    // The BIOS counts words: 4096 for 8192 bytes.
    return bios_block_move(buffer_seg, TABLE_OFFSET, MOVE_BYTES / 2);
}

void move_buffer_read(uint16_t index, uint8_t* bytes, uint16_t n) { peek_block(buffer_seg, index, bytes, n); }

Text30 block_move_error_text(uint8_t status, uint32_t source) {
    // Memory that is not held takes precedence over whatever status came back.
    if (!memory_held(source)) return "not in the snapshot";
    switch (status) {
    case 0x01: return "RAM parity error";
    case 0x02: return "Interrupt error";
    case 0x03: return "Gate address line 20h failed";
    case 0x80: return "Invalid command";
    case 0x86: return "Unsupported function";
    default: return dec_text(status);
    }
}
