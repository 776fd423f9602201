#include "frame/report_cycle.h"
#include "frame/debug_screens.h"
#include "devices/devices.h"
#include "devices/driver_state.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "interrupts/interrupts.h"
#include "areas/adapter_segment.h"
#include "areas/system_area.h"
#include "memmap/memmap.h"
#include "plan/plan.h"
#include "report/screen_array.h"
#include "sysinfo/sysinfo.h"
#include "ui/code_hold.h"
#include "console/console.h"
#include "ui/furniture.h"
#include "ui/menu.h"
#include "ui/output.h"
#include "ui/pager.h"
#include "viewer/viewer.h"

namespace {

// The report's sections are code read from the program's file while a
// report is built (report_code_hold), the upper memory plan's while it is
// written. When it cannot be loaded, one line says why in its place, after
// a blank line where the section begins with one.
void not_loaded(const char* name, CodeLoad load, bool blank) {
    if (blank) emit_blank();
    out_line = "ERROR => ";
    out_line += name;
    out_line += " not loaded: ";
    out_line += code_load_reason(load);
    emit_line();
}

// /X keeps the country information out, Select All too.
bool country_selected() { return sel.sel_country_info && !run_config.no_incompatible; }

// The adapter segment, the other interrupts and the system, screen,
// country and drive information.
void build_later_sections() {
    if (sel.sel_adapter_segment) report_adapter_segment();
    if (sel.sel_interrupts) list_other_interrupts();
    if (sel.sel_system_info) report_system_info();
    if (sel.sel_screen_info) report_screen_info();
    if (country_selected()) report_country_info();
    if (sel.sel_drive_info) report_drive_info();
}

// The upper memory plan comes last, from the walks above; on the screen,
// the printer or a list file it writes no .NEW files (QUARN /P does).
void build_plan_section() {
    const CodeLoad load = hold_code(CODE_PLAN);
    if (load != CODE_READY) {
        not_loaded("Upper memory plan", load, true);
        return;
    }
    report_upper_plan(false);
    release_code(CODE_PLAN);
}

}  // namespace

// Everything a report is built from starts afresh: nothing a previous
// cycle selected or found carries over.
void report_state_reset() {
    screen_array_reset();
    pager_cycle_reset();
    ems_present = false;
    sel.interrupts_alone = false;
    sel.drivers_alone = false;
    exit_requested = false;
    select_none();
    // The page height goes back to the height under the column header
    // however the last cycle ended (a skipped pager included), so that the
    // menu's three extra rows are never added twice.
    geometry.page_rows = (int16_t)(run_config.screen_lines - 6);
}

void cycle_reset() {
    report_state_reset();
    if (!run_config.debug_mode) set_break_checking(false);
}

CodeLoad report_code_hold() {
    const CodeLoad load = hold_code(CODE_SECTIONS);
    if (load != CODE_READY) return load;
    memmap_cycle_reset();
    // The pre-scan checks the chain's start and sets ems_present for the
    // walks and the viewers; it records no drivers and writes no lines.
    driver_prescan = true;
    walk_driver_chain();
    driver_prescan = false;
    return CODE_READY;
}

void report_code_release(CodeLoad load) {
    if (load == CODE_READY) release_code(CODE_SECTIONS);
}

// The sections, in the order their side effects need: the vector owners,
// the EMS flag and the driver rows are ready before the walks read them.
void build_report(CodeLoad load) {
    if (load != CODE_READY) {
        not_loaded("Report sections", load, false);
        return;
    }
    if (sel.sel_interrupts || sel.interrupts_alone) read_cycle_vectors();
    if (sel.sel_interrupts) collect_saved_vectors();
    if (sel.sel_device_drivers || sel.drivers_alone) walk_driver_chain();
    if (sel.interrupts_alone) {
        list_interrupts();
        list_multiplex();
        if (snapshot.dos_major > 2) list_alternate_multiplex();
    }
    if (sel.drivers_alone) list_all_drivers();
    if (sel.sel_ram_details) report_system_area();
    walk_chain(snapshot.first_mcb);
    walk_upper_memory();
    list_dos_tables_left();
    build_later_sections();
    if (sel.sel_upper_plan) build_plan_section();
}

namespace {

// One dump of the memory the selected line names, then the pager again
// with its heads redrawn.
void show_selected_memory() {
    whole_screen();
    clear_screen();
    if (hold_viewers()) {
        set_viewer_preset(true);
        conventional_viewer();
        release_viewers();
    }
    whole_screen();
    clear_screen();
    draw_heads();
}

void show_report() {
    if (report_lines > 0) {
        top_line = 1;
        do {
            draw_page();
            pager_key();
            if (line_viewer_requested) {
                line_viewer_requested = false;
                show_selected_memory();
            }
        } while (!pager_done);
    }
    if (sel.sel_memory_contents) {
        report_lines = 0;
        if (hold_viewers()) {
            set_viewer_preset(false);
            select_memory_type();
            release_viewers();
        }
        geometry.page_rows = (int16_t)(run_config.screen_lines - 6);
    }
}

}  // namespace

void report_cycle() {
    for (;;) {
        cycle_reset();
        whole_screen();
        text_background(BLACK);
        text_colour(LIGHT_GREY);
        clear_screen();
        show_dos_version();
        start_output();
        // The sections' code is in memory from the menu's choice to the
        // report's last line: the menu and the pager run without it.
        const CodeLoad load = report_code_hold();
        if (!sel.contents_only) {
            draw_footer();
            build_report(load);
        }
        report_code_release(load);
        report_lines = screen_ix;
        report_loading = false;
        if (!sel.contents_only) draw_free_memory();
        if (to_screen)
            show_report();
        else if (!run_config.debug_mode)
            print_report();
        else {
            // In debug mode the lines reached the list file while they were
            // built; nothing is printed, but the channel is closed so that
            // each cycle's file or printer is let go.
            exit_requested = false;
            close_output(true);
        }
    }
}
