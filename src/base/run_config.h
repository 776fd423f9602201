// The run configuration: switch values, filled once at start, and the
// per-cycle section selections made by the option menu. Every layer reads
// them, so they sit below every layer.
#pragma once

#include <stdint.h>
#include "base/text.h"

// What is wrong with a /W switch (the first part that breaks its rule).
enum CaptureSwitchFault : uint8_t {
    CAPTURE_SWITCH_SOUND = 0,
    CAPTURE_SWITCH_NAME,   // more than 8 characters, or one not a letter, digit or _
    CAPTURE_SWITCH_KB,     // KB not a number from 0 to 65535
    CAPTURE_SWITCH_PAGES,  // PAGES not a number from 0 to 4096
    CAPTURE_SWITCH_MORE,   // something after PAGES
};

struct RunConfig {
    uint16_t screen_lines;       // 25, 43 or 50
    bool debug_mode;             // /D
    bool show_all;               // /A
    bool no_network;             // /N (recorded only)
    bool no_incompatible;        // /X
    bool switch_s, switch_t;     // /S and /T: recorded only
    bool write_snapshot;         // /W: write a machine snapshot
    Text<8> snapshot_name;       // /Wname (QUARN), letters, digits and _
    uint8_t capture_fault;       // CaptureSwitchFault: the part of /W that breaks its rule
    uint16_t snapshot_extended_kb;  // /Wname:KB, extended memory kept (1024)
    uint16_t snapshot_ems_pages;    // /Wname:KB:PAGES, EMS pages kept (64)
    uint16_t check_area_size;    // /C: 256, 512, 1024 or 2048 bytes
    bool umb_search_given;
    bool umb_scan_form;
    bool umb_list_form;
    uint16_t umb_start;
    uint16_t umb_interval;
    uint16_t umb_count;          // 0..10
    uint16_t umb_list[11];       // indexes 1..10
    bool hex_error;
    bool allow_new_dos;          // /V: accept DOS 7 and 8 as DOS 5+
    // /R[letters]: the report of the sections the menu letters name (all
    // that Select All gives without letters) to standard output, no menu.
    bool report_only;
    char report_letters[16];     // upper case, NUL-ended
};

extern RunConfig run_config;

// Where the report goes: the screen (the pager), the DOS device PRN, the
// list file (the menu's three), or DOS standard output (the report without
// the menu).
enum OutputDest : uint8_t { OUTPUT_SCREEN = 0, OUTPUT_PRINTER = 1, OUTPUT_FILE = 2, OUTPUT_STDOUT = 3 };

// Section selections and the output destination, all off at the top of
// every cycle; the option menu sets them.
struct Selections {
    bool sel_ram_details;
    bool sel_resident_software;
    bool sel_adapter_segment;
    bool sel_interrupts;
    bool sel_device_drivers;
    bool sel_system_info;
    bool sel_drive_info;
    bool sel_screen_info;
    bool sel_country_info;
    bool sel_memory_contents;
    bool all_selected;
    OutputDest output_dest;
    bool contents_only;
    bool drivers_alone;
    bool interrupts_alone;
};

extern Selections sel;

// Screen geometry derived from screen_lines (rows count from 1).
struct ScreenGeometry {
    uint16_t status_row;         // L - 1
    uint16_t key_row;            // L
    uint16_t page_bottom;        // L - 2
    int16_t page_rows;           // the pager's page height: L - 6, or L - 3 without RAM details
    uint8_t start_mode;          // text mode active when the program started
    bool start_font_8x8;         // it showed more than 25 rows: the 8 x 8 font
};

extern ScreenGeometry geometry;
