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

// The system area, the adapter segment and the information sections are
// code read from the program's file while they run. When it cannot be
// loaded, one line says why in a section's place, after a blank line
// where the section begins with one.
void not_loaded(const char* name, CodeLoad load, bool blank) {
    if (blank) emit_blank();
    out_line = "ERROR => ";
    out_line += name;
    out_line += " not loaded: ";
    out_line += code_load_reason(load);
    emit_line();
}

// The system area comes right under the column head; its USER RAM heading
// is shown also without it.
void build_system_area() {
    const CodeLoad load = hold_code(CODE_SECTIONS);
    if (load != CODE_READY) {
        not_loaded("System area", load, false);
        user_ram_heading();
        return;
    }
    report_system_area();
    release_code(CODE_SECTIONS);
}

// /X keeps the country information out, Select All too.
bool country_selected() { return sel.sel_country_info && !run_config.no_incompatible; }

bool info_selected() {
    return sel.sel_system_info || sel.sel_screen_info || country_selected() || sel.sel_drive_info;
}

// The adapter segment, the other interrupts and the system, screen,
// country and drive information: one load serves the sections among them.
void build_later_sections() {
    const bool held = sel.sel_adapter_segment || info_selected();
    const CodeLoad load = held ? hold_code(CODE_SECTIONS) : CODE_READY;
    if (sel.sel_adapter_segment) {
        if (load == CODE_READY)
            report_adapter_segment();
        else
            not_loaded("Adapter segment", load, true);
    }
    if (sel.sel_interrupts) list_other_interrupts();
    if (info_selected()) {
        if (load != CODE_READY) {
            not_loaded("Information sections", load, true);
        } else {
            if (sel.sel_system_info) report_system_info();
            if (sel.sel_screen_info) report_screen_info();
            if (country_selected()) report_country_info();
            if (sel.sel_drive_info) report_drive_info();
        }
    }
    if (held && load == CODE_READY) release_code(CODE_SECTIONS);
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
    memmap_cycle_reset();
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

// The sections, in the order their side effects need: the vector owners,
// the EMS flag and the driver rows are ready before the walks read them.
void build_report() {
    if (sel.sel_interrupts || sel.interrupts_alone) read_cycle_vectors();
    if (sel.sel_interrupts) collect_saved_vectors();
    if (sel.sel_device_drivers || sel.drivers_alone) walk_driver_chain();
    if (sel.interrupts_alone) {
        list_interrupts();
        list_multiplex();
        if (snapshot.dos_major > 2) list_alternate_multiplex();
    }
    if (sel.drivers_alone) list_all_drivers();
    // The sections' code is given back before the memory is walked, so
    // that the walk finds the program's blocks as they are without it.
    if (sel.sel_ram_details) build_system_area();
    walk_chain(snapshot.first_mcb);
    walk_upper_memory();
    list_dos_tables_left();
    build_later_sections();
    if (sel.sel_upper_plan) build_plan_section();
}

void driver_prescan_walk() {
    driver_prescan = true;
    walk_driver_chain();
    driver_prescan = false;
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
        // The pre-scan checks the chain's start and sets ems_present for
        // the walks below; it records no drivers and writes no lines.
        whole_screen();
        driver_prescan_walk();
        text_background(BLACK);
        text_colour(LIGHT_GREY);
        clear_screen();
        show_dos_version();
        start_output();
        if (!sel.contents_only) {
            draw_footer();
            build_report();
        }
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
