// The report's sections and the viewers run code read from the program's
// file while they need it: what a user sees when it cannot be
// loaded, and that every hold the program takes is given back.
#include <gtest/gtest.h>

#include <string>

#include "frame/program.h"
#include "sim/builder.h"
#include "sim/machines/machines.h"
#include "support/session.h"

namespace {

struct Refusal {
    CodeLoad why;
    const char* reason;
};
const Refusal REFUSALS[] = {
    {CODE_NO_MEMORY, "not enough memory"},
    {CODE_NO_FILE, "program file not found"},
    {CODE_FILE_DIFFERS, "program file of another build"},
    {CODE_FILE_SHORT, "program file cut short"},
};

SessionResult report_run(const std::string& command_line, CodeGroup refused, CodeLoad why) {
    return run_session({.machine =
                            [=] {
                                machines::find_machine("at386")->build();
                                sim::refuse_code(refused, why);
                            },
                        .command_line = command_line});
}

// The text from the first from up to the first to after it (the end when
// to is empty) replaced.
std::string replaced(const std::string& text, const std::string& from, const std::string& to,
                     const std::string& with) {
    const size_t a = text.find(from);
    const size_t b = to.empty() ? text.size() : text.find(to, a == std::string::npos ? 0 : a);
    EXPECT_NE(a, std::string::npos) << from;
    EXPECT_NE(b, std::string::npos) << to;
    if (a == std::string::npos || b == std::string::npos) return text;
    return text.substr(0, a) + with + text.substr(b);
}

// The report's sections are read from the file while a report is built:
// one hold for each report. When they cannot be loaded, one line in the
// report's place says why; the column head a report of RAM details starts
// with stays. Every report needs them, whatever its letters; /X's country
// information alone is no report (it is left out) and asks for nothing.
TEST(CodeLoad, OneReportLineStandsForTheSectionsNotLoaded) {
    const SessionResult ready = report_run("/R", CODE_SECTIONS, CODE_READY);
    ASSERT_TRUE(ready.completed) << ready.failure;
    EXPECT_EQ(ready.sections_code.granted, 1);
    EXPECT_EQ(ready.sections_code.held, 0);
    for (const Refusal& c : REFUSALS) {
        SCOPED_TRACE(c.reason);
        const std::string line = std::string("ERROR => Report sections not loaded: ") + c.reason + "\r\n";
        SessionResult r = report_run("/R", CODE_SECTIONS, c.why);
        ASSERT_TRUE(r.completed) << r.failure;
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.standard_output, replaced(ready.standard_output, "SYSTEM AREA\r\n", "", line));
        EXPECT_EQ(r.sections_code.held, 0);
        const struct {
            const char* command_line;
            bool built;
        } others[] = {{"/RSNCV", true}, {"/REI", true}, {"/RD", true}, {"/X /RC", false}};
        for (const auto& o : others) {
            SCOPED_TRACE(o.command_line);
            SessionResult other = report_run(o.command_line, CODE_SECTIONS, c.why);
            ASSERT_TRUE(other.completed) << other.failure;
            EXPECT_EQ(other.standard_output, o.built ? line : "");
            EXPECT_EQ(other.sections_code.held, 0);
        }
    }
}

SessionResult viewer_session(const std::string& key_bytes, CodeLoad why = CODE_READY) {
    return run_session({.machine =
                            [=] {
                                sim::MachineOptions o;
                                o.quarn_variable = true;
                                o.quarn_value = "C:\\HLP";
                                sim::build_basic_machine(o);
                                sim::refuse_code(CODE_VIEWERS, why);
                            },
                        .keys = key_bytes,
                        .files = {{"HLP/QUARN.HLP", "first help line\r\n"}}});
}

// The viewer does not open: on the cleared screen the status row says why
// in light red, and the key that answers it goes back where the viewer
// would have returned.
TEST(CodeLoad, AViewerThatCannotBeLoadedSaysWhy) {
    struct Case {
        const char* what;
        std::string keys;
        CodeLoad why;
        std::string message;
    } cases[] = {
        {"F3 in the pager", keys().text("ro").f3(), CODE_NO_FILE,
         " Viewer not loaded: program file not found. Press any key"},
        {"Memory Contents", keys().text("mo"), CODE_NO_MEMORY,
         " Viewer not loaded: not enough memory. Press any key"},
        {"the line dump", keys().text("ro").enter().down().enter(), CODE_FILE_DIFFERS,
         " Viewer not loaded: program file of another build. Press any key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionResult r = viewer_session(c.keys, c.why);
        ASSERT_TRUE(r.completed) << r.failure;
        EXPECT_EQ(r.exit_code, EXIT_END_OF_INPUT);
        const std::string& shown = r.screen.all_text();
        EXPECT_EQ(shown, std::string(23, '\n') + c.message + "\n") << shown;
        for (int col = 1; col <= (int)c.message.size(); ++col) EXPECT_EQ(r.attr(col, 24), 0x0C) << col;
        EXPECT_EQ(r.attr(1, 1), 0x07);
        EXPECT_EQ(r.beep_count, 1u);
        EXPECT_EQ(r.viewers_code.refused, 1);
        EXPECT_EQ(r.viewers_code.held, 0);
    }
    // After the key: the pager as F3 leaves it, and the menu after Memory
    // Contents.
    SessionResult pager = viewer_session(keys().text("ro").f3().ch(' '), CODE_NO_FILE);
    ASSERT_TRUE(pager.completed) << pager.failure;
    EXPECT_EQ(pager.screen.text(1, 1, 48), " ORVANTIS                           QUARN V6.00b");
    EXPECT_EQ(pager.screen.text(2, 1, 9), "MCB  PSP ");
    EXPECT_EQ(pager.screen.text(25, 1, 7), "Keys : ");
    EXPECT_NE(pager.screen.row_text(5).find_first_not_of(' '), std::string::npos);
    SessionResult menu = viewer_session(keys().text("mo").ch(' '), CODE_NO_MEMORY);
    ASSERT_TRUE(menu.completed) << menu.failure;
    EXPECT_EQ(menu.screen.text(3, 30, 50), "RAM Details (1:st MB)");
}

// Select All and every viewer, then Exit: each viewer held its code while
// it ran, the sections theirs while they were built, and nothing is still
// held at the end.
TEST(CodeLoad, ASessionThroughEveryViewerGivesEveryHoldBack) {
    KeyScript k;
    k.text("amo");              // Select All, Memory Contents, Screen Output
    k.f1().esc();               // help
    k.f2().ch(' ');             // ASCII table
    k.f3().ch(' ').ch(' ');     // the file tables
    // The line dump of the interrupt vector table: its line chosen, the
    // hexadecimal dump taken, left with Esc.
    k.enter().times(4, keys().down()).enter().enter().esc();
    k.esc().enter();            // the pager left, Memory Contents left at its choice
    SessionResult r = viewer_session(KeyScript(k).ch('x'));
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, EXIT_NORMAL) << r.screen.all_text();
    EXPECT_EQ(r.sections_code.granted, 1);   // the one report
    EXPECT_EQ(r.sections_code.held, 0);
    EXPECT_EQ(r.viewers_code.granted, 5);
    EXPECT_EQ(r.viewers_code.held, 0);
}

SessionResult capture_run(CodeGroup refused, CodeLoad why) {
    return run_session({.machine =
                            [=] {
                                machines::find_machine("xt")->build();
                                sim::refuse_code(refused, why);
                            },
                        .command_line = "/W"});
}

// QUARN /W reads its own code and tries the sections' and the viewers'
// while the switches are read; one that cannot be loaded ends it as
// missing memory does, with no file left and nothing held. A capture that
// runs holds each group at its time and lets all go.
TEST(CodeLoad, ACaptureWhoseCodeCannotBeLoadedEndsWithExitCode8) {
    struct Case {
        CodeGroup group;
        CodeLoad why;
        const char* line;
    } cases[] = {
        {CODE_SECTIONS, CODE_NO_MEMORY, "Not enough memory for the snapshot"},
        {CODE_VIEWERS, CODE_NO_MEMORY, "Not enough memory for the snapshot"},
        {CODE_VIEWERS, CODE_NO_FILE, "Error => Code for the snapshot not loaded: program file not found"},
        {CODE_SECTIONS, CODE_FILE_DIFFERS,
         "Error => Code for the snapshot not loaded: program file of another build"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SessionResult r = capture_run(c.group, c.why);
        ASSERT_TRUE(r.completed) << r.failure;
        EXPECT_EQ(r.exit_code, 8);
        EXPECT_EQ(r.standard_output, std::string(c.line) + "\r\n");
        EXPECT_TRUE(r.files.empty());
        EXPECT_EQ(r.sections_code.held, 0);
        EXPECT_EQ(r.viewers_code.held, 0);
    }
    SessionResult ok = capture_run(CODE_SECTIONS, CODE_READY);
    ASSERT_TRUE(ok.completed) << ok.failure;
    EXPECT_EQ(ok.exit_code, 0);
    EXPECT_EQ(ok.files.count("QUARN.SNP"), 1u);
    EXPECT_GE(ok.sections_code.granted, 1);
    EXPECT_GE(ok.viewers_code.granted, 1);
    EXPECT_EQ(ok.sections_code.held, 0);
    EXPECT_EQ(ok.viewers_code.held, 0);
}

}  // namespace
