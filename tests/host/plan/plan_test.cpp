// The upper memory plan on the simulated machines: QUARN /P's lines, the
// .NEW files, its exit codes, and the menu item that shows it in the pager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/machines/machine_kit.h"
#include "sim/machines/machines.h"
#include "sim/sim.h"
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
        {"at-dos4", "", 12,
         {"C:\\CONFIG.SYS cannot be read: none of its lines is changed",
          "KEYB      program      7280           stays: no start-up line loads it"},
         0},
        {"damaged", "", 12, {"DOSKEY    program      4464           stays: no start-up line loads it"}, 0},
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

// The default machine with start-up files and DOS answers of the case's
// own: what the plan decides and how it writes the lines.
TEST(UpperPlan, DecisionsAndLineSyntax) {
    const std::string batch_head = "@ECHO OFF\nSET QUARN=C:\\HELP\n";
    struct Case {
        const char* name;
        std::string batch;                             // C:\AUTOEXEC.BAT's lines
        std::string config;                            // empty: the machine's own
        std::vector<std::pair<const char*, uint32_t>> files;  // program files replaced (load bytes; 0: none)
        uint8_t dos_major, oem;
        std::vector<std::string> lines;
    } cases[] = {
        {"an @ stays in front, LH and the region after it",
         batch_head + "@C:\\DOS\\SMARTDRV.EXE /X\n", "", {}, 6, 0xFF,
         {"SMARTDRV  program     10608    42256  moves to region 2", "    3 + @LH /L:2 C:\\DOS\\SMARTDRV.EXE /X"}},
        {"a line that loads high already, and found no room",
         batch_head + "LOADHIGH C:\\DOS\\SMARTDRV.EXE /X\nC:\\DOS\\PRINT.EXE /D:LPT1\n", "", {}, 6, 0xFF,
         {"SMARTDRV  program     10608    42256  stays: LH or DEVICEHIGH found no room",
          "PRINT     program      6768    15256  moves to region 2"}},
        {"no file: the load size is not known",
         batch_head + "C:\\DOS\\SMARTDRV.EXE /X\n", "", {{"C:\\DOS\\SMARTDRV.EXE", 0}}, 6, 0xFF,
         {"SMARTDRV  program     10608           stays: no file to read its load size", "      (no line changed)"}},
        {"too big to load in any free block",
         batch_head + "C:\\DOS\\SMARTDRV.EXE /X\n", "", {{"C:\\DOS\\SMARTDRV.EXE", 60000}}, 6, 0xFF,
         {"SMARTDRV  program     10608    60256  stays: larger than any free upper block"}},
        // Both fit region 2 alone, not together: the one that frees more moves.
        {"two that do not fit together",
         batch_head + "C:\\DOS\\SMARTDRV.EXE /X\nC:\\DOS\\PRINT.EXE /D:LPT1\n", "",
         {{"C:\\DOS\\PRINT.EXE", 50000}}, 6, 0xFF,
         {"SMARTDRV  program     10608    42256  moves to region 2",
          "PRINT     program      6768    50256  stays: no room left beside the movers"}},
        // DOS 5 has no regions: LH alone, and DOS takes the largest block.
        {"DOS 5", batch_head + "C:\\DOS\\SMARTDRV.EXE /X\n", "", {}, 5, 0xFF,
         {"SMARTDRV  program     10608    42256  moves to region 2", "    3 + LH C:\\DOS\\SMARTDRV.EXE /X"}},
        // Another maker's DOS (DR-DOS's OEM EEh): its syntax is not known.
        {"another maker's DOS", batch_head + "C:\\DOS\\SMARTDRV.EXE /X\n", "", {}, 6, 0xEE,
         {"The plan does not know how this DOS loads high: nothing moves.",
          "SMARTDRV  program     10608    42256  stays: this DOS cannot load it high"}},
        // DOS 4 has no LH.
        {"DOS 4", batch_head + "C:\\DOS\\SMARTDRV.EXE /X\n", "", {}, 4, 0xFF,
         {"SMARTDRV  program     10608    42256  stays: this DOS cannot load it high"}},
        // FreeDOS loads an INSTALL= program high with INSTALLHIGH=.
        {"FreeDOS's INSTALL=", batch_head,
         "DEVICE=C:\\DOS\\HIMEM.SYS\nDOS=HIGH,UMB\nINSTALL=C:\\DOS\\SMARTDRV.EXE /X\n", {}, 7, 0xFD,
         {"SMARTDRV  program     10608    42256  moves to region 2", "    3 + INSTALLHIGH=C:\\DOS\\SMARTDRV.EXE /X"}},
        {"MS-DOS's INSTALL= cannot load high", batch_head,
         "DEVICE=C:\\DOS\\HIMEM.SYS\nDOS=HIGH,UMB\nINSTALL=C:\\DOS\\SMARTDRV.EXE /X\n", {}, 6, 0xFF,
         {"SMARTDRV  program     10608    42256  stays: this DOS cannot load it high"}},
        // A line of a boot menu's block stays as it is.
        {"a menu block", batch_head,
         "[MENU]\nMENUITEM=FULL\n[FULL]\nINSTALL=C:\\DOS\\SMARTDRV.EXE /X\n[COMMON]\nDOS=HIGH,UMB\n", {}, 7, 0xFD,
         {"SMARTDRV  program     10608    42256  stays: in a menu block, left as it is"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionResult r = run_session({.machine =
                                           [&c] {
                                               machines::find_machine("at386")->build();
                                               machines::add_text_file("C:\\AUTOEXEC.BAT", c.batch);
                                               if (!c.config.empty()) machines::add_text_file("C:\\CONFIG.SYS", c.config);
                                               for (const auto& f : c.files) {
                                                   if (f.second) machines::add_program_file(f.first, f.second);
                                                   else sim::add_machine_file(f.first, "");
                                               }
                                               sim::dos().major = c.dos_major;
                                               sim::dos().true_major = c.dos_major;
                                               sim::dos().oem = c.oem;
                                           },
                                       .command_line = "/V /P"});
        ASSERT_TRUE(r.completed) << r.failure;
        for (const std::string& l : c.lines) EXPECT_TRUE(has_line(r.standard_output, l)) << l << "\n" << r.standard_output;
    }
}

// What the set-up plainly lacks is proposed, not written, and not counted.
TEST(UpperPlan, ProposesDosUmbWhenAProviderIsLoaded) {
    SessionResult r = run_session({.machine =
                                       [] {
                                           machines::find_machine("at-dos5")->build();
                                           machines::add_text_file("C:\\CONFIG.SYS",
                                                                   "DEVICE=C:\\DOS\\HIMEM.SYS\nDEVICE=C:\\DOS\\EMM386.EXE RAM\nDOS=HIGH\n");
                                       },
                                   .command_line = "/P"});
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(has_line(r.standard_output,
                         "Proposed, not written: DOS=UMB (a provider of upper memory is loaded, but DOS"))
        << r.standard_output;
    EXPECT_EQ(r.files["CONFIG.NEW"], "DEVICE=C:\\DOS\\HIMEM.SYS\r\nDEVICE=C:\\DOS\\EMM386.EXE RAM\r\nDOS=HIGH\r\n");
}

// DOS=HIGH is proposed while the XMS driver has an HMA that DOS does not
// run in; not while DOS runs there.
TEST(UpperPlan, ProposesDosHighWhileTheHmaIsUnused) {
    const std::string proposal = "Proposed, not written: DOS=HIGH (the HMA is free); the figures do not count it.";
    for (bool dos_in_hma : {false, true}) {
        SCOPED_TRACE(dos_in_hma);
        SessionResult r = run_session({.machine =
                                           [dos_in_hma] {
                                               machines::find_machine("at386")->build();
                                               machines::add_text_file("C:\\CONFIG.SYS",
                                                                       "DEVICE=C:\\DOS\\HIMEM.SYS\nDOS=UMB\nFILES=40\n");
                                               if (!dos_in_hma) sim::dos().true_flags = 0;
                                           },
                                       .command_line = "/P"});
        ASSERT_TRUE(r.completed) << r.failure;
        EXPECT_EQ(has_line(r.standard_output, proposal), !dos_in_hma) << r.standard_output;
    }
}

// More candidates than the exact search takes: the largest go first, as
// long as the upper block holds them; the prediction counts just those.
TEST(UpperPlan, ManyCandidatesTheLargestFirst) {
    SessionResult r = run_session({.machine =
                                       [] {
                                           sim::MachineOptions o = machines::demo_machine_options();
                                           o.dos_major = 6;
                                           o.dos_minor = 22;
                                           o.xms = true;
                                           o.upper_memory = sim::UpperMemory::linked;
                                           o.umb_start = 0xD000;
                                           o.umb_paras = 0x0800;  // 32 KB
                                           std::string batch = "@ECHO OFF\n";
                                           const uint16_t sizes[] = {0x100, 0x300, 0x80, 0x200, 0x180, 0x60, 0x400, 0x90};
                                           for (int i = 0; i < 8; ++i) {
                                               std::string name = "TSR" + std::string(1, (char)('A' + i));
                                               std::string path = "C:\\" + name + ".COM";
                                               o.residents.push_back({name, sizes[i], path, true, ""});
                                               batch += path + "\n";
                                           }
                                           sim::build_basic_machine(o);
                                           machines::add_text_file("C:\\CONFIG.SYS", "DOS=UMB\n");
                                           machines::add_text_file("C:\\AUTOEXEC.BAT", batch);
                                           for (int i = 0; i < 8; ++i)
                                               machines::add_program_file("C:\\TSR" + std::string(1, (char)('A' + i)) + ".COM",
                                                                          sizes[i] * 16u);
                                       },
                                   .command_line = "/P"});
    ASSERT_TRUE(r.completed) << r.failure;
    // 32 KB, the largest first: TSRG (16 KB) and TSRB (12 KB) move; TSRD,
    // TSRE and TSRA no longer fit beside them, TSRH does, and then neither
    // TSRC nor TSRF.
    for (const char* l : {"TSRG      program     16480    16640  moves to region 1",
                          "TSRB      program     12384    12544  moves to region 1",
                          "TSRH      program      2400     2560  moves to region 1",
                          "TSRA      program      4192     4352  stays: no room left beside the movers",
                          "TSRC      program      2144     2304  stays: no room left beside the movers",
                          "Free conventional memory after the plan : 582624 bytes"})
        EXPECT_TRUE(has_line(r.standard_output, l)) << l << "\n" << r.standard_output;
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
    EXPECT_EQ(r.exit_code, 12);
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
