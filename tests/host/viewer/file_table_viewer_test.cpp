#include "viewers_fixture.h"

#include <cstdio>

#include "dosaccess/services.h"
#include "memmap/memmap.h"
#include "viewer/file_table_viewer.h"

namespace {

using viewers_test::HEAD;
using viewers_test::padded;
using viewers_test::PLAIN;
using viewers_test::TITLE;

const FarPtr BLOCK1 = {0x0000, 0x8000};
const FarPtr BLOCK2 = {0x0010, 0x8100};
const FarPtr NOWHERE = {0xFFFF, 0xFFFF};

const std::string HEADS = "OPENCNT  FILENAME      PSP   STATUS      OWNER";
const std::string DASHES = "-------  ------------  ----  ----------  --------------------------";

class FileTables : public viewers_test::ViewerTest {
public:
    sim::DosLayout layout() const { return sim::layout_for((uint8_t)snapshot.dos_major, (uint8_t)snapshot.dos_minor); }

    void block(FarPtr at, FarPtr next, uint16_t count) { sim::write_table_block(at, next, count, layout()); }
    void entry(FarPtr at, uint16_t index, uint16_t open_count, const std::string& name, uint16_t owner) {
        sim::FileEntry e;
        e.open_count = open_count;
        e.name = name;
        e.owner_psp = owner;
        sim::write_file_entry(at, index, layout(), e);
    }

    // The viewer on the table at `first`, with these report lines, as F3
    // runs it: on a cleared whole screen.
    void show(const std::vector<std::string>& lines, uint16_t kind = FILE_TABLE_SFT, FarPtr first = BLOCK1) {
        emit_lines(lines);
        report_lines = screen_ix;
        whole_screen();
        clear_screen();
        show_file_table(kind, first.seg, first.off);
    }
    int run_show(const std::vector<std::string>& lines, uint16_t kind = FILE_TABLE_SFT, FarPtr first = BLOCK1) {
        return run("", [&] { show(lines, kind, first); });
    }

    void expect_header(const sim::Screen& s, const std::string& title) {
        EXPECT_EQ(s.row_text(1), padded(title));
        EXPECT_EQ(s.attr(1, 1), TITLE);
        EXPECT_EQ(s.attr(80, 1), TITLE);
        EXPECT_EQ(s.row_text(2), padded(""));
        EXPECT_EQ(s.row_text(3), padded(HEADS));
        EXPECT_EQ(s.attr(1, 3), HEAD);
        EXPECT_EQ(s.row_text(4), padded(DASHES));
        EXPECT_EQ(s.attr(1, 4), HEAD);
    }
};

const std::vector<std::string> RAM_DETAILS = {
    "Valid MCB/PSP    USER RAM",
    "PSP  1234 = COMMAND  /P",
    "1233 1234 0100 1234 0000:0018 0014 ---- ---- 1234:0000 1234:0000 1234:0000 1234",
    "PSP  2345 = EDIT.COM FILE.TXT",
};

// More programs than the viewer gathers owner lines for when it opens: the
// owners past them are found by a look through the report, the first line
// naming the PSP as before.
TEST_F(FileTables, OwnersOfManyProgramsAreAllFound) {
    std::vector<std::string> lines = {"Valid MCB/PSP    USER RAM"};
    char name[48];
    for (int i = 0; i < 60; ++i) {
        std::snprintf(name, sizeof name, "PSP  %04X = PROG%d.EXE", 0x1000 + i, i);
        lines.push_back(name);
    }
    lines.push_back("PSP  103B = AGAIN.EXE");
    auto lay_out = [this] {
        build(5, 0);
        sel.sel_ram_details = true;
        block(BLOCK1, NOWHERE, 3);
        entry(BLOCK1, 0, 1, "FIRST.TXT", 0x1000);
        entry(BLOCK1, 1, 1, "LATE.TXT", 0x103B);
        entry(BLOCK1, 2, 1, "LAST.TXT", 0x102D);
    };
    std::vector<sim::Screen> s = screens_until_done(lay_out, [&] { show(lines); });
    ASSERT_EQ(s.size(), 1u);
    screen = s[0];
    EXPECT_EQ(row(5), padded("  0001   FIRST   .TXT  1000  in use      PROG0.EXE"));
    EXPECT_EQ(row(6), padded("  0001   LATE    .TXT  103B  in use      PROG59.EXE"));
    EXPECT_EQ(row(7), padded("  0001   LAST    .TXT  102D  in use      PROG45.EXE"));
}

TEST_F(FileTables, RowsOwnersAndTotalsOverTwoBlocks) {
    auto lay_out = [this] {
        build(5, 0);
        sel.sel_ram_details = true;
        block(BLOCK1, BLOCK2, 3);
        entry(BLOCK1, 0, 2, "CONFIG.SYS", 0x1234);
        entry(BLOCK1, 2, 0, "OLD.TXT", 0x2345);     // closed: the owner gets " ?"
        block(BLOCK2, NOWHERE, 3);
        entry(BLOCK2, 0, 1, "DATA.DAT", 0x5555);    // owner not in the report
        entry(BLOCK2, 2, 0, "GONE.TXT", 0x5555);
    };
    std::vector<sim::Screen> s = screens_until_done(lay_out, [this] { show(RAM_DETAILS); });
    ASSERT_EQ(s.size(), 1u);
    screen = s[0];
    expect_header(screen, " ORVANTIS - SYSTEM FILE TABLE (SFT)");
    EXPECT_EQ(row(5), padded("  0002   CONFIG  .SYS  1234  in use      COMMAND"));
    EXPECT_EQ(row(6), padded("  0000   OLD     .TXT  2345  not in use  EDIT.COM ?"));
    EXPECT_EQ(row(7), padded("  0001   DATA    .DAT  5555  in use      Not found"));
    EXPECT_EQ(row(8), padded("  0000   GONE    .TXT  5555  not in use"));
    EXPECT_EQ(cell_attr(3, 5), PLAIN);
    EXPECT_EQ(row(9), padded(""));
    EXPECT_EQ(row(10), padded("Total number of entries : 6"));
    EXPECT_EQ(row(11), padded("Entries in use          : 2"));
    EXPECT_EQ(row(12), padded(""));
    EXPECT_EQ(row(24), padded(" Press any key . . ."));
    EXPECT_EQ(cell_attr(1, 24), TITLE);

    // The key ends the viewer on a cleared screen.
    lay_out();
    EXPECT_EQ(run("x", [this] { show(RAM_DETAILS); }), -1);
    EXPECT_EQ(sim::screen().all_text(), std::string(24, '\n'));
}

TEST_F(FileTables, FifteenEntriesAScreen) {
    std::vector<sim::Screen> s = screens_until_done(
        [this] {
            build(5, 0);
            sel.sel_ram_details = true;
            block(BLOCK1, NOWHERE, 16);
            for (uint16_t i = 0; i < 16; ++i) entry(BLOCK1, i, 1, "F" + std::to_string(i + 1) + ".TXT", 0x1234);
        },
        [this] { show(RAM_DETAILS); });
    ASSERT_EQ(s.size(), 2u);
    expect_header(s[0], " ORVANTIS - SYSTEM FILE TABLE (SFT)");
    EXPECT_EQ(s[0].row_text(5), padded("  0001   F1      .TXT  1234  in use      COMMAND"));
    EXPECT_EQ(s[0].row_text(19), padded("  0001   F15     .TXT  1234  in use      COMMAND"));
    for (int r = 20; r <= 23; ++r) EXPECT_EQ(s[0].row_text(r), padded("")) << r;
    EXPECT_EQ(s[0].row_text(24), padded(" Press any key . . ."));
    expect_header(s[1], " ORVANTIS - SYSTEM FILE TABLE (SFT)");
    EXPECT_EQ(s[1].row_text(5), padded("  0001   F16     .TXT  1234  in use      COMMAND"));
    EXPECT_EQ(s[1].row_text(6), padded(""));
    EXPECT_EQ(s[1].row_text(7), padded("Total number of entries : 16"));
    EXPECT_EQ(s[1].row_text(8), padded("Entries in use          : 16"));
}

// Without RAM details the report has no owner lines: the first entry shown
// says where to find them, the others show nothing. DOS 3 entries are 53
// bytes long.
TEST_F(FileTables, WithoutRamDetailsOnlyTheFirstEntryCarriesTheHint) {
    build(3, 30);
    block(BLOCK1, NOWHERE, 3);
    entry(BLOCK1, 0, 0, "OLD.TXT", 0x1234);
    entry(BLOCK1, 1, 1, "NEW.TXT", 0x1234);
    entry(BLOCK1, 2, 3, "MORE.TXT", 0x2345);
    EXPECT_EQ(run_show(RAM_DETAILS, FILE_TABLE_FCB), 4);
    expect_header(screen, " ORVANTIS - FILE CONTROL BLOCK TABLE (FCB)");
    EXPECT_EQ(row(5), padded("  0000   OLD     .TXT  1234  not in use  Select option -RAM Details-"));
    EXPECT_EQ(row(6), padded("  0001   NEW     .TXT  1234  in use"));
    EXPECT_EQ(row(7), padded("  0003   MORE    .TXT  2345  in use"));
    EXPECT_EQ(row(9), padded("Total number of entries : 3"));
    EXPECT_EQ(row(10), padded("Entries in use          : 2"));
}

// An entry of PSP 0 (DOSBox's file table holds them) has no owner: the
// report's "PSP  0000" lines are the blocks not allocated.
TEST_F(FileTables, AnEntryOfPsp0HasNoOwner) {
    build(5, 0);
    sel.sel_ram_details = true;
    block(BLOCK1, NOWHERE, 2);
    entry(BLOCK1, 0, 1, "CON", 0x0000);
    entry(BLOCK1, 1, 1, "F.TXT", 0x1234);
    std::vector<std::string> lines = RAM_DETAILS;
    lines.insert(lines.begin() + 1, "PSP  0000 = Memory not allocated ");
    EXPECT_EQ(run_show(lines), 4);
    EXPECT_EQ(row(5), padded("  0001   CON     .     0000  in use"));
    EXPECT_EQ(row(6), padded("  0001   F       .TXT  1234  in use      COMMAND"));
}

// A PSP below the first MCB is the kernel's own: FreeDOS opens AUX, CON and
// PRN in its first table for the PSP it keeps at 0060h.
TEST_F(FileTables, AnOwnerBelowTheFirstMcbIsDos) {
    build(5, 0);
    sel.sel_ram_details = true;
    snapshot.first_mcb = sim::basic_machine().first_mcb;
    block(BLOCK1, NOWHERE, 2);
    entry(BLOCK1, 0, 4, "AUX", 0x0060);
    entry(BLOCK1, 1, 1, "F.TXT", 0x1234);
    EXPECT_EQ(run_show(RAM_DETAILS), 4);
    EXPECT_EQ(row(5), padded("  0004   AUX     .     0060  in use      DOS"));
    EXPECT_EQ(row(6), padded("  0001   F       .TXT  1234  in use      COMMAND"));
}

// DOS 2 entries are 40 bytes with the name at offset 4 and no owner; the
// open count is the first byte alone (the second is the open mode, here 2).
TEST_F(FileTables, Dos2EntriesHaveNoOwner) {
    struct Case {
        bool ram_details;
        std::string owner;
    } cases[] = {{true, "Not found"}, {false, ""}};
    for (const Case& c : cases) {
        FreshCase fresh(*this);
        build(2, 11);
        sel.sel_ram_details = c.ram_details;
        block(BLOCK1, NOWHERE, 2);
        entry(BLOCK1, 0, 1, "AUTOEXEC.BAT", 0x1234);
        entry(BLOCK1, 1, 0, "CLOSED.TXT", 0x1234);
        EXPECT_EQ(run_show(RAM_DETAILS), 4);
        EXPECT_EQ(row(5), padded("  0001   AUTOEXEC.BAT  0000  in use      " + c.owner));
        EXPECT_EQ(row(6), padded("  0000   CLOSED  .TXT  0000  not in use"));
        EXPECT_EQ(row(9), padded("Entries in use          : 1"));
    }
}

TEST_F(FileTables, TablesWithNothingToList) {
    struct Case {
        const char* what;
        uint16_t kind;
        FarPtr first;
        std::function<void(FileTables&)> lay_out;
        int total;
    } cases[] = {
        {"every entry empty", FILE_TABLE_SFT, BLOCK1, [](FileTables& t) { t.block(BLOCK1, NOWHERE, 3); }, 3},
        // FILES= no larger than DOS's own block: the table pointer is the end mark.
        {"no table at all", FILE_TABLE_SFT, NOWHERE, [](FileTables&) {}, 0},
        // FreeDOS keeps no FCB table: its pointer is 0000:0000, no fault.
        {"no FCB table (0000:0000)", FILE_TABLE_FCB, FarPtr{0, 0}, [](FileTables&) {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshCase fresh(*this);
        build(5, 0);
        c.lay_out(*this);
        EXPECT_EQ(run_show({}, c.kind, c.first), 4);
        expect_header(screen, c.kind == FILE_TABLE_SFT ? " ORVANTIS - SYSTEM FILE TABLE (SFT)"
                                                       : " ORVANTIS - FILE CONTROL BLOCK TABLE (FCB)");
        EXPECT_EQ(row(5), padded("No entries in use"));
        EXPECT_EQ(row(6), padded(""));
        EXPECT_EQ(row(7), padded("Total number of entries : " + std::to_string(c.total)));
        EXPECT_EQ(row(8), padded("Entries in use          : 0"));
    }
}

// A block that fails the checks of a table chain ends the listing with a
// line that names it: a link back, or a table over the first MCB (as
// DOSBox's second table of 100 entries lies over its first MCB).
TEST_F(FileTables, AFaultyBlockEndsTheListingWithTheErrorLine) {
    enum Shape { LOOP, OVER_MCB, NO_NAME };
    struct Case {
        const char* what;
        Shape shape;
        std::string error;
        int total;
    } cases[] = {
        {"a looping chain", LOOP, "Error = Faulty system file table at 8000:0000 (links back)", 2},
        {"over the first MCB", OVER_MCB, "Error = Faulty system file table at 8000:0000 (over an MCB)", 0},
        // Memory that only claims to be a table (DOSBox's FCB table runs
        // into the tables behind it): no entry of the block is shown.
        {"an entry without a file name", NO_NAME,
         "Error = Faulty system file table at 8000:0000 (an entry holds no file name)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshCase fresh(*this);
        build(5, 0);
        if (c.shape == OVER_MCB) {
            block(BLOCK1, NOWHERE, 100);
            snapshot.first_mcb = 0x8010;
            sim::write_mcb(0x8010, 'Z', 0, 0x0100);
        } else if (c.shape == NO_NAME) {
            block(BLOCK1, NOWHERE, 2);
            entry(BLOCK1, 0, 1, "FILE    TXT", 0x1234);
            entry(BLOCK1, 1, 0x06FE, "OMMAND.C.OM", 0);
        } else {
            block(BLOCK1, BLOCK1, 2);
        }
        EXPECT_EQ(run_show({}, FILE_TABLE_SFT, BLOCK1), 4);
        EXPECT_EQ(row(5), padded(c.error));
        EXPECT_EQ(screen.attr(1, 5), 0x0C);
        EXPECT_EQ(row(6), padded("No entries in use"));
        EXPECT_EQ(row(8), padded("Total number of entries : " + std::to_string(c.total)));
    }
}

// F3: which tables are shown, in order, on machines as DOS leaves them.
TEST_F(FileTables, WhichTablesF3Shows) {
    struct Case {
        const char* what;
        uint8_t major, minor;
        bool share, no_incompatible;
        std::vector<std::string> titles;
    } cases[] = {
        {"DOS 5", 5, 0, false, false, {"SYSTEM FILE TABLE (SFT)", "FILE CONTROL BLOCK TABLE (FCB)"}},
        {"DOS 3.30 with SHARE", 3, 30, true, false, {"SYSTEM FILE TABLE (SFT)"}},
        {"DOS 2.11 has no FCB table", 2, 11, false, false, {"SYSTEM FILE TABLE (SFT)"}},
        {"/X", 5, 0, false, true, {"FILE CONTROL BLOCK TABLE (FCB)"}},
        {"/X on DOS 2", 2, 11, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshCase fresh(*this);
        std::vector<sim::Screen> s = screens_until_done(
            [&] {
                build(c.major, c.minor, [&](sim::MachineOptions& o) { o.share = c.share; });
                run_config.no_incompatible = c.no_incompatible;
                take_snapshot();
            },
            [] {
                whole_screen();
                clear_screen();
                show_file_tables();
            });
        ASSERT_EQ(s.size(), c.titles.size());
        for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i].row_text(1), padded(" ORVANTIS - " + c.titles[i]));
    }
}

// The owner names come from the RAM details lines the memory map really
// writes: a file that a resident program holds open shows its name.
TEST_F(FileTables, OwnerFromTheMemoryMapsOwnLines) {
    build(5, 0, [](sim::MachineOptions& o) {
        sim::ResidentFields printq;
        printq.name = "PRINTQ";
        o.residents = {printq};
    });
    uint16_t resident = sim::basic_machine().resident_psps.at(0);
    int code = run("", [&] {
        take_snapshot();
        sim::FileEntry e;
        e.open_count = 1;
        e.name = "SPOOL.DAT";
        e.owner_psp = resident;
        sim::write_file_entry(snapshot.FilesStart, 3, sim::DosLayout::dos5, e);
        sel.sel_ram_details = true;
        memmap_cycle_reset();
        walk_chain(snapshot.first_mcb);
        report_lines = screen_ix;
        whole_screen();
        clear_screen();
        show_file_tables();
    });
    EXPECT_EQ(code, 4);
    // DOS's own first table comes first: the shell's AUX, CON and PRN,
    // then the file the resident opened; the totals count all 5 + 25.
    std::string shell = "  0B30  in use      Command";
    EXPECT_EQ(row(5), padded("  0003   AUX     ." + std::string(3, ' ') + shell));
    EXPECT_EQ(row(6), padded("  0009   CON     ." + std::string(3, ' ') + shell));
    EXPECT_EQ(row(7), padded("  0003   PRN     ." + std::string(3, ' ') + shell));
    EXPECT_EQ(row(8), padded("  0001   SPOOL   .DAT  " + support::hex4(resident) + "  in use      PRINTQ"));
    EXPECT_EQ(row(10), padded("Total number of entries : 30"));
    EXPECT_EQ(row(11), padded("Entries in use          : 4"));
}

}  // namespace
