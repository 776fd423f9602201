// The upper memory plan on the simulated machines: QUARN /P's lines, the
// .NEW files, its exit codes, and the menu item that shows it in the pager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/machines/machines.h"
#include "support/session.h"

namespace {

SessionResult plan_run(const std::string& machine, const std::string& command_line, bool disk_full = false) {
    return run_session({.machine = [machine] { machines::find_machine(machine)->build(); },
                        .command_line = command_line,
                        .disk_full = disk_full});
}

bool has_line(const std::string& out, const std::string& line) {
    return ("\r\n" + out).find("\r\n" + line + "\r\n") != std::string::npos;
}

// The free conventional memory of the memory summary (/RS) on a machine.
uint32_t summary_free(const std::string& machine, const std::string& switches) {
    SessionResult r = plan_run(machine, "/RS " + switches);
    size_t at = r.standard_output.find("\r\nConventional ");
    if (at == std::string::npos) return 0;
    std::string row = r.standard_output.substr(at + 2, 79);
    // TOTAL, USED, FREE: the free bytes are the fifth figure.
    std::vector<std::string> words;
    size_t i = 12;
    while (i < row.size() && words.size() < 5) {
        while (i < row.size() && row[i] == ' ') ++i;
        size_t j = i;
        while (j < row.size() && row[j] != ' ' && row[j] != '\r') ++j;
        if (j > i) words.push_back(row.substr(i, j - i));
        i = j;
    }
    return words.size() == 5 ? (uint32_t)std::stoul(words[4]) : 0;
}

// Each machine's plan: its exit code, the decision lines of its candidates
// and the lines it changes, and the conventional memory the movers free
// (the first figure is the summary's free memory plus this).
TEST(UpperPlan, EveryDemoMachine) {
    struct Case {
        const char* machine;
        const char* switches;
        int exit_code;
        std::vector<std::string> lines;
        uint32_t freed;
    } cases[] = {
        // DOS 6.22 with two regions: the three residents of conventional
        // memory fit only the large one, with the region switch.
        {"at386", "", 0,
         {"REGION  START  END        FREE   LARGEST", "     1  CC01   CFFE        2992      2912",
          "     2  E001   EFFF       54352     54352",
          "HIMEM     driver       1296           stays: a memory manager",
          "COMMAND   program      3104           stays: the command interpreter",
          "SMARTDRV  program     10608    42256  moves to region 2",
          "PRINT     program      6768    15256  moves to region 2",
          "CLIPSAVE  program      3088     4256  moves to region 2", "C:\\CONFIG.SYS -> C:\\CONFIG.NEW",
          "      (no line changed)", "    5 - C:\\DOS\\SMARTDRV.EXE /X", "    5 + LH /L:2 C:\\DOS\\SMARTDRV.EXE /X",
          "    7 - C:\\UTIL\\CLIPSAVE.COM", "    7 + LH /L:2 C:\\UTIL\\CLIPSAVE.COM"},
         10608 + 6768 + 3088},
        {"windows", "", 0,
         {"SMARTDRV  program     10608    42256  moves to region 1",
          "WIN       program      8304           stays: no file to read its load size",
          "    4 + LH /L:1 C:\\DOS\\SMARTDRV.EXE 2048 1024"},
         10608},
        // QEMM keeps its upper memory to itself: DOS's LH cannot use it.
        {"qemm", "", 0,
         {"Upper memory is its manager's, not DOS's (no DOS=UMB): LH cannot use it.",
          "SMARTDRV  program     10608    42256  stays: no upper memory blocks"},
         0},
        {"at-dos5", "", 0,
         {"No upper memory blocks are linked to DOS's chain: nothing can be loaded high.",
          "MOUSE     program      9072    10056  stays: no upper memory blocks"},
         0},
        {"xt", "", 0, {"PRINT     program      6000     6756  stays: this DOS cannot load it high"}, 0},
        {"freedos", "/V", 0, {"Start-up files          : C:\\FDCONFIG.SYS, C:\\FDAUTO.BAT"}, 0},
        {"dosbox", "", 0, {"     1  D000   DFFF       65520     65520"}, 0},
        // No start-up files: nothing is changed, the plan's own exit code.
        {"at-dos4", "", 11,
         {"C:\\CONFIG.SYS cannot be read: none of its lines is changed",
          "KEYB      program      7280           stays: no start-up line loads it"},
         0},
        {"damaged", "", 11, {"DOSKEY    program      4464           stays: no start-up line loads it"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        SessionResult r = plan_run(c.machine, std::string("/P ") + c.switches);
        ASSERT_TRUE(r.completed) << r.failure;
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_TRUE(has_line(r.standard_output, "UPPER MEMORY PLAN")) << r.standard_output;
        for (const std::string& l : c.lines) EXPECT_TRUE(has_line(r.standard_output, l)) << l << "\n" << r.standard_output;
        uint32_t free = summary_free(c.machine, c.switches);
        ASSERT_GT(free, 0u);
        EXPECT_TRUE(has_line(r.standard_output, "Free conventional memory after the plan : " +
                                                    std::to_string(free + c.freed) + " bytes"))
            << r.standard_output;
        // FreeDOS's FDCONFIG.SYS gets FDCONFIG.NEW beside it.
        const char* config_new = std::string(c.machine) == "freedos" ? "FDCONFIG.NEW" : "CONFIG.NEW";
        EXPECT_EQ(r.files.count(config_new), c.exit_code == 0 ? 1u : 0u);
    }
}

TEST(UpperPlan, NewFilesBesideTheOriginals) {
    SessionResult r = plan_run("at386", "/P");
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.files["AUTOEXEC.NEW"],
              "@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\UTIL\r\nSET QUARN=C:\\HELP\r\n"
              "LH /L:2 C:\\DOS\\SMARTDRV.EXE /X\r\nLH /L:2 C:\\DOS\\PRINT.EXE /D:LPT1\r\nLH /L:2 C:\\UTIL\\CLIPSAVE.COM\r\n"
              "LH C:\\DOS\\MOUSE.COM\r\nLH C:\\DOS\\DOSKEY.COM /INSERT\r\nLH C:\\DOS\\KEYB.COM GR,,C:\\DOS\\KEYBOARD.SYS\r\n");
    EXPECT_EQ(r.files["CONFIG.NEW"].substr(0, 49), "DEVICE=C:\\DOS\\HIMEM.SYS\r\nDEVICE=C:\\DOS\\EMM386.EXE");
    // The originals are the machine's own and stay as they were: nothing
    // else lands in the folder.
    EXPECT_EQ(r.files.size(), 2u);
}

TEST(UpperPlan, FilesThatCannotBeWritten) {
    SessionResult r = plan_run("at386", "/P", true);
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.exit_code, 11);
    EXPECT_TRUE(has_line(r.standard_output, "Error => C:\\CONFIG.NEW not written (disk full or write error)"));
    EXPECT_TRUE(has_line(r.standard_output, "Error => C:\\AUTOEXEC.NEW not written (disk full or write error)"));
}

// The menu's item (hot key U, row 13) puts the plan after the chosen
// sections in the pager; it writes no file.
TEST(UpperPlan, MenuItemShowsItInThePager) {
    SessionResult r = run_session({.machine = [] { machines::find_machine("at386")->build(); },
                                   .keys = keys().ch('u').ch('o').end()});
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_TRUE(r.input_ran_out);
    EXPECT_GE(r.screen.find_row("Free conventional memory after the plan : 627712 bytes"), 1)
        << r.screen.all_text();
    EXPECT_EQ(r.files.count("CONFIG.NEW"), 0u);
}

TEST(UpperPlan, MenuItemRowAndMark) {
    SessionResult r = run_session({.machine = [] { machines::find_machine("at386")->build(); },
                                   .keys = keys().ch('u')});
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.screen.text(13, 26, 46), std::string(1, (char)16) + "   Upper memory plan");
    // The U is the item's yellow letter; after the choice Select All is next.
    EXPECT_EQ(r.attr(30, 13) & 0x0F, 14);
    EXPECT_EQ(r.attr(30, 14) >> 4, 7);
}

}  // namespace
