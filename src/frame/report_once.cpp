// /R: no title screen, no mode change, no keys. The lines go to standard
// output as each section emits them (the report store keeps none, so a
// report of any length comes out whole), in the list file's line layout
// without its page headers and form feeds.
#include "frame/report_once.h"
#include "frame/program.h"
#include "frame/report_cycle.h"
#include "base/run_config.h"
#include "report/facts.h"
#include "report/screen_array.h"
#include "interrupts/interrupts.h"
#include "dosaccess/snapshot.h"
#include "ui/furniture.h"
#include "ui/menu.h"
#include "console/out_channel.h"
#include "dosaccess/services.h"

void report_once() {
    cycle_reset();
    report_streaming = true;
    select_by_letters(run_config.report_letters);
    channel_open(OUTPUT_STDOUT, "");
    const CodeLoad load = report_code_hold();
    // The column head of the RAM details lines once, as on a list file's
    // first page.
    if (sel.sel_ram_details) draw_column_header();
    if (any_section_selected()) {
        derive_selections();
        build_report(load);
        // A data reader gets the multiplex residents too, which the report
        // lists only when interrupts are chosen alone.
        if (load == CODE_READY && facts_wanted() && !sel.interrupts_alone) {
            list_multiplex();
            if (snapshot.dos_major > 2) list_alternate_multiplex();
        }
    }
    report_code_release(load);
    report_streaming = false;
    channel_close();
    screen_array_release();
    dos_exit(EXIT_REPORT);
}
