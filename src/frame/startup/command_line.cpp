// The switches, parsed once at start into run_config.
#include "frame/startup/command_line.h"
#include "dosaccess/environment.h"
#include "dosaccess/services.h"
#include "frame/program.h"
#include "dosaccess/dos_file.h"
#include "base/run_config.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "console/console.h"
#include "ui/code_hold.h"

namespace {

const char* const usage_text[] = {
    "The Orvantis",
    "",
    "QUARN [/25 | /43 | /50] [/Cx] [/D] [/A] [/N] [/X] [/Uxxxx...]",
    "",
    "  /Cx   Check unused area in Reserved memory",
    "          /C1  check area of  256 bytes",
    "          /C2  check area of  512 bytes",
    "          /C3  check area of 1024 bytes",
    "          /C4  check area of 2048 bytes (default)",
    "  /D    Debug mode",
    "  /A    Show all information, even under MS-Windows",
    "  /N    Disable network detection",
    "  /X    Disable incompatible functions",
    "  /U    Start search for first upper MCB",
    "          /U           start at address A000h, interval 0001h (default)",
    "          /Uxxxx-      start at address xxxxh, interval 0001h",
    "          /Uxxxx-yyyy  start at address xxxxh, interval yyyyh",
    "          /Uxxxx...    start at address xxxxh, max 10 addresses",
    "  /25   25 lines per screen",
    "  /43   43 lines per screen (EGA)",
    "  /50   50 lines per screen (VGA)",
    // The switches this program adds, one line each, after the lines above.
    "  /P    Upper memory plan: what to load high, CONFIG.NEW and AUTOEXEC.NEW",
    "  /R    Report to standard output, no menu: /R[RETIDSVNCAU], all without letters",
    "  /V    Accept DOS 7 and 8 (FreeDOS, DR-DOS, Windows 9x), read as DOS 5",
    "  /W    Write a snapshot of this PC: /W[name][:KB[:PAGES]] (QUARN.SNP)",
};

const uint16_t UMB_DEFAULT_START = 0xA000;
const uint16_t UMB_MAX_ADDRESSES = 10;

typedef Text<42> Param;

// The value of the four characters of p from position from (1-based).
uint16_t hex_at1(const Param& p, uint16_t from) {
    Text<4> digits = p.range1<4>(from, (uint16_t)(from + 3));
    return hex_value(digits);
}

void default_search() {
    run_config.umb_scan_form = true;
    run_config.umb_start = UMB_DEFAULT_START;
    run_config.umb_interval = 1;
}

// /U in its three forms; sets address_invalid for a segment below A000h.
void parse_u(const Param& p, bool& address_invalid) {
    uint16_t n = p.length();
    if (n == 2) {
        run_config.umb_search_given = true;
        default_search();
    } else if (n >= 7 && p.at1(7) == '-') {
        run_config.umb_search_given = true;
        run_config.umb_scan_form = true;
        run_config.umb_start = hex_at1(p, 3);
        if (run_config.umb_start < UMB_DEFAULT_START) address_invalid = true;
        run_config.umb_interval = 1;
        if (n == 11) {
            uint16_t v = hex_at1(p, 8);
            run_config.umb_interval = v == 0 ? 1 : v;
        }
    } else if (n > 5) {
        run_config.umb_search_given = true;
        run_config.umb_list_form = true;
        uint16_t count = (uint16_t)((n - 2) / 4);
        if (count > UMB_MAX_ADDRESSES) count = UMB_MAX_ADDRESSES;
        run_config.umb_count = count;
        for (uint16_t j = 1; j <= count; ++j) {
            run_config.umb_list[j] = hex_at1(p, (uint16_t)(4 * (j - 1) + 3));
            if (run_config.umb_list[j] < UMB_DEFAULT_START) address_invalid = true;
        }
    }
    // Neither mark is cleared between parameters: one bad /U also
    // discards every later one.
    if (run_config.hex_error || address_invalid) {
        run_config.umb_search_given = false;
        run_config.umb_scan_form = false;
        run_config.umb_list_form = false;
    }
}

uint16_t check_size(char c) {
    switch (c) {
    case '1': return 256;
    case '2': return 512;
    case '3': return 1024;
    default: return 2048;
    }
}

void sort_umb_list() {
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (uint16_t j = 1; j < run_config.umb_count; ++j) {
            if (run_config.umb_list[j + 1] < run_config.umb_list[j]) {
                uint16_t t = run_config.umb_list[j];
                run_config.umb_list[j] = run_config.umb_list[j + 1];
                run_config.umb_list[j + 1] = t;
                swapped = true;
            }
        }
    }
}

// The letters /R takes: the hot keys of the menu's report sections (and A,
// Select All).
const char REPORT_LETTERS[] = "RETIDSVNCAU";

bool report_letter(char c) {
    for (const char* l = REPORT_LETTERS; *l; ++l)
        if (*l == c) return true;
    return false;
}

// /R and the menu letters after it; the last /R given counts. The letters
// end at the switch character, and what follows it is a switch of its own
// (so /R/S is /R /S, as DOS commands read /A/B). Returns the position of
// that switch character, 0 when the letters run to the end.
uint16_t take_report_letters(const Param& p, char sw) {
    run_config.report_only = true;
    uint16_t n = 0;
    uint16_t i = 2;
    for (; i < p.length() && p.ch[i] != sw; ++i)
        if (n + 1u < sizeof run_config.report_letters) run_config.report_letters[n++] = p.ch[i];
    run_config.report_letters[n] = 0;
    return i < p.length() ? i : 0;
}

// A decimal number of at most five digits ending at ':' or the end; false
// for anything else or a value over the limit.
bool decimal_at(const Param& p, uint16_t& i, uint16_t limit, uint16_t& value) {
    uint32_t v = 0;
    uint16_t digits = 0;
    while (i < p.length() && p.ch[i] >= '0' && p.ch[i] <= '9' && digits < 6) {
        v = v * 10 + (uint32_t)(p.ch[i++] - '0');
        ++digits;
    }
    if (digits == 0 || v > limit || (i < p.length() && p.ch[i] != ':')) return false;
    value = (uint16_t)v;
    return true;
}

// What /W without a name or limits writes: QUARN.SNP with 1024 KB of
// extended memory and 64 EMS pages.
void snapshot_defaults() {
    run_config.snapshot_name = "QUARN";
    run_config.capture_fault = CAPTURE_SWITCH_SOUND;
    run_config.snapshot_extended_kb = 1024;
    run_config.snapshot_ems_pages = 64;
}

// /W[name][:KB[:PAGES]] ("write a snapshot"): the snapshot's file name
// (the list file's rules: up to 8 letters, digits or _, QUARN when none is
// given), the kilobytes of extended memory and the EMS pages it keeps. The
// first part that breaks its rule is the one the capture names.
void parse_capture_switch(const Param& p) {
    run_config.write_snapshot = true;
    snapshot_defaults();
    uint16_t i = 2;
    Text<8> name;
    bool name_bad = false;
    while (i < p.length() && p.ch[i] != ':') {
        if (!file_name_char(p.ch[i]) || name.length() == 8) name_bad = true;
        name.append(p.ch[i++]);
    }
    if (!name.empty()) run_config.snapshot_name = name;
    uint8_t fault = name_bad ? CAPTURE_SWITCH_NAME : CAPTURE_SWITCH_SOUND;
    if (i < p.length() && !decimal_at(p, ++i, 65535, run_config.snapshot_extended_kb) && !fault)
        fault = CAPTURE_SWITCH_KB;
    if (i < p.length() && !decimal_at(p, ++i, 4096, run_config.snapshot_ems_pages) && !fault)
        fault = CAPTURE_SWITCH_PAGES;
    if (i < p.length() && !fault) fault = CAPTURE_SWITCH_MORE;
    run_config.capture_fault = fault;
}

// A switch refused as a whole: the line on DOS standard error (the screen,
// also when the report goes to a file) and EXIT_SWITCH.
[[noreturn]] void refuse_switch(const Text79& line) {
    stderr_line(line);
    screen_array_release();
    dos_exit(EXIT_SWITCH);
}

// /R's letters must each name a section; under /X Country Information is
// not to be had. The line names every letter refused.
void check_report_letters() {
    Text79 unknown;
    bool country = false;
    for (const char* l = run_config.report_letters; *l; ++l) {
        if (!report_letter(*l)) {
            if (unknown.length() < 16) unknown.append(*l);
        } else if (*l == 'C' && run_config.no_incompatible) {
            country = true;
        }
    }
    if (!unknown.empty()) {
        Text79 line = "Error => /R: no section has the letter ";
        line += unknown;
        line += " (sections: R E T I D S V N C A U)";
        refuse_switch(line);
    }
    if (country) refuse_switch("Error => /R: Country Information (C) is switched off by /X");
    if (run_config.write_snapshot)
        refuse_switch("Error => /R and /W exclude each other: run QUARN once for each");
}

// A /W whose name or limits break their rules ends the program here, the
// part that breaks its rule named, before the capture takes anything.
void refuse_capture_fault() {
    const char* line;
    switch (run_config.capture_fault) {
    case CAPTURE_SWITCH_NAME: line = "Error => /Wname: the name takes up to 8 letters, digits or _"; break;
    case CAPTURE_SWITCH_KB: line = "Error => /Wname:KB: KB is a number from 0 to 65535"; break;
    case CAPTURE_SWITCH_PAGES: line = "Error => /Wname:KB:PAGES: PAGES is a number from 0 to 4096"; break;
    case CAPTURE_SWITCH_MORE: line = "Error => /Wname:KB:PAGES: nothing may follow PAGES"; break;
    default: return;
    }
    stdout_line(line);
    dos_exit(EXIT_SNAPSHOT_NAME);
}

// The capture's code is read from the program's file while the tail is
// still there to say why it cannot be, and the code of the sections and
// the viewers the capture runs, and of its part after the pass, is tried
// (read and given back) for the same reason: their texts stay out of the program's data. A capture
// without them ends here, with the exit code of memory that cannot be
// had; once the file has given them, only memory can fail the capture.
CodeLoad try_code(CodeGroup group) {
    const CodeLoad load = hold_code(group);
    if (load == CODE_READY) release_code(group);
    return load;
}

void hold_capture_code() {
    refuse_capture_fault();
    CodeLoad load = try_code(CODE_SECTIONS);
    if (load == CODE_READY) load = try_code(CODE_VIEWERS);
    if (load == CODE_READY) load = try_code(CODE_CAPTURE_LATE);
    if (load == CODE_READY) load = hold_code(CODE_CAPTURE);
    if (load == CODE_READY) return;
    if (load == CODE_NO_MEMORY) {
        stdout_line("Not enough memory for the snapshot");
    } else {
        Text79 line = "Error => Code for the snapshot not loaded: ";
        line += code_load_reason(load);
        stdout_chars(line.ch, line.length());
        stdout_line("");
    }
    dos_exit(EXIT_NO_MEMORY);
}

[[noreturn]] void show_usage() {
    for (const char* line : usage_text) stdout_line(line);
    screen_array_release();
    dos_exit(EXIT_USAGE);
}

}  // namespace

void parse_command_line() {
    run_config.debug_mode = false;
    run_config.show_all = false;
    run_config.no_network = false;
    run_config.no_incompatible = false;
    run_config.switch_s = false;
    run_config.switch_t = false;
    run_config.write_snapshot = false;
    snapshot_defaults();
    run_config.umb_search_given = false;
    run_config.umb_scan_form = false;
    run_config.umb_list_form = false;
    run_config.hex_error = false;
    run_config.allow_new_dos = false;
    run_config.report_only = false;
    run_config.report_letters[0] = 0;
    run_config.plan_only = false;
    bool c_given = false;
    bool address_invalid = false;

    char sw = get_switch_char();
    uint16_t count = parameter_count();
    for (uint16_t i = 1; i <= count; ++i) {
        Param p = parameter(i);
        p.upper();
        // /R hands back what follows its letters as one more parameter.
        for (bool again = true; again;) {
            again = false;
            if (p.length() < 2 || p.ch[0] != sw) break;
            switch (p.ch[1]) {
            case 'C':
                c_given = true;
                run_config.check_area_size = check_size(p.at1(3));
                break;
            case 'D': run_config.debug_mode = true; break;
            case 'S': run_config.switch_s = true; break;
            case 'T': run_config.switch_t = true; break;
            case 'A': run_config.show_all = true; break;
            case 'N': run_config.no_network = true; break;
            case 'X': run_config.no_incompatible = true; break;
            case 'U': parse_u(p, address_invalid); break;
            // Accepts DOS 7 and 8 with the rules of DOS 5 and later.
            case 'V': run_config.allow_new_dos = true; break;
            case 'R': {
                uint16_t rest = take_report_letters(p, sw);
                if (rest) {
                    p = p.range1<42>((uint16_t)(rest + 1), p.length());
                    again = true;
                }
                break;
            }
            case 'W': parse_capture_switch(p); break;
            // The upper memory plan to standard output and the .NEW files.
            case 'P': run_config.plan_only = true; break;
            case '?': show_usage();
            default: break;
            }
        }
    }
    if (run_config.report_only) check_report_letters();

    // The report without the menu reads no keys: debug mode's step screen
    // and its key after every line have no place in it.
    if (run_config.report_only || run_config.plan_only) run_config.debug_mode = false;
    if (!c_given) run_config.check_area_size = 2048;
    if (!run_config.umb_search_given)
        default_search();
    else if (run_config.umb_list_form)
        sort_umb_list();
    if (run_config.write_snapshot && !run_config.report_only && !run_config.plan_only) hold_capture_code();
}
