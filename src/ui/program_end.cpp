// The end of redirected key input: the one way out that can come from any
// key read, so it lives beside the console that reads keys.
#include "base/exit_codes.h"
#include "base/run_config.h"
#include "dosaccess/services.h"
#include "report/screen_array.h"
#include "console/console.h"
#include "ui/screen_mode.h"

void end_of_input() {
    whole_screen();
    show_cursor();
    // An end before the screen mode was set (the debug snapshot screen)
    // leaves the screen as the program found it.
    if (run_config.screen_lines != 0) restore_start_mode();
    text_background(BLACK);
    text_colour(LIGHT_GREY);
    set_break_checking(true);
    screen_array_release();
    sync_cursor();
    dos_exit(EXIT_END_OF_INPUT);
}
