/*
 * Puts loading the viewers' code and reporting a failure into one call: the load result picks a
 * reason text, which goes into a one-line message that waits for a key, so a caller has only to
 * skip the viewer.
 */
#include "ui/code_hold.h"
#include "base/run_config.h"
#include "console/console.h"

const char* code_load_reason(CodeLoad load) {
    switch (load) {
    case CODE_READY: return "";
    case CODE_NO_MEMORY: return "not enough memory";
    case CODE_NO_FILE: return "program file not found";
    case CODE_FILE_DIFFERS: return "program file of another build";
    case CODE_FILE_SHORT: return "program file cut short";
    }
    // The empty answer also covers a value that no case names.
    return "";
}

bool hold_viewers() {
    const CodeLoad load = hold_code(CODE_VIEWERS);
    if (load == CODE_READY) return true;
    whole_screen();
    text_background(BLACK);
    text_colour(LIGHT_GREY);
    clear_screen();
    // A beep and light red on the status row, as the menu's messages.
    beep();
    goto_xy(1, (uint8_t)geometry.status_row);
    text_colour(LIGHT_RED);
    write_text(" Viewer not loaded: ");
    write_text(code_load_reason(load));
    write_text(". Press any key");
    text_colour(LIGHT_GREY);
    wait_any_key();
    clear_screen();
    return false;
}

void release_viewers() { release_code(CODE_VIEWERS); }
