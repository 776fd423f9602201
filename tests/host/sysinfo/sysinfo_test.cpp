// The information sections (system, screen, country, drives) on the demo
// machines of every DOS version, as /R writes them; the pager's colours and
// the drive section's promise never to read a removable drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/report_lines.h"
#include "support/session.h"
#include "devices/driver_state.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "memmap/memmap.h"
#include "report/screen_array.h"
#include "sim/builder.h"
#include "sim/machines/machines.h"
#include "sysinfo/sysinfo.h"
#include "dosaccess/layout/bios_data_area.h"
#include "dosaccess/layout/list_of_lists.h"
#include "sim/builder.h"
#include "console/console.h"

namespace {

std::string padded(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

// Standard output, line by line.
std::vector<std::string> output_lines(const SessionResult& r) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = r.standard_output.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(r.standard_output.substr(at, end - at));
    return lines;
}

std::vector<std::string> report_lines(const std::function<void()>& build, const std::string& letters,
                                      const std::string& switches = "") {
    SessionResult r = run_session({.machine = build, .command_line = switches + "/R" + letters});
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(r.exit_code, 0);
    return support::crlf_lines(r.standard_output);
}

std::vector<std::string> report_lines(const char* machine, const std::string& letters,
                                      const std::string& switches = "") {
    return report_lines([machine] { machines::find_machine(machine)->build(); }, letters, switches);
}

// The lines from the one that equals first, n of them.
std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& first, size_t n) {
    // Whole lines are compared, so first must be the exact text with its padding. Of several equal
    // lines the earliest wins.
    auto it = std::find(lines.begin(), lines.end(), first);
    // A missing line comes back as one text that names it, so the caller's comparison fails and
    // its message tells which line was not there.
    if (it == lines.end()) return {"<no line " + first + ">"};
    size_t from = (size_t)(it - lines.begin());
    return std::vector<std::string>(lines.begin() + (long)from,
                                    lines.begin() + (long)std::min(lines.size(), from + n));
}

TEST(SystemInformation, AllFourSectionsOnTheDos622Machine) {
    const std::vector<std::string> want = {
        "",
        "SYSTEM INFORMATION",
        "Processor               : 80386",
        "Machine id              : FCh  PC-AT",
        "BIOS date               : 01/01/92",
        "DOS version             : 6.22  OEM FFh (Microsoft)",
        "DOS true version        : 6.22  revision 0",
        "DOS runs in             : HMA",
        "Video adapter           : VGA",
        "",
        "MEMORY                  TOTAL            USED            FREE         LARGEST",
        "------------  --------------- --------------- --------------- ---------------",
        "Conventional    655360   640K    48112    46K   607248   593K   607168   592K",
        "Upper            81872    79K    24528    23K    57344    56K    54352    53K",
        "HMA              65520    63K    62624    61K     2896     2K",
        "Extended XMS   7340032  7168K    65536    64K  7274496  7104K  7274496  7104K",
        "Expanded EMS   2097152  2048K   131072   128K  1966080  1920K",
        "",
        "FREE conventional memory includes QUARN's 126944 bytes, free once it ends;",
        "the status row's Free memory includes only its program block, 65536 bytes.",
        "",
        "XMS version             : 3.00  driver 3.00, HMA present",
        "EMS version             : 4.0  page frame D000, 128 pages, 120 free",
        "",
        "PROGRAM                            CONVENTIONAL            UPPER",
        "------------------------------  ---------------  ---------------",
        // The rows add up to USED: the system's row holds the memory below
        // the first MCB and the MCBs that start a free run; each owner's
        // row its blocks' MCBs. The program's own blocks are free.
        "System: vectors, DOS, MCBs          9728     9K        48     0K",
        "DOS, drivers, buffers              14816    14K      4784     4K",
        "Command interpreter COMMAND         3104     3K         0     0K",
        "SMARTDRV                           10608    10K         0     0K",
        "PRINT                               6768     6K         0     0K",
        "CLIPSAVE                            3088     3K         0     0K",
        "QUARN (free)                      126944   123K         0     0K",
        "MOUSE                                  0     0K      8720     8K",
        "DOSKEY                                 0     0K      4208     4K",
        "KEYB                                   0     0K      6768     6K",
        "",
        "SCREEN INFORMATION",
        "Video adapter           : VGA",
        "Video mode              : 03h  text, colour",
        "Screen size             : 25 rows, 80 columns",
        "Character height        : 16 scan lines",
        "Video memory            : 256 KB",
        "Active page             : 0",
        "Cursor shape            : scan lines 6 to 7",
        "VESA BIOS               : not present",
        "",
        "COUNTRY INFORMATION",
        "Country code            : 1",
        "Date format             : USA mm-dd-yyyy",
        "Time format             : 12-hour clock, separator \":\"",
        "Currency                : \"$\" before the amount, no blank, 2 decimals",
        "Thousands separator     : \",\"",
        "Decimal separator       : \".\"",
        "List separator          : \",\"",
        "Case map routine        : F000:F700",
        "Active code page        : 437",
        "System code page        : 437",
        "",
        "DRIVE INFORMATION",
        "DRIVE  TYPE      MEDIA      SECTOR  CLUSTER   CLUSTERS    TOTAL KB     FREE KB",
        "-----  --------  ---------  ------  -------  ---------  ----------  ----------",
        "A:     local     removable",
        "B:     local     removable",
        "C:     local     fixed         512     2048      16368       32736        8176",
    };
    EXPECT_EQ(support::joined(report_lines("at386", "SNCV")), support::joined(want));
}

TEST(SystemInformation, AllFourSectionsOnDos211) {
    // DOS 2: no program names, the short country record, no code pages, no
    // directory structures (the BIOS's two diskette drives, never read).
    const std::vector<std::string> want = {
        "",
        "SYSTEM INFORMATION",
        "Processor               : 8088/8086",
        "Machine id              : FFh  PC",
        "BIOS date               : 01/01/92",
        "DOS version             : 2.11  OEM FFh (Microsoft)",
        "DOS runs in             : low memory",
        "Video adapter           : MDA (monochrome)",
        "",
        "MEMORY                  TOTAL            USED            FREE         LARGEST",
        "------------  --------------- --------------- --------------- ---------------",
        "Conventional    524288   512K    18736    18K   505552   493K   505552   493K",
        "",
        "FREE conventional memory includes QUARN's 126944 bytes, free once it ends;",
        "the status row's Free memory includes only its program block, 65536 bytes.",
        "",
        "XMS version             : no XMS driver",
        "EMS version             : no expanded memory manager",
        "",
        "PROGRAM                            CONVENTIONAL            UPPER",
        "------------------------------  ---------------  ---------------",
        "System: vectors, DOS, MCBs         10032     9K         0     0K",
        "DOS, drivers, buffers                672     0K         0     0K",
        "Command interpreter                 1728     1K         0     0K",
        "Program at PSP 030D                 5456     5K         0     0K",
        "Program at PSP 0462                  848     0K         0     0K",
        "Program at PSP 0498 (free)        126944   123K         0     0K",
        "",
        "SCREEN INFORMATION",
        "Video adapter           : MDA (monochrome)",
        "Video mode              : 07h  text, monochrome",
        "Screen size             : 25 rows, 80 columns",
        "Character height        : 14 scan lines",
        "Video memory            : 4 KB",
        "Active page             : 0",
        "Cursor shape            : scan lines 11 to 12",
        "VESA BIOS               : not present",
        "",
        "COUNTRY INFORMATION",
        "Country code            : not given by DOS 2",
        "Date format             : USA mm-dd-yyyy",
        "Currency                : \"$\"",
        "Thousands separator     : \",\"",
        "Decimal separator       : \".\"",
        "Code page               : not kept before DOS 3.30",
        "",
        "DRIVE INFORMATION",
        "DRIVE  TYPE      MEDIA      SECTOR  CLUSTER   CLUSTERS    TOTAL KB     FREE KB",
        "-----  --------  ---------  ------  -------  ---------  ----------  ----------",
        "A:     local     removable",
        "B:     local     removable",
    };
    EXPECT_EQ(support::joined(report_lines("pc", "SNCV")), support::joined(want));
}

TEST(SystemInformation, ProcessorDosAndMemoryOnEveryDosVersion) {
    struct Case {
        const char* machine;
        std::vector<std::string> lines;   // from "Processor" on
        std::string memory;               // the memory table's rows, joined
    } cases[] = {
        {"xt",
         {"Processor               : 8088/8086", "Machine id              : FEh  PC-XT",
          "BIOS date               : 01/01/92", "DOS version             : 3.30  OEM FFh (Microsoft)",
          "DOS runs in             : low memory", "Video adapter           : CGA"},
         "Conventional    655360   640K    55104    53K   600256   586K   600176   586K\n"},
        {"at-dos4",
         {"Processor               : 80286", "Machine id              : FCh  PC-AT",
          "BIOS date               : 01/01/92", "DOS version             : 4.01  OEM FFh (Microsoft)",
          "DOS runs in             : low memory", "Video adapter           : EGA"},
         // Extended memory without an XMS driver: its size only.
         "Conventional    655360   640K    77104    75K   578256   564K   578256   564K\n"
         "Extended       1048576  1024K\n"},
        {"at-dos5",
         {"Processor               : 80286", "Machine id              : FCh  PC-AT",
          "BIOS date               : 01/01/92", "DOS version             : 5.00  OEM FFh (Microsoft)",
          "DOS true version        : 5.00  revision 0", "DOS runs in             : HMA",
          "Video adapter           : VGA"},
         "Conventional    655360   640K    33520    32K   621840   607K   621760   607K\n"
         "HMA              65520    63K    61664    60K     3856     3K\n"
         "Extended XMS   1048576  1024K    65536    64K   983040   960K   983040   960K\n"},
        {"windows",
         {"Processor               : 80486, GenuineIntel, family 4 model 8 stepping 0"}, ""},
        // DOSBox's DOS says it is in the HMA; its XMS driver has none.
        {"dosbox",
         {"DOS true version        : 5.00  revision 0",
          "DOS runs in             : low memory (DOS says HMA; XMS has no HMA)"}, ""},
        {"qemm", {"Processor               : 80386"}, ""},
        // Too long for one line: the value goes on under itself, not cut.
        {"freedos",
         {"Processor               : Pentium class, GenuineIntel, family 6 model 6",
          "                          stepping 3",
          "Machine id              : FCh  PC-AT"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        std::vector<std::string> lines = report_lines(c.machine, "S", "/V ");
        EXPECT_EQ(support::joined(section(lines, c.lines[0], c.lines.size())), support::joined(c.lines));
        if (c.memory.empty()) continue;
        std::vector<std::string> rows = section(lines, "MEMORY                  TOTAL            USED            FREE         LARGEST", 20);
        std::string got;
        for (size_t i = 2; i < rows.size() && !rows[i].empty(); ++i) got += rows[i] + "\n";
        EXPECT_EQ(got, c.memory);
    }
}

// The FreeDOS-like machine answers as FreeDOS 1.4's kernel (2043) with
// DOS=HIGH does: 7.10 with OEM FDh from AH=30h and from AX=3306h, DOS in
// the HMA. Without /V the version gate refuses it, as on the real kernel.
TEST(SystemInformation, TheFreeDosKernelsVersion) {
    SessionResult refused = run_session({.machine = [] { machines::find_machine("freedos")->build(); },
                                         .command_line = "/RS"});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.standard_output,
              "MS-DOS version not supported\r\nStart QUARN /V to read DOS 7 and 8 by the rules of DOS 5\r\n");
    std::vector<std::string> lines = report_lines("freedos", "S", "/V ");
    EXPECT_EQ(support::joined(section(lines, "DOS version             : 7.10  OEM FDh (FreeDOS)", 3)),
              support::joined({"DOS version             : 7.10  OEM FDh (FreeDOS)",
                               "DOS true version        : 7.10  revision 0", "DOS runs in             : HMA"}));
}

// Only the section under test is requested for each case. That matters for "Video adapter", which
// stands in both the system and the screen section: with both in the output, the search would stop
// at the system section's line and the lines after it would not match.
TEST(SystemInformation, ScreenCountryAndDrivesOnEveryDosVersion) {
    // letters goes behind /R as it is. As in the test above, lines[0] is the line to find, and the
    // others must follow it without a gap, so the "damaged" case also proves that D: comes
    // directly after the error on C:.
    struct Case {
        const char* machine;
        const char* letters;
        std::vector<std::string> lines;
    } cases[] = {
        {"xt", "N", {"Video adapter           : CGA", "Video mode              : 03h  text, colour",
                     "Screen size             : 25 rows, 80 columns", "Character height        : 8 scan lines",
                     "Video memory            : 16 KB"}},
        {"at-dos4", "N", {"Video adapter           : EGA", "Video mode              : 03h  text, colour",
                          "Screen size             : 25 rows, 80 columns",
                          "Character height        : 14 scan lines", "Video memory            : 256 KB"}},
        {"windows", "N", {"VESA BIOS               : version 1.2, 256 KB, ORVIDEO SVGA BIOS"}},
        // DOS 3.30 has code pages; 3.0 to 3.2 and 2.x do not.
        {"xt", "C", {"Case map routine        : F000:F700", "Active code page        : 437",
                     "System code page        : 437"}},
        {"at-dos4", "C", {"Country code            : 1", "Date format             : USA mm-dd-yyyy"}},
        {"at-dos5", "V", {"A:     local     removable", "B:     local     removable",
                          "C:     local     fixed         512     2048      16368       32736        8176"}},
        // The redirector's drives and the alias are named from memory.
        {"windows", "V", {"C:     local     fixed         512     2048      16368       32736        8176",
                          "D:     CD-ROM    removable", "E:     network   remote",
                          "F:     SUBST     stands for C:\\WINDOWS\\SYSTEM"}},
        // A drive that does not answer shows the error; the next one follows.
        {"damaged", "V", {"C:     local     ERROR 0015h from IOCTL 4408h",
                          "D:     local     fixed         512     2048      16368       32736        8176"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + " /R" + c.letters);
        std::vector<std::string> lines = report_lines(c.machine, c.letters);
        EXPECT_EQ(support::joined(section(lines, c.lines[0], c.lines.size())), support::joined(c.lines));
    }
}

// The machines come from the simulator's own list, so one that is added there is tested here
// without a change. 79 characters leave the last column of an 80-column screen free.
TEST(SystemInformation, EveryLineFitsAndEveryMachineHasAllFour) {
    for (const machines::MachineEntry& m : machines::all_machines()) {
        SCOPED_TRACE(m.name);
        // /V for the FreeDOS-like kernel (7.10); the others pass over it.
        std::vector<std::string> lines = report_lines(m.name, "SNCV", "/V ");
        for (const char* title : {"SYSTEM INFORMATION", "SCREEN INFORMATION", "COUNTRY INFORMATION",
                                  "DRIVE INFORMATION"})
            EXPECT_NE(std::find(lines.begin(), lines.end(), title), lines.end()) << title;
        // The limit holds for the complete output, headings and rules included, and report_lines
        // has already checked that the session ended with code 0.
        for (const std::string& l : lines) EXPECT_LE(l.size(), 79u) << l;
    }
}

// Every byte the memory table counts as used belongs to one row of the
// program table, on every machine: the rows but this program's own (which
// count as free) add up to USED, conventional and upper.
TEST(SystemInformation, TheProgramRowsAddUpToUsed) {
    for (const machines::MachineEntry& m : machines::all_machines()) {
        SCOPED_TRACE(m.name);
        std::vector<std::string> lines = report_lines(m.name, "S", "/V ");
        auto used = [&](const std::string& label) -> long {
            for (const std::string& l : lines)
                if (l.rfind(label, 0) == 0 && l.size() >= 45) return std::stol(l.substr(29, 9));
            return 0;
        };
        long conventional = 0, upper = 0;
        auto it = std::find(lines.begin(), lines.end(), "PROGRAM                            CONVENTIONAL            UPPER");
        ASSERT_NE(it, lines.end());
        for (it += 2; it != lines.end() && !it->empty(); ++it) {
            if (it->substr(0, 30).find(" (free)") != std::string::npos) continue;
            conventional += std::stol(it->substr(32, 8));
            upper += std::stol(it->substr(49, 8));
        }
        EXPECT_EQ(conventional, used("Conventional "));
        EXPECT_EQ(upper, used("Upper "));
    }
}

// A program's size in the resident software list is all the memory it
// holds, as the summary's row for it counts it (conventional and upper):
// its program block, its environment and its other blocks (DOS 2's shell
// keeps its master environment and a batch file's data in blocks of its own).
TEST(SystemInformation, ResidentSoftwareAndTheSummaryGiveEveryProgramTheSameBytes) {
    for (const machines::MachineEntry& m : machines::all_machines()) {
        SCOPED_TRACE(m.name);
        std::vector<std::string> lines = report_lines(m.name, "ES", "/V ");
        std::vector<long> resident, summary;
        bool in_programs = false;
        for (const std::string& l : lines) {
            size_t bytes = l.find(" Bytes");
            if (l.size() > 52 && l[4] == ' ' && l[5] == ' ' && bytes == 52)
                resident.push_back(std::stol(l.substr(46, 6)));
            if (l.rfind("------------------------------  ", 0) == 0) {
                in_programs = true;
                continue;
            }
            if (in_programs && l.empty()) in_programs = false;
            // The rows of no program: DOS's, the system's, and memory outside the chain.
            if (in_programs && l.rfind("DOS, drivers, buffers", 0) != 0 && l.rfind("System: ", 0) != 0 &&
                l.rfind("Outside the MCB chain", 0) != 0)
                summary.push_back(std::stol(l.substr(32, 8)) + std::stol(l.substr(49, 8)));
        }
        EXPECT_FALSE(resident.empty());
        EXPECT_EQ(resident, summary);
    }
}

// Select All under /X leaves it out (/RC under /X is refused, see
// ReportOnce).
TEST(SystemInformation, CountryInformationIsOffUnderX) {
    std::vector<std::string> lines = report_lines("at386", "A /X");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SYSTEM INFORMATION"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "COUNTRY INFORMATION"), lines.end());
}

// The script has no key for leaving the pager, so the input runs out while the report is
// displayed, and r.screen is the screen of that moment.
TEST(SystemInformation, TheTitlesAreYellowInThePager) {
    // System information alone on the screen: the pager starts at row 2.
    SessionResult r = run_session({.machine = [] { machines::find_machine("at386")->build(); },
                                   .keys = keys().ch('s').ch('v').ch('o')});
    ASSERT_TRUE(r.completed);
    // find_row gives 0 when the text is nowhere, as rows count from 1; hence the check before the
    // row is used. attr takes the column first, then the row.
    int row = r.screen.find_row("SYSTEM INFORMATION");
    ASSERT_GT(row, 0);
    EXPECT_EQ(r.attr(1, row), 0x0E);
    // A table row serves as the counterpart: 0x07 is the normal grey on black, so yellow is shown
    // to belong to the title and not to the entire page.
    int memory = r.screen.find_row("Conventional ");
    ASSERT_GT(memory, 0);
    EXPECT_EQ(r.attr(1, memory), 0x07);
}

// C picks the country section and F the list file; the two Enters take both prompts as they stand,
// which gives the name QUARN.LST. X then leaves the menu, with exit code 3.
TEST(SystemInformation, InTheListFileUnderThePageHeader) {
    SessionResult r = run_session({.machine = [] { machines::find_machine("xt")->build(); },
                                   .keys = keys().ch('c').ch('f').enter().enter().ch('x')});
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.exit_code, 3);
    ASSERT_EQ(r.files.count("QUARN.LST"), 1u);
    const std::string& f = r.files.at("QUARN.LST");
    // Date line, banner, empty line (no column head without RAM details),
    // then the section.
    size_t banner = f.find("O R V A N T I S");
    // Without this stop a missing banner would make the search below start at npos and fail with a
    // misleading text.
    ASSERT_NE(banner, std::string::npos);
    // The search finds the end of the banner line and + 2 steps over it. The 25 characters are two
    // line ends (4), the title (19) and its line end (2). The first empty line belongs to the page
    // header, the second is the one that opens the section.
    EXPECT_EQ(f.substr(f.find("\r\n", banner) + 2, 25), "\r\n\r\nCOUNTRY INFORMATION\r\n");
    // The last line of the section, one empty line and the end mark must follow each other
    // directly, so nothing else may be printed after the country data.
    EXPECT_NE(f.find("\r\nSystem code page        : 437\r\n\r\n" + std::string(33, ' ') + "<END-OF-DATA>"),
              std::string::npos);
}

// Two figures of free conventional memory on one screen, told apart: the
// summary's FREE counts every block of the program (DOS has them back when
// it ends), the status row's "Free memory" only its program block besides
// the memory not allocated. The note's figures are those of the program
// table and of the status row.
TEST(SystemInformation, TheSummarysFreeAndTheStatusRowsToldApart) {
    SessionResult r = run_session({.machine = [] { machines::find_machine("dosbox")->build(); },
                                   .command_line = "/50",
                                   .keys = keys().ch('s').ch('o')});
    ASSERT_TRUE(r.completed);
    auto number_after = [](const std::string& line, const std::string& label) {
        size_t at = line.find(label);
        return at == std::string::npos ? -1L : std::stol(line.substr(at + label.size()));
    };
    std::string status = r.screen.row_text(49);
    long free_memory = number_after(status, "Free memory : ");
    long not_allocated = number_after(status, "Not allocated : ");
    std::string quarn = r.screen.row_text(r.screen.find_row("QUARN (free) "));
    long quarn_bytes = std::stol(quarn.substr(30));
    int note = r.screen.find_row("FREE conventional memory");
    ASSERT_GT(note, 0);
    EXPECT_EQ(r.screen.row_text(note).substr(0, 79),
              padded("FREE conventional memory includes QUARN's " + std::to_string(quarn_bytes) +
                     " bytes, free once it ends;", 79));
    EXPECT_EQ(r.screen.row_text(note + 1).substr(0, 79),
              padded("the status row's Free memory includes only its program block, " +
                     std::to_string(free_memory - not_allocated) + " bytes.", 79));
}

// The screen as the user had it at the start, not the program's own: in
// the pager after /50 (8 x 8 font, 50 rows, the menu's hidden cursor) and
// without it, the section gives the 25 rows of 16 scan lines and the
// cursor of the DOS prompt.
TEST(ScreenInformation, TheScreenTheUserHad) {
    const std::vector<std::string> want = {
        "Video mode              : 03h  text, colour",   "Screen size             : 25 rows, 80 columns",
        "Character height        : 16 scan lines",       "Video memory            : 256 KB",
        "Active page             : 0",                   "Cursor shape            : scan lines 6 to 7"};
    for (const char* switches : {"", "/50"}) {
        SCOPED_TRACE(switches);
        SessionResult r = run_session({.machine = [] { machines::find_machine("at386")->build(); },
                                       .command_line = switches,
                                       .keys = keys().ch('n').ch('o')});
        ASSERT_TRUE(r.completed);
        int row = r.screen.find_row("Video mode ");
        ASSERT_GT(row, 0);
        std::vector<std::string> got;
        for (int i = 0; i < (int)want.size(); ++i) {
            std::string t = r.screen.row_text(row + i);
            got.push_back(t.substr(0, t.find_last_not_of(' ') + 1));
        }
        EXPECT_EQ(support::joined(got), support::joined(want));
    }
}

// A Hercules card answers the BIOS as an MDA does; its status port's
// retrace bit tells it, and it carries 64 KB.
TEST(ScreenInformation, HerculesToldFromMda) {
    struct Case {
        sim::Adapter adapter;
        std::vector<std::string> lines;
    } cases[] = {
        {sim::Adapter::mda, {"Video adapter           : MDA (monochrome)", "Video mode              : 07h  text, monochrome",
                             "Screen size             : 25 rows, 80 columns", "Character height        : 14 scan lines",
                             "Video memory            : 4 KB"}},
        {sim::Adapter::hercules, {"Video adapter           : Hercules (monochrome)",
                                  "Video mode              : 07h  text, monochrome",
                                  "Screen size             : 25 rows, 80 columns",
                                  "Character height        : 14 scan lines", "Video memory            : 64 KB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sim::adapter_name(c.adapter));
        sim::Adapter adapter = c.adapter;
        SessionResult r = run_session({.machine =
                                           [adapter] {
                                               sim::MachineOptions o;
                                               o.adapter = adapter;
                                               sim::build_basic_machine(o);
                                           },
                                       .command_line = "/RSN"});
        ASSERT_TRUE(r.completed);
        std::vector<std::string> lines = output_lines(r);
        std::vector<std::string> want = c.lines;
        want.insert(want.begin(), "SCREEN INFORMATION");
        EXPECT_EQ(support::joined(section(lines, want[0], want.size())), support::joined(want));
        // The system information names the same adapter.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), c.lines[0]), 2);
    }
}

// DOSBox's directory structures mark no drive (one entry, flags 0000h,
// LASTDRIVE 1): DOS is asked for every letter, and lists what it mounted,
// a CD-ROM too when one is mounted.
TEST(DriveInformation, DrivesDosAnswersForWhenItsStructuresMarkNone) {
    const std::string head = "-----  --------  ---------  ------  -------  ---------  ----------  ----------";
    const std::string c = "C:     local     fixed         512    65024      16383     1040320      255968";
    const std::string z = "Z:     local     fixed         512    65024      16513     1048575           0";
    struct Case {
        const char* what;
        std::function<void()> more;   // after the dosbox machine is built
        std::vector<std::string> lines;
    } cases[] = {
        {"as mounted", [] {}, {head, c, z}},
        {"a CD-ROM as E:",
         [] {
             sim::Dos::Drive& e = sim::dos().drives[4];
             e.present = true;
             e.remote = true;
             sim::install_mscdex(far_ptr(0xC900, 0), 4, 1);
         },
         {head, c, "E:     CD-ROM    removable", z}},
        {"a drive that answers with an error",
         [] {
             sim::Dos::Drive& d = sim::dos().drives[3];
             d.present = true;
             d.error = 0x0015;
         },
         {head, c, "D:     unknown   ERROR 0015h from IOCTL 4409h", z}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::function<void()> more = k.more;
        SessionResult r = run_session({.machine =
                                           [more] {
                                               machines::find_machine("dosbox")->build();
                                               more();
                                           },
                                       .command_line = "/RV"});
        ASSERT_TRUE(r.completed);
        EXPECT_EQ(support::joined(section(output_lines(r), head, 10)), support::joined(k.lines));
    }
}

// In the program's own process: which drives the section asked DOS to read.
TEST(DriveInformation, ReadsNoRemovableOrRemoteDrive) {
    for (const char* name : {"windows", "pc", "at386", "dosbox"}) {
        SCOPED_TRACE(name);
        machines::find_machine(name)->build();
        run_config = RunConfig();
        run_config.screen_lines = 25;
        sel = Selections();
        console_init();
        snapshot = DosSnapshot();
        snapshot.dos_major = sim::dos().major;
        snapshot.dos_minor = sim::dos().minor;
        take_snapshot();
        support::allocate_floor_screen_array();
        screen_array_reset();
        report_drive_info();
        std::vector<uint8_t> want;
        if (std::string(name) == "dosbox") want = {2, 25};  // C: and Z:
        else if (std::string(name) != "pc") want = {2};  // C: alone
        EXPECT_EQ(sim::drives_read(), want);
        screen_array_release();
    }
}

// DOS 2 keeps no drive kinds and knows no Fail: a drive read without a disk
// waits at "Abort, Retry, Ignore?" for ever. Only the drives of the BIOS's
// fixed disks are read; the BIOS's diskette drives are named; what follows
// is one line, not read. A drive DOS answers FFFFh for is not there. A
// version faked by another DOS counts 26 letters and has no drive count at
// list of lists offset 10h: its absent drives are no errors either.
TEST(DriveInformation, Dos2ReadsNoDriveThatCanMeetTheCriticalErrorPrompt) {
    const std::string A = "A:     local     removable", B = "B:     local     removable";
    const std::string C_FIXED = "C:     local     fixed         512     2048      16368       32736        8176";
    const std::string UNREAD = "local     unknown    not read: DOS 2 cannot say if a disk is in";
    struct Case {
        const char* name;
        uint8_t minor, diskettes, fixed_disks, letters, count_at_10h;
        bool c_answers;
        std::vector<std::string> lines;
    } cases[] = {
        // MS-DOS 2.00 under QEMU: one diskette drive, no hard disk, and
        // DOS's drive C: with no disk in it.
        {"empty C:", 0, 1, 0, 3, 3, true, {A, B, "C:     " + UNREAD}},
        {"hard disk", 11, 2, 1, 3, 3, true, {A, B, C_FIXED}},
        {"hard disk DOS does not answer for", 11, 2, 1, 3, 3, false, {A, B}},
        {"faked, no BIOS disk", 11, 2, 0, 26, 0, true, {A, B, "C:-Z:  " + UNREAD}},
        {"faked, a BIOS disk", 11, 2, 1, 26, 0, true, {A, B, C_FIXED, "D:-Z:  " + UNREAD}},
        {"no drive", 11, 0, 0, 26, 0, true, {"A:-Z:  " + UNREAD}},
    };
    for (const Case& c : cases) {
        auto build = [&c] {
            sim::MachineOptions o;
            o.dos_major = 2;
            o.dos_minor = c.minor;
            o.block_devices = 3;
            sim::Machine m = sim::build_basic_machine(o);
            uint16_t equipment = peek_word(BDA_SEGMENT, offsetof(BiosDataArea, equipment)) & ~0xC1;
            if (c.diskettes) equipment |= (uint16_t)(1 | ((c.diskettes - 1) << 6));
            poke_word(BDA_SEGMENT, offsetof(BiosDataArea, equipment), equipment);
            poke_byte(BDA_SEGMENT, offsetof(BiosDataArea, fixed_disks), c.fixed_disks);
            sim::dos().lastdrive = c.letters;
            poke_byte(m.list_of_lists.seg, (uint16_t)(m.list_of_lists.off + offsetof(LolDos2, block_devices)),
                          c.count_at_10h);
            // The diskette drives are empty; a C: with no BIOS disk behind it too.
            sim::dos().drives[1].no_disk = true;
            if (c.fixed_disks == 0) sim::dos().drives[2].no_disk = true;
            if (!c.c_answers) sim::dos().drives[2].error = 0x0F;
        };
        std::vector<std::string> want = {"", "DRIVE INFORMATION",
            "DRIVE  TYPE      MEDIA      SECTOR  CLUSTER   CLUSTERS    TOTAL KB     FREE KB",
            "-----  --------  ---------  ------  -------  ---------  ----------  ----------"};
        want.insert(want.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(support::joined(report_lines(build, "V")), support::joined(want)) << c.name;
    }
}

// Version words as their nibbles: BCD reads as decimal, and a driver
// revision that is not BCD keeps its hexadecimal digit (JemmEx: 031Dh).
TEST(SystemInformation, XmsRevisionThatIsNotBcd) {
    auto build = [] {
        machines::find_machine("at386")->build();
        sim::dos().xms_revision = 0x031D;
    };
    EXPECT_EQ(section(report_lines(build, "S"), "XMS version             : 3.00  driver 3.1D, HMA present", 1),
              std::vector<std::string>{"XMS version             : 3.00  driver 3.1D, HMA present"});
}

}  // namespace
