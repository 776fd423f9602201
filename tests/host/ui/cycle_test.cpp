// Whole sessions: the program from its start, driven by a key script.
#include <gtest/gtest.h>

#include "frame/program.h"
#include "support/session.h"

namespace {

SessionResult session(const std::string& key_bytes, const std::string& command_line = "") {
    SessionFields desc;
    desc.keys = key_bytes;
    desc.command_line = command_line;
    return run_session(desc);
}

const std::string END_OF_DATA = "\r\n" + std::string(33, ' ') + "<END-OF-DATA>\r\n\f\r\n";

TEST(Cycle, ExitRestoresTheModeAndEndsWith3) {
    SessionResult r = session(keys().ch('x'), "/50");
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, EXIT_NORMAL);
    EXPECT_FALSE(r.input_ran_out);
    EXPECT_EQ(r.final_screen.rows, 25);
    EXPECT_EQ(r.final_screen.mode, 3);
    EXPECT_FALSE(r.final_screen.cursor_hidden);
    EXPECT_EQ(r.final_screen.all_text(), std::string(24, '\n'));
}

// The cycle turns DOS's Ctrl-Break checking off; every way out gives it back.
TEST(Cycle, EveryEndTurnsCtrlBreakCheckingBackOn) {
    SessionResult exit = session(keys().ch('x'));
    EXPECT_EQ(exit.exit_code, EXIT_NORMAL);
    EXPECT_TRUE(exit.ctrl_break);

    SessionResult ran_out = session(keys().ch('r'));
    EXPECT_EQ(ran_out.exit_code, EXIT_END_OF_INPUT);
    EXPECT_TRUE(ran_out.ctrl_break);

    SessionFields no_disk;
    no_disk.folder = "/nonexistent/quarn";  // the list file cannot be created there
    no_disk.keys = keys().ch('r').ch('f').enter().enter();
    SessionResult refused = run_session(no_disk);
    EXPECT_EQ(refused.exit_code, EXIT_LIST_FILE);
    EXPECT_TRUE(refused.ctrl_break);
}

TEST(Cycle, RamDetailsOnTheScreen) {
    SessionResult r = session(keys().ch('r').ch('o'));
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, EXIT_END_OF_INPUT);
    EXPECT_EQ(r.screen.text(1, 1, 48), " ORVANTIS                           QUARN V6.00b");
    EXPECT_EQ(r.screen.text(2, 1, 9), "MCB  PSP ");
    EXPECT_EQ(r.screen.text(4, 1, 9), "---- ----");
    EXPECT_EQ(r.attr(1, 3), 0x0E);
    EXPECT_EQ(r.screen.text(24, 1, 37), "DOS reports : 640 KB   Free memory : ");
    EXPECT_EQ(r.screen.row_text(24).find("Loading"), std::string::npos);
    EXPECT_EQ(r.screen.text(25, 1, 52), "Keys : \x18 \x19 Home End PgUp PgDn Enter=Memory Esc=Exit ");
    EXPECT_EQ(r.attr(12, 25), 0x8E);  // at the top of the report
}

TEST(Cycle, EscReturnsToAFreshMenu) {
    SessionResult r = session(keys().ch('r').ch('t').ch('o').esc());
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, EXIT_END_OF_INPUT);
    EXPECT_EQ(r.screen.text(3, 30, 50), "RAM Details (1:st MB)");
    EXPECT_EQ(r.attr(31, 3), 0x70);  // item 1 highlighted again
    for (int row = 3; row <= 12; ++row) EXPECT_EQ(r.cell(26, row).ch, ' ') << "no mark on row " << row;
}

TEST(Cycle, FileOutputWritesTheListFileAndGoesOn) {
    SessionResult r = session(keys().ch('r').ch('f').text("report\r").text("Test PC\r").ch('x'));
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, EXIT_NORMAL);
    ASSERT_EQ(r.files.count("REPORT.LST"), 1u);
    const std::string& f = r.files["REPORT.LST"];
    EXPECT_EQ(f.substr(0, 38), std::string(36, ' ') + "Te");
    EXPECT_NE(f.find("\r\nDate : 1994-06-15"), std::string::npos);
    EXPECT_NE(f.find("MCB  PSP  SIZE FREE HANDLE TABLE"), std::string::npos);
    EXPECT_EQ(f.substr(f.size() - END_OF_DATA.size()), END_OF_DATA);
}

TEST(Cycle, MemoryContentsAloneBuildsNoReport) {
    SessionResult r = session(keys().ch('m').ch('o'));
    ASSERT_TRUE(r.completed) << r.failure;
    // Straight to the memory contents viewer: no pager, no free memory figures.
    EXPECT_NE(r.screen.find_row("Select memory type to display"), 0);
    EXPECT_EQ(r.screen.find_row("Free memory"), 0);
}

}  // namespace

namespace {

// In debug mode the lines reach the list file while they are built and
// nothing is printed at the end; each cycle still lets its file go, so
// that more cycles than DOS has file handles all get their list file.
TEST(Cycle, DebugModeFileOutputClosesTheListFileEveryCycle) {
    KeyScript k;
    k.ch(' ');  // the snapshot's debug screen
    for (int cycle = 0; cycle < 16; ++cycle) k.text("rf\r\r").text(std::string(200, ' '));
    k.ch('x');
    SessionResult r = session(k, "/D");
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, EXIT_NORMAL);
    ASSERT_EQ(r.files.count("QUARN.LST"), 1u);
    EXPECT_NE(r.files["QUARN.LST"].find("Valid MCB/PSP    USER RAM\r\n"), std::string::npos);
    EXPECT_EQ(r.files["QUARN.LST"].find("<END-OF-DATA>"), std::string::npos);
}

// The same report to a ready printer: printed without /D, built but never
// sent to the printer with it.
TEST(Cycle, DebugModeSendsNothingToThePrinter) {
    SessionResult plain = session(keys().text("rp\r").ch('x'));
    ASSERT_TRUE(plain.completed) << plain.failure;
    EXPECT_EQ(plain.exit_code, EXIT_NORMAL);
    EXPECT_NE(plain.printer.find("Valid MCB/PSP    USER RAM\r\n"), std::string::npos);
    SessionResult debug = session(keys().ch(' ').text("rp\r").text(std::string(200, ' ')).ch('x'), "/D");
    ASSERT_TRUE(debug.completed) << debug.failure;
    EXPECT_EQ(debug.exit_code, EXIT_NORMAL);
    EXPECT_EQ(debug.printer, "");
}

}  // namespace

namespace {

// Whatever the previous cycle chose and however its output ended, the next
// report's pages look the same as in a first cycle.
TEST(Cycle, APreviousCycleLeavesNoTraceOnThePages) {
    SessionResult first = session(keys().ch('r').ch('o'));
    ASSERT_TRUE(first.completed) << first.failure;
    const KeyScript before[] = {
        keys().ch('i').ch('o').esc(),           // interrupts alone: a report without RAM details
        keys().ch('m').ch('o').enter(),         // memory contents alone, left at once
        keys().ch('e').ch('o').esc(),           // resident software in the pager
        keys().ch('r').ch('f').enter().enter(), // the list file
    };
    for (const KeyScript& k : before) {
        SessionResult r = session(KeyScript(k).ch('r').ch('o'));
        ASSERT_TRUE(r.completed) << r.failure;
        EXPECT_EQ(r.screen.all_text(), first.screen.all_text()) << "after " << testing::PrintToString(k.bytes());
    }
}

}  // namespace
