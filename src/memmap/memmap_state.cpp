// The memory map's state and its share of the cycle reset.
#include "memmap/memmap.h"
#include "memmap/memory_tally.h"
#include "dosaccess/services.h"
#include "memmap/walk_state.h"

constinit CurrentBlock block{};

uint16_t conventional_top;
bool chain_end;
bool past_conventional_end;
bool last_block_adjusted;
bool ems_frame_in_last_block;
uint16_t upper_start;
uint16_t upper_link;

bool resident_header_pending;
bool sft_list_pending;
bool fcb_list_pending;
bool buffer_list_pending;

uint16_t owner_cache[OWNER_CACHE_SIZE];
uint16_t owner_cache_count;

uint32_t own_paragraphs;
uint32_t unallocated_paragraphs;

void memmap_cycle_reset() {
    memory_tally_reset();
    owner_cache_count = 0;
    own_paragraphs = 0;
    unallocated_paragraphs = 0;
    resident_header_pending = true;
    sft_list_pending = true;
    fcb_list_pending = true;
    buffer_list_pending = true;
    chain_end = false;
    past_conventional_end = false;
    last_block_adjusted = false;
    ems_frame_in_last_block = false;
    upper_link = 0;
    // INT 12h in KB as paragraphs, never below the 640 KB line; a BIOS that
    // reports 1 MB or more would not fit a segment and is held at FFFFh.
    uint32_t top = (uint32_t)conventional_kb() * 64u;
    if (top < 0xA000u) top = 0xA000u;
    if (top > 0xFFFFu) top = 0xFFFFu;
    conventional_top = (uint16_t)top;
}
