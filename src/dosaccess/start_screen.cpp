/*
 * Copies the current video state into the global start_screen, so it must run before mode, font or
 * cursor change.
 */
#include "dosaccess/start_screen.h"
#include "dosaccess/layout/bios_data_area.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"

StartScreen start_screen;

void keep_start_screen() {
    StartScreen& s = start_screen;
    s.mode = video_mode();
    s.columns = peek_word(BDA_SEGMENT, offsetof(BiosDataArea, columns));
    s.rows_minus_1 = peek_byte(BDA_SEGMENT, offsetof(BiosDataArea, rows_minus_1));
    s.char_height = peek_word(BDA_SEGMENT, offsetof(BiosDataArea, char_height));
    s.active_page = peek_byte(BDA_SEGMENT, offsetof(BiosDataArea, active_page));
    s.cursor_shape = peek_word(BDA_SEGMENT, offsetof(BiosDataArea, cursor_shape));
    // Nothing here tests the flag: a second call overwrites the first copy.
    s.kept = true;
}
