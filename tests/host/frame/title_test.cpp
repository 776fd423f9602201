/*
 * Checks the title screen cell by cell and measures its wait on the simulated clock, so no real
 * time has to pass. The fixture gives each test a fresh machine and default settings. One test
 * lets the title run its full time, one ends it with a key from the idle hook, and one calls
 * wait_seconds directly across midnight.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim/builder.h"
#include "sim/sim.h"
#include "base/run_config.h"
#include "frame/title.h"
#include "ui/screen_mode.h"
#include "console/console.h"

namespace {

const uint8_t BOX = 0x1F;  // white on blue

class Title : public ::testing::Test {
protected:
    void SetUp() override {
        sim::build_basic_machine();
        console_init();
        // These are globals shared with other tests, so they are reset before the screen mode is
        // set.
        run_config = RunConfig();
        geometry = ScreenGeometry();
        set_screen_mode();
    }
};

TEST_F(Title, TheBoxAndTheNames) {
    sim::push_chars("k");  // typed before the title: dropped
    uint64_t t0 = sim::clock_us();
    show_title();
    sim::Screen s = sim::screen();

    struct Corner {
        int col, row;
        uint8_t ch;
    } corners[] = {{10, 5, 201}, {69, 5, 187}, {10, 20, 200}, {69, 20, 188}};
    for (const Corner& c : corners) {
        EXPECT_EQ((uint8_t)s.ch(c.col, c.row), c.ch) << c.col << "," << c.row;
        EXPECT_EQ(s.attr(c.col, c.row), BOX) << c.col << "," << c.row;
    }
    for (int col = 11; col <= 68; ++col) {
        EXPECT_EQ((uint8_t)s.ch(col, 5), 205) << col;
        EXPECT_EQ((uint8_t)s.ch(col, 20), 205) << col;
        EXPECT_EQ(s.attr(col, 20), BOX) << col;
    }
    for (int row = 6; row <= 19; ++row) {
        EXPECT_EQ((uint8_t)s.ch(10, row), 186) << row;
        EXPECT_EQ((uint8_t)s.ch(69, row), 186) << row;
        EXPECT_EQ(s.attr(69, row), BOX) << row;
        // Nothing outside the box.
        EXPECT_EQ(s.ch(9, row), ' ');
        EXPECT_EQ(s.attr(70, row), 0x07);
    }
    // The inside of the box is 58 columns wide, 11 to 68: 24 blanks, 9 characters and 25 blanks.
    // The name therefore starts in column 11 + 24 = 35.
    EXPECT_EQ(s.text(7, 11, 68), std::string(24, ' ') + "Q U A R N" + std::string(25, ' '));
    EXPECT_EQ(s.text(9, 11, 68), std::string(23, ' ') + "THE ORVANTIS" + std::string(23, ' '));
    for (int col = 35; col <= 43; ++col) EXPECT_EQ(s.attr(col, 7), 0x1E) << col;
    for (int col = 34; col <= 45; ++col) EXPECT_EQ(s.attr(col, 9), 0x9C) << col;
    EXPECT_EQ(s.attr(34, 7), BOX);
    EXPECT_EQ(s.attr(46, 9), BOX);
    for (int row : {6, 8, 10, 19}) EXPECT_EQ(s.text(row, 11, 68), std::string(58, ' ')) << row;
    EXPECT_EQ(s.row_text(4), std::string(80, ' '));
    EXPECT_EQ(s.row_text(21), std::string(80, ' '));
    EXPECT_TRUE(s.cursor_hidden);

    // Without a key the title stays five to six seconds.
    uint64_t waited = sim::clock_us() - t0;
    EXPECT_GE(waited, 5000000u);
    EXPECT_LE(waited, 6100000u);
    EXPECT_EQ(sim::keys_waiting(), 0u);
}

TEST_F(Title, AKeyEndsItAndStaysInTheBuffer) {
    uint64_t t0 = sim::clock_us();
    bool pushed = false;
    // The flag keeps the hook to a single key, as it may be called again before the title ends.
    // The hook refers to locals, so it is removed before they are gone.
    sim::hooks().idle = [&](sim::Idle) {
        if (!pushed && sim::clock_us() > t0 + 1000000) {
            sim::push_chars("k");
            pushed = true;
        }
    };
    show_title();
    sim::hooks().idle = nullptr;
    EXPECT_TRUE(pushed);
    EXPECT_LT(sim::clock_us() - t0, 1500000u);
    EXPECT_EQ(sim::keys_waiting(), 1u);
}

TEST_F(Title, WaitSecondsCountsOnPastMidnight) {
    sim::set_time(23, 59, 58);
    uint64_t t0 = sim::clock_us();
    wait_seconds(3);
    // A clock that reads less than at the start has passed midnight, so a day in microseconds is
    // added. From 86398000000 to 1000000 gives 3000000, three seconds.
    uint64_t waited = sim::clock_us() + (sim::clock_us() < t0 ? 86400000000ull : 0) - t0;
    EXPECT_GE(waited, 3000000u);
    EXPECT_LE(waited, 4100000u);
}

}  // namespace
