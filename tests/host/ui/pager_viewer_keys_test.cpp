// F1, F2 and F3 in the pager: whole sessions, from the menu to the viewer
// and back to the report.
#include <gtest/gtest.h>

#include "sim/builder.h"
#include "frame/program.h"
#include "support/session.h"

namespace {

// The help text is a single short line, hence one page.
const std::string HELP_TITLE = "C:\\HLP\\QUARN.HLP      PgUp PgDn Home End Esc=quit        Page: 1 of 1";

SessionResult session(const std::string& key_bytes, bool help_file = true) {
    SessionFields desc;
    desc.machine = [] {
        sim::MachineOptions o;
        o.quarn_variable = true;
        o.quarn_value = "C:\\HLP";
        sim::build_basic_machine(o);
    };
    desc.keys = key_bytes;
    if (help_file) desc.files = {{"HLP/QUARN.HLP", "first help line\r\n"}};
    return run_session(desc);
}

TEST(PagerViewerKeys, TheKeyRowOffersF1OnlyWhenTheHelpFileIsThere) {
    SessionResult with = session(keys().ch('r').ch('o'));
    ASSERT_TRUE(with.completed) << with.failure;
    // Read up to column 80, so the blanks show that no further key is offered behind F3.
    EXPECT_EQ(with.screen.text(25, 44, 80), "Esc=Exit F1=Hlp F2=ASC F3=SFT        ");
    SessionResult without = session(keys().ch('r').ch('o').f1(), false);
    ASSERT_TRUE(without.completed) << without.failure;
    EXPECT_EQ(without.screen.text(25, 44, 80), "Esc=Exit F2=ASC F3=SFT               ");
    EXPECT_EQ(without.screen.text(1, 1, 9), " ORVANTIS");   // F1 did nothing
}

// The scripts stop inside the viewer, so its title is still on row 1 when the keys run out. In the
// FCB case a blank goes on from the SFT.
TEST(PagerViewerKeys, EachKeyOpensItsViewer) {
    struct Case {
        const char* what;
        std::string keys;
        std::string row1;
    } cases[] = {
        {"F1", keys().f1(), HELP_TITLE},
        {"F2", keys().f2(), " ORVANTIS - ASCII TABLE"},
        {"F3", keys().f3(), " ORVANTIS - SYSTEM FILE TABLE (SFT)"},
        {"F3, then the FCB table", keys().f3().ch(' '), " ORVANTIS - FILE CONTROL BLOCK TABLE (FCB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionResult r = session(keys().ch('r').ch('o').text(c.keys));
        ASSERT_TRUE(r.completed) << r.failure;
        EXPECT_EQ(r.exit_code, EXIT_END_OF_INPUT);
        EXPECT_EQ(r.screen.row_text(1).substr(0, c.row1.size()), c.row1);
        // Red on light grey, the colours of the title row in the menu as well.
        EXPECT_EQ(r.attr(1, 1), 0x74);
    }
}

// After the viewer the pager's screen comes back: title, column heads,
// status and key rows, and the page.
TEST(PagerViewerKeys, TheReportComesBackAfterTheViewer) {
    // Each script leaves its viewer in that viewer's way: Esc for the help, one blank for the
    // ASCII table, and two for the SFT, where the first only moves on to the FCB table.
    for (const std::string& k : {keys().f1().esc().bytes(), keys().f2().ch(' ').bytes(),
                                 keys().f3().ch(' ').ch(' ').bytes()}) {
        SessionResult r = session(keys().ch('r').ch('o').text(k));
        ASSERT_TRUE(r.completed) << r.failure;
        EXPECT_EQ(r.screen.text(1, 1, 48), " ORVANTIS                           QUARN V6.00b");
        EXPECT_EQ(r.screen.text(2, 1, 9), "MCB  PSP ");
        EXPECT_EQ(r.screen.text(24, 1, 20), "DOS reports : 640 KB");
        EXPECT_EQ(r.screen.text(25, 1, 7), "Keys : ");
        // What the first page row says depends on the simulated machine, so it is only required
        // not to be blank.
        EXPECT_EQ(r.screen.row_text(5).find_first_not_of(' ') != std::string::npos, true);
    }
}

// F1 in the option menu opens the help as in the pager; Esc brings the
// menu back as it was: the marks, the highlighted item, the key bar.
TEST(PagerViewerKeys, F1InTheMenuOpensTheHelp) {
    SessionResult in_help = session(keys().enter().f1());
    ASSERT_TRUE(in_help.completed) << in_help.failure;
    EXPECT_EQ(in_help.screen.row_text(1).substr(0, HELP_TITLE.size()), HELP_TITLE);

    SessionResult back = session(keys().enter().f1().esc());
    ASSERT_TRUE(back.completed) << back.failure;
    EXPECT_EQ(back.screen.text(1, 1, 48), " ORVANTIS                           QUARN V6.00b");
    EXPECT_EQ(back.screen.ch(26, 3), 16);                       // RAM details marked
    EXPECT_EQ(back.screen.text(4, 30, 44), "Adapter segment");  // the next item highlighted
    EXPECT_EQ(back.attr(31, 4), 0x70);
    EXPECT_EQ(back.screen.text(23, 1, 8), " Keys : ");
    EXPECT_EQ(back.beep_count, 0u);
    // The plan's mark comes back as the sections' do.
    SessionResult plan_marked = session(keys().ch('u').f1().esc());
    ASSERT_TRUE(plan_marked.completed) << plan_marked.failure;
    EXPECT_EQ(plan_marked.screen.ch(26, 13), 16);
    // Without the file F1 beeps, as any other extended key.
    SessionResult without = session(keys().f1(), false);
    EXPECT_EQ(without.beep_count, 1u);
    EXPECT_EQ(without.screen.text(1, 1, 9), " ORVANTIS");
}

}  // namespace
