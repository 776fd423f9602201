// The start of a whole session: switches, the snapshot's step screen, the
// screen mode and the title, as the program shows them.
#include <gtest/gtest.h>

#include <string>

#include "sim/builder.h"
#include "sim/sim.h"
#include "support/session.h"

namespace {

std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

SessionFields session_desc(const std::string& command_line, std::function<void()> machine = {}) {
    SessionFields s;
    s.command_line = command_line;
    s.machine = machine;
    return s;
}

TEST(StartSession, UsageGoesToStandardOutputAndEndsWithCode0) {
    SessionResult r = run_session(session_desc("/X /?"));
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.standard_output.substr(0, 14), "The Orvantis\r\n");
    EXPECT_NE(r.standard_output.find("\r\n  /50   50 lines per screen (VGA)\r\n"), std::string::npos);
    EXPECT_FALSE(r.input_ran_out);
}

TEST(StartSession, Dos7NeedsTheNewDosSwitch) {
    auto dos7 = [] {
        sim::MachineOptions o;
        o.dos_major = 5;
        sim::build_basic_machine(o);
        sim::dos().major = sim::dos().true_major = 7;
        sim::dos().minor = sim::dos().true_minor = 10;
    };
    SessionResult refused = run_session(session_desc("/D", dos7));
    ASSERT_TRUE(refused.completed) << refused.failure;
    EXPECT_EQ(refused.exit_code, 2);
    // With /V the start goes on to the step screen of debug mode, where
    // the empty key input runs out.
    SessionResult accepted = run_session(session_desc("/V /D", dos7));
    ASSERT_TRUE(accepted.completed) << accepted.failure;
    EXPECT_EQ(accepted.exit_code, 4);
    EXPECT_EQ(trimmed(accepted.row_text(3)), "READING ROM-DOS DATA");
    EXPECT_EQ(trimmed(accepted.row_text(16)), "QEMMInstalled                FALSE");
}

TEST(StartSession, TitleOnFiftyRows) {
    SessionResult r = run_session(session_desc("/50"));
    ASSERT_TRUE(r.completed) << r.failure;
    ASSERT_TRUE(r.input_ran_out);
    // The screen when the title first looked for a key.
    EXPECT_EQ(r.screen.rows, 50);
    EXPECT_EQ(r.screen.ch(10, 5), 201);
    EXPECT_EQ(r.screen.ch(69, 20), 188);
    EXPECT_EQ(r.screen.text(7, 35, 43), "Q U A R N");
    EXPECT_EQ(r.screen.attr(35, 7), 0x1E);
    EXPECT_EQ(r.screen.text(9, 34, 45), "THE ORVANTIS");
    EXPECT_EQ(r.screen.attr(34, 9), 0x9C);
    EXPECT_TRUE(r.screen.cursor_hidden);
}

}  // namespace
