// The plan's working records: the candidates (the resident programs and
// drivers of conventional memory), the upper memory regions with their
// free blocks, the start-up files, and the choice made.
#pragma once

#include <stdint.h>
#include "base/text.h"

const uint16_t PLAN_CANDIDATES = 16;
const uint16_t PLAN_REGIONS = 8;
const uint16_t PLAN_FREE_BLOCKS = 24;
const uint16_t PLAN_EXACT_LIMIT = 6;   // candidates searched exhaustively; a heuristic beyond

enum CandidateKind : uint8_t { KIND_DRIVER, KIND_PROGRAM };

// Why a candidate stays low (or that it moves).
enum Verdict : uint8_t {
    V_MOVES,
    V_NO_ROOM,          // fits no region, or not with the others that free more
    V_TOO_BIG,          // larger than every free block
    V_SHELL,            // the command interpreter
    V_MANAGER,          // a memory manager: it provides the upper memory
    V_CURRENT,          // this program
    V_NO_LINE,          // no line of the start-up files loads it
    V_MENU_BLOCK,       // its line is in a menu block
    V_NO_FILE,          // its file cannot be read: the load size is not known
    V_MORE_BLOCKS,      // it holds more memory blocks than its own and its environment
    V_ALREADY_HIGH,     // its line loads it high already, and DOS found no room
    V_NO_LOADHIGH,      // this DOS cannot load it high
    V_LONG_LINE,        // its line is too long to be edited
    V_NO_UPPER,         // no upper memory is linked to the chain
};

struct Candidate {
    CandidateKind kind;
    Verdict verdict;
    Text8 name;              // file name without the extension, upper case
    uint16_t block;          // MCB (program) or sub-block (driver) segment
    uint16_t resident_paras; // what it holds in conventional memory, headers included
    uint16_t keep_paras;     // its own block (program) or its data (driver)
    uint16_t env_paras;      // its environment block, 0 when none
    uint32_t load_bytes;     // what it needs while it loads, 0 when not known
    uint8_t file;            // 0 the configuration file, 1 the batch file
    uint16_t line;           // from 1; 0 when no line was found
    uint8_t region;          // the region chosen, 0 when it stays
};

struct FreeBlock {
    uint8_t region;          // from 1
    uint16_t paras;
};

struct Region {
    uint16_t start, end;     // first and last paragraph
    uint16_t free_paras;     // the free blocks' paragraphs
    uint16_t largest_paras;
};

// How this DOS loads high.
enum LoadHighSyntax : uint8_t {
    SYNTAX_NONE,             // no LH and no DEVICEHIGH (before DOS 5)
    SYNTAX_PLAIN,            // DEVICEHIGH= and LH without regions: DOS takes the largest block
    SYNTAX_REGIONS,          // DEVICEHIGH /L:n= and LH /L:n
    SYNTAX_FREEDOS,          // DEVICEHIGH= into the largest region, LH /L:n
};

struct StartupFile {
    Text<64> path;           // empty: none
    Text<64> new_path;
    bool read;               // the text was read whole
    uint16_t seg;            // the text, in the plan's block
    uint16_t bytes;
    uint16_t lines;
    bool has_menu;           // it defines a boot menu
};

struct PlanState {
    uint16_t work_seg;       // the plan's DOS block, 0 when none
    char boot_drive;         // 'A'...
    LoadHighSyntax syntax;
    StartupFile files[2];
    uint16_t candidate_count;
    Candidate candidates[PLAN_CANDIDATES];
    bool candidates_dropped;
    uint16_t region_count;
    Region regions[PLAN_REGIONS];
    uint16_t free_count;
    FreeBlock free_blocks[PLAN_FREE_BLOCKS];
    bool upper_not_dos;      // upper memory exists, but DOS does not keep it (no DOS=UMB)
    bool dosbox;             // DOSBox, whose LH loads programs low
    bool unknown_dos;        // a maker whose LH and DEVICEHIGH the plan does not know
    bool dos_umb_line, dos_high_line;  // the configuration file says DOS=UMB, DOS=HIGH
    uint32_t freed_paras;
};

extern PlanState& plan;
// Empties the records for a new plan.
void plan_reset();
// The OEM number of the running DOS (INT 21h AH=30h, BH), asked by the
// plan itself: reading the start-up files (a capture's too) then needs no
// code of the report's sections.
uint8_t plan_dos_oem();
const uint8_t OEM_FREEDOS = 0xFD;

// The memory (plan_memory.cpp).
void gather_candidates();
void gather_regions();
// The start-up files (startup_files.cpp).
void find_startup_files();
bool read_startup_file(StartupFile& f);
Text<128> file_line(const StartupFile& f, uint16_t line);
void match_lines();
// The choice (plan_search.cpp).
void choose_placement();
// The edited lines and the files (plan_files.cpp): the line as the plan
// writes it, and whether it differs.
bool edited_line(uint8_t file, uint16_t line, Text<128>& text);
bool write_new_file(const StartupFile& f, uint8_t file);
