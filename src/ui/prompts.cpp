/*
 * Asks on the status row for the list file name, repeating until its characters are valid, and for
 * the PC info label.
 */
#include "ui/prompts.h"
#include "dosaccess/services.h"
#include "base/run_config.h"
#include "report/format.h"
#include "console/console.h"
#include "ui/line_edit.h"

Text<12> list_file_name;
Text<20> pc_info;

void ask_list_file() {
    list_file_name = "QUARN";
    Text79 answer;
    for (;;) {
        // Each round offers QUARN again; a rejected answer is not kept.
        answer = list_file_name;
        goto_xy(1, (uint8_t)geometry.status_row);
        clear_eol();
        show_cursor();
        write_text(" Enter listfile => ");
        // Eight characters at most, so that with .LST the name fills the 12 of list_file_name.
        edit_line(answer, (uint8_t)geometry.status_row, 20, true, 8);
        hide_cursor();
        answer.upper();
        bool valid = true;
        for (uint16_t i = 0; i < answer.length() && valid; ++i) valid = file_name_char(answer.ch[i]);
        if (valid) break;
        beep();
    }
    // An empty answer passes the character check, so the default is put in here.
    if (answer.empty()) answer = "QUARN";
    list_file_name = answer;
    list_file_name += ".LST";
}

void ask_pc_info() {
    goto_xy(40, (uint8_t)geometry.status_row);
    clear_eol();
    show_cursor();
    write_text(" PC info => ");
    Text79 answer;
    edit_line(answer, (uint8_t)geometry.status_row, 53, true, 20);
    hide_cursor();
    pc_info = answer;
}
