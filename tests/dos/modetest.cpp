// Parses the command line and sets the screen mode as the program does at
// start, then prints the rows it chose, the rows the BIOS data area says
// the screen shows, and the derived rows, for the DOSBox end-to-end test.
#include "common/dosout.h"
#include "dosaccess/machine/machine.h"
#include "frame/startup/command_line.h"
#include "frame/program.h"
#include "base/run_config.h"
#include "ui/screen_mode.h"

static void show_dec(const char* label, uint32_t v) {
    test_print(label);
    test_char(' ');
    test_dec(v);
    test_line("");
}

void program_main() {
    parse_command_line();
    set_screen_mode();
    show_dec("screen_lines", run_config.screen_lines);
    show_dec("bios_rows", peek_byte(0x40, 0x84) + 1u);
    show_dec("status_row", geometry.status_row);
    show_dec("key_row", geometry.key_row);
    show_dec("page_rows", (uint32_t)geometry.page_rows);
    // Back to the mode DOSBox started in, so its shell is left as found.
    restore_start_mode();
    test_exit(0);
}

void end_of_input() { test_exit(EXIT_END_OF_INPUT); }
