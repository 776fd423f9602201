/*
 * Reacts to the points at which the screen array reports a line, reading the shared out_line and
 * screen_ix. Normal runs refresh the counter when a line is stored; debug runs echo the line and
 * wait.
 */
#include "console/report_display.h"
#include "base/run_config.h"
#include "report/screen_array.h"
#include "console/console.h"
#include "console/out_channel.h"

namespace {

void show_count() {
    goto_xy(32, (uint8_t)geometry.status_row);
    text_background(LIGHT_GREY);
    text_colour(RED);
    write_number((uint32_t)screen_ix);
    text_colour(LIGHT_GREY);
}

void debug_echo() {
    text_background(BLACK);
    text_colour(WHITE);
    new_line();
    write_text("screen_ix: ");
    write_number((uint32_t)(uint16_t)screen_ix);
    new_line();
    if (out_line.empty())
        write_text("<empty line>");
    else
        write_text(out_line);
    new_line();
    // A space typed ahead would skip this line unseen. Redirected keys are not dropped, so such
    // input needs one space for each echoed line.
    flush_keys();
    while (read_key() != ' ') {
    }
}

void show_line(EmitPoint point) {
    switch (point) {
    case EMIT_OFFERED:
        if (sel.output_dest == OUTPUT_FILE && run_config.debug_mode) channel_write_line(out_line);
        break;
    case EMIT_STORED:
        if (!run_config.debug_mode) show_count();
        break;
    case EMIT_DONE:
        if (run_config.debug_mode) debug_echo();
        break;
    case EMIT_STREAMED:
        channel_write_line(out_line);
        break;
    }
}

}  // namespace

void connect_report_display() { set_emit_hook(show_line); }
