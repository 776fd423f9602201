// /P: as /R, no title screen, no mode change, no keys; the memory is walked
// as for every report (no lines of its own), then the plan's lines go to
// standard output and its .NEW files are written. Exit code 0, or
// EXIT_PLAN_FILES when a start-up file cannot be read, a .NEW file cannot
// be written, or the plan's code cannot be loaded (its line says why).
#include "frame/plan_once.h"
#include "base/exit_codes.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "frame/program.h"
#include "frame/report_cycle.h"
#include "memmap/memmap.h"
#include "plan/plan.h"
#include "report/screen_array.h"
#include "ui/code_hold.h"
#include "console/out_channel.h"

void plan_once() {
    cycle_reset();
    report_streaming = true;
    channel_open(OUTPUT_STDOUT, "");
    // The walks are the report's sections' code; without it there is no
    // plan either.
    const CodeLoad sections = report_code_hold();
    if (sections != CODE_READY) {
        out_line = "ERROR => Report sections not loaded: ";
        out_line += code_load_reason(sections);
        emit_line();
        report_streaming = false;
        channel_close();
        screen_array_release();
        dos_exit(EXIT_PLAN_FILES);
    }
    walk_chain(snapshot.first_mcb);
    walk_upper_memory();
    uint8_t code = EXIT_REPORT;
    const CodeLoad load = hold_code(CODE_PLAN);
    if (load != CODE_READY) {
        out_line = "ERROR => Upper memory plan not loaded: ";
        out_line += code_load_reason(load);
        emit_line();
        code = EXIT_PLAN_FILES;
    } else {
        if (report_upper_plan(true) != PLAN_FILES_WRITTEN) code = EXIT_PLAN_FILES;
        release_code(CODE_PLAN);
    }
    report_code_release(sections);
    report_streaming = false;
    channel_close();
    screen_array_release();
    dos_exit(code);
}
