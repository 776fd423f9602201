// The session runner itself: what it runs, what it brings back, and how it
// reports a session that never ends or dies.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "sim/builder.h"
#include "sim/sim.h"
#include "support/session.h"

namespace {

std::function<void()> dos_version_machine(uint8_t major, uint8_t minor) {
    return [=] {
        sim::MachineOptions o;
        o.dos_major = major;
        o.dos_minor = minor;
        sim::build_basic_machine(o);
    };
}

}  // namespace

// The gate's line; DOS 7 and 8, which /V lets through, get a second one
// that says so.
TEST(SessionRunner, VersionGateRefusesWithoutSwitch) {
    const std::string refused = "MS-DOS version not supported\r\n";
    const std::string with_v = refused + "Start QUARN /V to read DOS 7 and 8 by the rules of DOS 5\r\n";
    struct Case {
        uint8_t major, minor;
        std::string output;
    } cases[] = {{7, 10, with_v}, {8, 0, with_v}, {9, 0, refused}, {1, 10, refused}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.major);
        SessionResult r = run_session({.machine = dos_version_machine(c.major, c.minor)});
        ASSERT_TRUE(r.completed) << r.failure;
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.standard_output, c.output);
        EXPECT_FALSE(r.input_ran_out);
        EXPECT_EQ(r.memory.size(), 0x10FFF0u);
    }
}

// The command line reaches the program: /V lets DOS 7 through the gate.
TEST(SessionRunner, CommandLineReachesTheProgram) {
    SessionResult r = run_session({.machine = dos_version_machine(7, 10), .command_line = "/V"});
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_NE(r.exit_code, 2);
    EXPECT_EQ(r.standard_output.find("not supported"), std::string::npos);
}

TEST(SessionRunner, UsageTextOnStandardOutput) {
    SessionResult r = run_session({.command_line = "/?"});
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.standard_output.rfind("The Orvantis\r\n\r\nQUARN [/25 | /43 | /50]", 0), 0u)
        << r.standard_output;
}

// With no keys at all the title screen's first look for a key finds the
// end of the input: that is the screen brought back; the program ends with 4.
TEST(SessionRunner, EndOfInputGivesCode4AndTheScreenThen) {
    SessionResult r = run_session({});
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_TRUE(r.input_ran_out);
    ASSERT_FALSE(r.screen.empty());
    EXPECT_EQ(r.screen.columns, 80);
    EXPECT_EQ(r.screen.rows, 25);
    EXPECT_EQ(r.screen.mode, 3);
    EXPECT_EQ(r.cell(10, 5).ch, 0xC9);
    EXPECT_EQ(r.attr(10, 5), 0x1F);
    EXPECT_TRUE(r.screen.cursor_hidden);
    // The program set the screen back on its way out.
    EXPECT_FALSE(r.final_screen.cursor_hidden);
}

// Keys typed ahead into the BIOS queue instead of redirected input: when
// the queue runs dry the sim ends the program with its own marker.
TEST(SessionRunner, ConsoleKeysRunDry) {
    SessionResult r = run_session({.keys = "", .console_keys = true});
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, sim::EXIT_KEYS_EXHAUSTED);
}

TEST(SessionRunner, FolderFilesGoInAndComeBack) {
    SessionResult r = run_session({.files = {{"QUARN.HLP", "help text\r\n"}, {"SUB/A.TXT", "a"}}});
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.files.at("QUARN.HLP"), "help text\r\n");
    EXPECT_EQ(r.files.at("SUB/A.TXT"), "a");
}

TEST(SessionRunner, KeyScriptBytes) {
    EXPECT_EQ(keys().ch('f').ext(80).enter().esc().bytes(), std::string("f\0\x50\r\x1b", 5));
    EXPECT_EQ(keys().down().up().pgdn().f1().bytes(), std::string("\0\x50\0\x48\0\x51\0\x3b", 8));
    EXPECT_EQ(keys().times(3, keys().down()).bytes().size(), 6u);
    std::string s = keys().text("ab").home();
    EXPECT_EQ(s, std::string("ab\0\x47", 4));
}

TEST(SessionRunner, HangIsKilledAndReported) {
    SessionResult r;
    EXPECT_NONFATAL_FAILURE(
        r = run_session({.machine = [] { for (;;) pause(); }, .timeout_seconds = 1}),
        "did not end within 1 seconds");
    EXPECT_FALSE(r.completed);
}

TEST(SessionRunner, CrashIsReported) {
    SessionResult r;
    EXPECT_NONFATAL_FAILURE(r = run_session({.machine = [] { _exit(9); }}),
                            "exited with 9 before the results came back");
    EXPECT_FALSE(r.completed);
}
