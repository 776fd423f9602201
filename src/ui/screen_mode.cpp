// The text mode and height of the screen, chosen once at start, and the
// rows derived from it.
#include "ui/screen_mode.h"
#include "dosaccess/environment.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/probes.h"
#include "dosaccess/services.h"
#include "base/run_config.h"
#include "console/console.h"
#include "dosaccess/layout/bios_data_area.h"

namespace {

// The rows asked for by the first parameter: "/43" and "/50" (any third
// digit is cut off); anything else is 25.
uint16_t rows_asked(char sw) {
    if (parameter_count() == 0) return display_rows();
    Text<4> p = parameter(1);
    if (p.at1(1) != sw) return 25;
    Text<2> digits = p.range1<2>(2, 3);
    if (digits.empty()) return 25;
    uint16_t n = 0;
    for (uint16_t i = 0; i < digits.length(); ++i) {
        char c = digits.ch[i];
        if (c < '0' || c > '9') return 25;
        n = (uint16_t)(n * 10 + (c - '0'));
    }
    return n;
}

}  // namespace

void set_screen_mode() {
    geometry.start_mode = video_mode();
    // A text mode showing more than 25 rows in characters 8 lines high
    // (BIOS data area 0085h): 43 rows of an EGA, 43 or 50 of a VGA.
    uint8_t m = geometry.start_mode;
    geometry.start_font_8x8 =
        (m == 2 || m == 3 || m == 7) && console_rows() > 25 && peek_word(BDA_SEGMENT, offsetof(BiosDataArea, char_height)) == 8;
    char sw = get_switch_char();
    uint16_t n = rows_asked(sw);
    // A monochrome adapter has no colour text mode: it gets mode 7, where
    // the same 80 columns and attributes work. The adapter decides, not the
    // mode byte of the BIOS data area, which anything may have overwritten:
    // a mode set the adapter cannot do would leave that data as it is. A
    // VGA started in mode 7 stays in it.
    DisplayAdapter adapter = display_adapter();
    uint8_t text_mode = 3;
    if (monochrome_adapter(adapter)) text_mode = 7;
    else if (geometry.start_mode == 7 && adapter == ADAPTER_VGA) text_mode = 7;
    sync_cursor();
    set_video_mode(text_mode);
    if (n == 43 || n == 50) {
        load_8x8_font();
        run_config.screen_lines = n;
    } else {
        run_config.screen_lines = 25;
    }
    console_init();
    // An adapter that cannot show the rows asked for (50 on an EGA, 43 on
    // a CGA) gets as many as it shows: no screen is drawn off its bottom.
    if (console_rows() < run_config.screen_lines) run_config.screen_lines = console_rows();
    uint16_t lines = run_config.screen_lines;
    geometry.page_rows = (int16_t)(lines - 6);
    geometry.status_row = (uint16_t)(lines - 1);
    geometry.page_bottom = (uint16_t)(lines - 2);
    geometry.key_row = lines;
}

// A start in 43 or 50 rows is left in them again, not in 25.
void restore_start_mode() {
    sync_cursor();
    set_video_mode(geometry.start_mode);
    if (geometry.start_font_8x8) load_8x8_font();
    console_init();
}
