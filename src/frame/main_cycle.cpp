// Start-up and the report cycle.
#include "frame/program.h"
#include "dosaccess/environment.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "dosaccess/start_screen.h"
#include "frame/capture/capture.h"
#include "frame/startup/command_line.h"
#include "frame/debug_screens.h"
#include "frame/report_cycle.h"
#include "frame/plan_once.h"
#include "frame/report_once.h"
#include "base/run_config.h"
#include "frame/title.h"
#include "ui/screen_mode.h"
#include "interrupts/interrupts.h"
#include "report/screen_array.h"
#include "console/console.h"
#include "ui/pager.h"
#include "console/report_display.h"
#include "dosaccess/dos_file.h"

namespace {

// Whether a parameter is the switch of this letter (as parse_command_line
// reads them), for the decisions made before the command line is parsed.
bool switch_given(char letter) {
    char sw = get_switch_char();
    uint16_t n = parameter_count();
    for (uint16_t i = 1; i <= n; ++i) {
        Text<127> p = parameter(i);
        if (p.length() >= 2 && p.ch[0] == sw && upper_char(p.ch[1]) == letter) return true;
    }
    return false;
}

// DOS 7 and 8 (FreeDOS, Enhanced DR-DOS, Windows 9x) pass the version gate
// only with /V; their tables follow the DOS 5 rules. The switch is looked
// for before the command line is parsed, because the gate comes first.
bool new_dos_allowed() { return switch_given('V'); }

void version_gate() {
    DosVersion v = dos_version();
    snapshot.dos_major = v.major;
    snapshot.dos_minor = v.minor;
    if (v.major >= 2 && v.major <= 6) return;
    if ((v.major == 7 || v.major == 8) && new_dos_allowed()) {
        run_config.allow_new_dos = true;
        return;
    }
    stdout_line("MS-DOS version not supported");
    if (v.major == 7 || v.major == 8) stdout_line("Start QUARN /V to read DOS 7 and 8 by the rules of DOS 5");
    dos_exit(EXIT_DOS_VERSION);
}

}  // namespace

void program_main() {
    // The screen information describes the user's screen, not the one the
    // program sets up.
    keep_start_screen();
    // Before anything can change a vector: the saved vector table compares
    // against these.
    keep_startup_vectors();
    connect_report_display();
    console_init();
    version_gate();
    // The switches are read by code of the tail (start-up only). That code
    // and the debug screens' go back to DOS before the report store is
    // taken, so that the store follows the program's block (a capture's
    // code, read from the file by the parser, lies beyond it).
    parse_command_line();
    if (!switch_given('D')) release_tail_code();
    screen_array_allocate();
    read_dos_data();
    if (run_config.plan_only) plan_once();
    if (run_config.report_only) report_once();
    if (run_config.write_snapshot) capture_machine();
    set_screen_mode();
    show_title();
    help_dir = environment_value("QUARN");
    report_cycle();
}
