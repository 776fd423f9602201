// /R: the report without the menu, written to standard output.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/machines/machines.h"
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
        // The upper memory plan, without its files (QUARN /P writes them).
        {"/RU", {"UPPER MEMORY PLAN", "C:\\AUTOEXEC.BAT (QUARN /P writes C:\\AUTOEXEC.NEW)"}, {"SYSTEM AREA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command_line);
        SessionResult r = report_run(c.command_line);
        ASSERT_TRUE(r.completed);
        EXPECT_EQ(r.exit_code, 0);
        std::vector<std::string> lines = lines_of(r.standard_output);
        for (const std::string& s : c.present) EXPECT_TRUE(has_line(lines, s)) << s;
        for (const std::string& s : c.absent) EXPECT_FALSE(has_line(lines, s)) << s;
        EXPECT_EQ(r.files.count("AUTOEXEC.NEW"), 0u);
    }
}

TEST(ReportOnce, DebugModeAndNoSectionStillReadNoKeys) {
    // /D's step screen and its key after every line have no place in /R;
    // letters that name no section give an empty report.
    for (const char* cl : {"/D /RD", "/RM", "/RX"}) {
        SCOPED_TRACE(cl);
        SessionResult r = report_run(cl, "xt");
        ASSERT_TRUE(r.completed);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_FALSE(r.input_ran_out);
        EXPECT_EQ(r.standard_output.find("screen_ix"), std::string::npos);
    }
    EXPECT_EQ(report_run("/RM", "xt").standard_output, "");
}

}  // namespace
