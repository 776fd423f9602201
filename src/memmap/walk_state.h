// The memory map's working state: the block in hand of the MCB walk and the
// values that live for the whole walk or the whole report, and the steps
// the walk is made of.
#pragma once

#include <stdint.h>
#include "dosaccess/machine/machine.h"
#include "base/text.h"
#include "devices/driver_table.h"
#include "dosaccess/code_table.h"

// Fields of the owner's PSP; all zero when it was not read.
struct PspDetails {
    uint16_t memory_top;
    FarPtr terminate_address;
    FarPtr ctrl_break_address;
    FarPtr critical_error_address;
    uint16_t parent_psp;
    uint16_t environment_segment;
    uint16_t handle_table_size;
    FarPtr handle_table_address;
};

// The one block the walk has in hand; overwritten by the next.
struct CurrentBlock {
    uint16_t mcb_segment;
    uint8_t signature;
    uint16_t owner;
    uint16_t size_paras;
    uint16_t next_segment;
    bool valid;
    bool is_container;          // holds an MCB chain of its own, walked next
    PspDetails psp;
    Text<128> command_tail{Zeroed{}};
    bool is_environment_block;
    bool is_program_block;
    bool check_environment;
    uint16_t env_count_offset;
    bool env_end_found;
    bool psp_details_valid;
    Text79 owner_name{Zeroed{}};
    Text79 block_remark{Zeroed{}};
    bool released_environment;
    Text255 released_program_name{Zeroed{}};
};

extern CurrentBlock block;

// Walk-wide values.
extern uint16_t conventional_top;      // paragraphs, at least A000h
extern bool chain_end;
extern bool past_conventional_end;     // a 'Z' block below the top was met
extern bool last_block_adjusted;
extern bool ems_frame_in_last_block;
extern uint16_t upper_start;           // start of the upper chain, 0 when none
// The MCB above the top that the last block below it links to (DOSBox's
// 9FFFh block leads to its UMB at D000h this way), 0 when none.
extern uint16_t upper_link;

// Once-per-report flags of the RAM details lines.
extern bool resident_header_pending;
extern bool sft_list_pending;
extern bool fcb_list_pending;
extern bool buffer_list_pending;

// The owner-name cache: the owners in the data group, searched at every
// block; their names, read on a hit, in the sections' code memory after
// the drivers' port details.
const uint16_t OWNER_CACHE_SIZE = 40;
extern uint16_t owner_cache[OWNER_CACHE_SIZE];
extern uint16_t owner_cache_count;
constexpr CodeTable<Text<60>, OWNER_CACHE_SIZE> owner_names{CODE_SECTIONS, port_table.end()};
static_assert(owner_names.fits(), "the owners' names fit the sections' code memory");

// The walk's steps (mcb_walk.cpp).
void read_block();
void check_header(uint16_t segment);
void read_psp_details();
void read_command_tail();
void find_environment_end(uint16_t segment, uint32_t byte_limit);
// All the memory owner holds: the paragraphs of its blocks in the first
// chain (and in the chain of the walk in hand when that is another one),
// as the memory summary counts them.
uint32_t program_paragraphs(uint16_t owner);

// Character classes (char_classes.cpp).
bool is_name_char(uint8_t c);
bool is_path_char(uint8_t c);
template <uint16_t N>
bool is_bad_name(const Text<N>& t) {
    if (t.empty() || t.ch[0] == ' ') return true;
    for (uint16_t i = 1; i < t.length(); ++i)
        if (t.ch[i] != ' ' && t.ch[i - 1] == ' ') return true;
    return false;
}

// Owner classification (owner.cpp).
void classify_owner();

// The block's report lines (ram_details.cpp) and the DOS system block's
// details (system_blocks.cpp).
void report_block();
void list_system_block();
// The file tables, FCB tables and disk buffers, once a report.
void list_dos_tables();
void list_disk_buffers();
void list_directory_structure();

// Upper memory (upper_memory.cpp).
void find_upper_chain();
bool probe_upper_candidate(uint16_t segment);
