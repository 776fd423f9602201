// /R: the report without the menu, written to standard output.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/machines/machines.h"
#include "sim/builder.h"
#include "support/session.h"

namespace {

SessionResult report_run(const std::string& command_line, const char* machine = "at386") {
    return run_session({.machine = [machine] { machines::find_machine(machine)->build(); },
                        .command_line = command_line});
}

std::vector<std::string> lines_of(const std::string& out) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(out.substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(out.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

bool has_line(const std::vector<std::string>& lines, const std::string& s) {
    for (const std::string& l : lines)
        if (l == s) return true;
    return false;
}

TEST(ReportOnce, AllSectionsToStandardOutputWithoutScreenOrKeys) {
    SessionResult r = report_run("/R");
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(r.input_ran_out);   // no key was read
    // Nothing was drawn and the text mode is the one the machine had.
    EXPECT_EQ(r.final_screen.all_text(), std::string(24, '\n'));
    EXPECT_EQ(r.final_screen.mode, 3);
    std::vector<std::string> lines = lines_of(r.standard_output);
    ASSERT_GT(lines.size(), 3u);
    // The RAM details column head once, then the sections; no page header,
    // no form feed, no end marker.
    EXPECT_EQ(lines[0].substr(0, 14), "MCB  PSP  SIZE");
    EXPECT_EQ(lines[3], "SYSTEM AREA");
    EXPECT_TRUE(has_line(lines, "Valid MCB/PSP    UPPER MEMORY BLOCKS"));
    EXPECT_TRUE(has_line(lines, "ADAPTER SEGMENT"));
    EXPECT_EQ(r.standard_output.find('\f'), std::string::npos);
    EXPECT_EQ(r.standard_output.find("<END-OF-DATA>"), std::string::npos);
    EXPECT_EQ(r.standard_output.find("Page"), std::string::npos);
    // More lines than the report store holds, none of them cut.
    EXPECT_GT(lines.size(), 149u);
    EXPECT_EQ(r.standard_output.find("Screen array full"), std::string::npos);
}

TEST(ReportOnce, LettersChooseTheSections) {
    struct Case {
        const char* command_line;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"/RRI", {"SYSTEM AREA", "               Interrupts 09=E11A:0110 16=E11A:0118 2F=E11A:0120 "},
         {"ADAPTER SEGMENT"}},
        {"/rt", {"ADAPTER SEGMENT"}, {"SYSTEM AREA"}},
        // Interrupts alone: the list of all vectors and the multiplex list.
        {"/RI", {"MULTIPLEX INTERRUPT ($2F)"}, {"SYSTEM AREA"}},
        {"/RD", {"DEVICE DRIVERS"}, {"SYSTEM AREA"}},
        // RAM details and resident software exclude each other: the later wins.
        {"/RRE", {"RESIDENT SOFTWARE"}, {"SYSTEM AREA"}},
        {"/RER", {"SYSTEM AREA"}, {"RESIDENT SOFTWARE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command_line);
        SessionResult r = report_run(c.command_line);
        ASSERT_TRUE(r.completed);
        EXPECT_EQ(r.exit_code, 0);
        std::vector<std::string> lines = lines_of(r.standard_output);
        for (const std::string& s : c.present) EXPECT_TRUE(has_line(lines, s)) << s;
        for (const std::string& s : c.absent) EXPECT_FALSE(has_line(lines, s)) << s;
    }
}

TEST(ReportOnce, DebugModeReadsNoKeys) {
    // /D's step screen and its key after every line have no place in /R.
    SessionResult r = report_run("/D /RD", "xt");
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(r.input_ran_out);
    EXPECT_EQ(r.standard_output.find("screen_ix"), std::string::npos);
    EXPECT_NE(r.standard_output.find("DEVICE DRIVERS"), std::string::npos);
}

// Letters that name no section, Country Information under /X, and /R with
// the capture are refused on standard error (the screen, also when the
// report is redirected to a file), with exit code 11 and no report.
TEST(ReportOnce, RefusedLettersAndCombinationsSayWhy) {
    const std::string sections = " (sections: R E T I D S V N C A)\r\n";
    struct Case {
        const char* command_line;
        std::string error;
    } cases[] = {
        {"/RZ", "Error => /R: no section has the letter Z" + sections},
        {"/RM", "Error => /R: no section has the letter M" + sections},
        {"/RIZMQ", "Error => /R: no section has the letter ZMQ" + sections},
        {"/R1", "Error => /R: no section has the letter 1" + sections},
        {"/X /RC", "Error => /R: Country Information (C) is switched off by /X\r\n"},
        {"/RIC /X", "Error => /R: Country Information (C) is switched off by /X\r\n"},
        {"/W /R", "Error => /R and /W exclude each other: run QUARN once for each\r\n"},
        {"/R/W", "Error => /R and /W exclude each other: run QUARN once for each\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command_line);
        SessionResult r = report_run(c.command_line, "xt");
        ASSERT_TRUE(r.completed);
        EXPECT_EQ(r.exit_code, 11);
        EXPECT_EQ(r.standard_error, c.error);
        EXPECT_EQ(r.standard_output, "");
        EXPECT_TRUE(r.files.empty());
    }
}

// A driver name with ESC, BEL and 01h, and multiplex signatures read
// from 0000:0000, reach the report as blanks: QUARN /R > MEM.TXT is text,
// as a list file is.
TEST(ReportOnce, ControlCharactersAreWrittenAsBlanks) {
    SessionResult r = run_session({.machine =
                                       [] {
                                           sim::Machine m = sim::build_basic_machine();
                                           FarPtr dev = sim::device_chain(m.nul)[1];
                                           sim::poke_bytes(dev.seg, (uint16_t)(dev.off + 10),
                                                           std::string("\x1b[2J\x07\x01OK", 8));
                                       },
                                   .command_line = "/RD"});
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.standard_output.find(" [2J  OK"), std::string::npos) << r.standard_output;
    for (size_t i = 0; i < r.standard_output.size(); ++i) {
        unsigned char c = (unsigned char)r.standard_output[i];
        bool line_end = (c == '\r' && r.standard_output[i + 1] == '\n') || (c == '\n' && i > 0 && r.standard_output[i - 1] == '\r');
        if (!line_end) {
            ASSERT_FALSE(c < 0x20 || c == 0x7F) << "byte " << (int)c << " at " << i;
        }
    }
}

}  // namespace
