/*
 * Checks how set_screen_mode() settles the number of text rows from the command line and the
 * display, and how restore_start_mode() undoes it. Each case first calls start(), which builds a
 * simulated PC and puts run_config and geometry back to their defaults. The program's line count
 * and the rows the display shows are checked separately, because the program may use fewer lines
 * than are shown.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim/builder.h"
#include "sim/sim.h"
#include "base/run_config.h"
#include "ui/screen_mode.h"
#include "console/console.h"

namespace {

void start(sim::Adapter adapter, const std::string& arguments, bool showing_8x8_font = false) {
    sim::MachineOptions o;
    o.adapter = adapter;
    o.arguments = arguments;
    sim::build_basic_machine(o);
    // INT 10h with AX=1112h loads the 8x8 font, which gives 50 rows on a VGA and 43 on a colour
    // EGA. It comes before console_init(), so the program finds the tall screen already there when
    // it starts.
    if (showing_8x8_font) {
        Registers r = {};
        r.ax = 0x1112;
        call_interrupt(0x10, r);
    }
    console_init();
    run_config = RunConfig();
    geometry = ScreenGeometry();
}

// Only the first parameter counts, so the /50 after /D has no effect. It needs the slash and both
// digits: 50, /4 and /5x leave the display's rows alone, while /430 works as /43. A VGA shows 50
// rows for /43 and the program uses the upper 43.
TEST(ScreenMode, RowsFromTheFirstParameterOrTheDisplay) {
    using sim::Adapter;
    struct Case {
        Adapter adapter;
        bool showing_8x8_font;
        const char* arguments;
        uint16_t lines;     // screen_lines, and key_row
        int shown;          // rows the display shows afterwards
        uint8_t mode;
    } cases[] = {
        {Adapter::vga, true, "", 50, 50, 3},
        {Adapter::vga, false, "", 25, 25, 3},
        {Adapter::cga, false, "", 25, 25, 3},
        {Adapter::vga, false, "/43", 43, 50, 3},
        {Adapter::vga, false, "/50", 50, 50, 3},
        {Adapter::vga, true, "/25", 25, 25, 3},
        {Adapter::ega_color, false, "/43", 43, 43, 3},
        {Adapter::vga, false, "/D /50", 25, 25, 3},
        {Adapter::vga, false, "/4", 25, 25, 3},
        {Adapter::vga, false, "/430", 43, 50, 3},
        {Adapter::vga, false, "50", 25, 25, 3},
        {Adapter::vga, false, "/5x", 25, 25, 3},
        // The display cannot show what was asked: the rows it shows are used.
        {Adapter::ega_color, false, "/50", 43, 43, 3},
        {Adapter::cga, false, "/43", 25, 25, 3},
        // A monochrome adapter keeps its text mode.
        {Adapter::mda, false, "", 25, 25, 7},
        {Adapter::hercules, false, "/50", 25, 25, 7},
    };
    for (const Case& c : cases) {
        start(c.adapter, c.arguments, c.showing_8x8_font);
        set_screen_mode();
        std::string what = std::string(sim::adapter_name(c.adapter)) + " \"" + c.arguments + "\"";
        EXPECT_EQ(run_config.screen_lines, c.lines) << what;
        // The layout follows from the line count: with 50 lines the keys are on row 50, the status
        // on 49, and the page ends at 48 with 44 rows, 5 to 48.
        EXPECT_EQ(geometry.key_row, c.lines) << what;
        EXPECT_EQ(geometry.status_row, c.lines - 1) << what;
        EXPECT_EQ(geometry.page_bottom, c.lines - 2) << what;
        EXPECT_EQ(geometry.page_rows, c.lines - 6) << what;
        EXPECT_EQ(sim::screen().rows, c.shown) << what;
        EXPECT_EQ(sim::screen().mode, c.mode) << what;
        EXPECT_EQ(console_rows(), c.shown) << what;
    }
}

TEST(ScreenMode, StatusAndKeyRowsAreWrittenWhereTheHeightPutsThem) {
    for (const char* arguments : {"/43", "/50"}) {
        start(sim::Adapter::vga, arguments);
        set_screen_mode();
        goto_xy(1, (uint8_t)geometry.status_row);
        write_text("status");
        goto_xy(1, (uint8_t)geometry.key_row);
        write_text("keys");
        sim::Screen s = sim::screen();
        int lines = run_config.screen_lines;
        EXPECT_EQ(s.text(lines - 1, 1, 6), "status") << arguments;
        EXPECT_EQ(s.text(lines, 1, 4), "keys") << arguments;
    }
}

TEST(ScreenMode, ExitGetsBackTheModeOfTheStart) {
    start(sim::Adapter::vga, "/50");
    set_screen_mode();
    EXPECT_EQ(geometry.start_mode, 3);
    // Without 50 rows at this point, finding 25 after the restore would prove nothing.
    ASSERT_EQ(sim::screen().rows, 50);
    restore_start_mode();
    EXPECT_EQ(sim::screen().mode, 3);
    EXPECT_EQ(sim::screen().rows, 25);
    EXPECT_EQ(console_rows(), 25);

    start(sim::Adapter::ega_mono, "/25");
    set_screen_mode();
    EXPECT_EQ(geometry.start_mode, 7);
    restore_start_mode();
    EXPECT_EQ(sim::screen().mode, 7);

    // Started in 50 rows (or 43 on an EGA): left in them again.
    struct Case {
        sim::Adapter adapter;
        const char* arguments;
        int rows;
    } tall[] = {{sim::Adapter::vga, "/25", 50}, {sim::Adapter::vga, "/43", 50},
                {sim::Adapter::ega_color, "/D", 43}};
    // The mode number is 3 throughout these cases, so it cannot tell a tall screen from one of 25
    // rows; the row count has to come back as well. With /D the 43 rows are kept from the start,
    // and the restore must not drop them to 25.
    for (const Case& c : tall) {
        start(c.adapter, c.arguments, true);
        set_screen_mode();
        restore_start_mode();
        EXPECT_EQ(sim::screen().mode, 3) << c.arguments;
        EXPECT_EQ(sim::screen().rows, c.rows) << c.arguments;
        EXPECT_EQ(console_rows(), c.rows) << c.arguments;
    }
}

}  // namespace
