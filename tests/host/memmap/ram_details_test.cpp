// The RAM details beyond the two block lines: DOS's system data block with
// its CONFIG.SYS sub-blocks, file tables and buffers, and the resident
// software list.
#include <algorithm>

#include "memmap_fixture.h"

namespace memmap_test {
namespace {

const std::string FREE = "PSP  0000 = Memory not allocated ";
const std::string IN15 = std::string(15, ' ');

class RamDetails : public MemmapTest {
protected:
    // A DOS 5 list of lists with two disk buffers, ten file handles in one
    // table, FCBs in one or two tables, and the directory structures
    // elsewhere than the L sub-block; then the system data block at 5000h
    // with the sub-blocks D D F X B L S, and a free block.
    void dos5_system_block(bool two_fcb_tables) {
        start();
        sel.sel_ram_details = true;
        sim::dos().lastdrive = 5;
        sim::ListOfLists lol;
        lol.first_mcb = WORK_AREA;
        lol.buffers = far_ptr(0x4100, 0);
        lol.buffers_x = 2;
        lol.lookahead_buffers = 1;
        lol.fcb_table = far_ptr(0x4400, 0);
        lol.cds = far_ptr(0x4500, 0);
        sim::write_list_of_lists(far_ptr(0x4000, 0x26), sim::DosLayout::dos5, lol);
        sim::write_buffer_info_dos5(far_ptr(0x4100, 0), far_ptr(0x4200, 0), 0, false);
        sim::write_buffers(sim::DosLayout::dos5, {far_ptr(0x4200, 0), far_ptr(0x4200, 0x0214)});
        sim::write_table_block(far_ptr(0x4300, 0), sim::END_OF_CHAIN, 10, sim::DosLayout::dos5);
        if (two_fcb_tables) {
            sim::write_table_block(far_ptr(0x4400, 0), far_ptr(0x4410, 0), 2, sim::DosLayout::dos5);
            sim::write_table_block(far_ptr(0x4410, 0), sim::END_OF_CHAIN, 2, sim::DosLayout::dos5);
        } else {
            sim::write_table_block(far_ptr(0x4400, 0), sim::END_OF_CHAIN, 4, sim::DosLayout::dos5);
        }
        snapshot.DosInfoTable = far_ptr(0x4000, 0x26);
        snapshot.buffer_info = far_ptr(0x4100, 0);
        snapshot.max_block_size = 512;
        snapshot.FilesStart = far_ptr(0x4300, 0);
        snapshot.FilesStart2 = far_ptr(0x4400, 0);
        snapshot.fcb_count = 4;
        snapshot.fcb_blocks = two_fcb_tables ? 2 : 1;
        snapshot.cds_array = far_ptr(0x4500, 0);

        sim::write_mcb(0x5000, 'M', 8, 0x0100, "SD");
        sim::write_sub_block(0x5001, 'D', 0x0010, "HIMEM");
        sim::write_sub_block(0x5012, 'D', 0x0008, "SETVER");
        sim::write_sub_block(0x501B, 'F', 0x0004);
        sim::put_word(far_ptr(0x501C, 4), 30);
        sim::write_sub_block(0x5020, 'X', 0x0010);
        sim::write_sub_block(0x5031, 'B', 0x0021);
        sim::write_sub_block(0x5053, 'L', 0x001C);
        sim::write_sub_block(0x5070, 'S', 0x0040);
        sim::write_stacks(0x5071, 9, 128, far_ptr(0x5073, 0), {1, 3, 1});
        sim::write_mcb(0x5101, 'Z', 0, 0x0100);
    }

    const std::vector<std::string> block_and_sub_blocks = {
        "PSP  0008 = CONFIG.SYS ",
        "5000 0008 0100 No data available",
        "501B      0004 FILES  (file table of 30 entries, not in the chain)",
        "5020      0010 FCBS=4  (not used)",
        IN15 + "FCB table  moved to 4400:0000 (Size = 00F2h Bytes)",
        "5031      0021 BUFFERS=2,1  ",
        "5053      001C LASTDRIVE=E:  (Directory structures, not used)",
        IN15 + "Dir.struc. moved to 4500:0000 (Size = 01B8h Bytes)",
        "5070      0040 STACKS=9,128  (No. of stacks/Stacksize)",
        IN15 + "Free      : 6",
        IN15 + "In use    : 2",
        IN15 + "Corrupted : 1",
    };
    const std::vector<std::string> buffers_and_free_block = {
        IN15 + "Low  memory buffers 2",
        IN15 + "Disk buffer area    4200:0000 (Size = 0428h Bytes)",
        FREE,
        "5101 0000 0100 No data available",
    };

    static std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b,
                                           const std::vector<std::string>& c = {}) {
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        return a;
    }
};

TEST_F(RamDetails, Dos5SystemBlockWithSubBlocksFileTablesAndBuffers) {
    dos5_system_block(false);
    walk_chain(0x5000);
    // Ten entries of 59 bytes and the header: 596 bytes, shown as 0260h.
    EXPECT_EQ(joined(report()), joined(concat(block_and_sub_blocks,
                                              {IN15 + "No. of file handles 10",
                                               IN15 + "System file table   4300:0000 (Size = 0260h Bytes)"},
                                              buffers_and_free_block)));
}

// An FCB pointer of 0000:0000 names no table: the FCBS= sub-block is not
// used, and nothing was moved to 0000:0000.
TEST_F(RamDetails, AnFcbPointerOfZeroIsNoTable) {
    dos5_system_block(false);
    snapshot.FilesStart2 = far_ptr(0, 0);
    snapshot.fcb_count = 0;
    snapshot.fcb_blocks = 0;
    walk_chain(0x5000);
    std::vector<std::string> want = block_and_sub_blocks;
    want[3] = "5020      0010 FCBS=0  (not used)";
    want.erase(want.begin() + 4);
    EXPECT_EQ(joined(report()), joined(concat(want,
                                              {IN15 + "No. of file handles 10",
                                               IN15 + "System file table   4300:0000 (Size = 0260h Bytes)"},
                                              buffers_and_free_block)));
}

TEST_F(RamDetails, NoIncompatibleLeavesOutTheFileTablesButNotTheFcbTables) {
    dos5_system_block(true);
    run_config.no_incompatible = true;
    walk_chain(0x5000);
    EXPECT_EQ(joined(report()), joined(concat(block_and_sub_blocks,
                                              {IN15 + "No. of FCBs         2",
                                               IN15 + "System table FCBs   4400:0000 (Size = 0080h Bytes)",
                                               IN15 + "No. of FCBs         2",
                                               IN15 + "System table FCBs   4410:0000 (Size = 0080h Bytes)"},
                                              buffers_and_free_block)));
}

// DOS 3: no sub-blocks; 53-byte file table entries, the FCB table even
// when it is one, far-linked buffers counted low and high, and the
// directory structures. DOS 3.0 keeps the buffers, the directory
// structures and LASTDRIVE at offsets of its own.
TEST_F(RamDetails, Dos3SystemBlock) {
    struct Case {
        uint8_t minor;
        sim::DosLayout layout;
    } cases[] = {{30, sim::DosLayout::dos31}, {0, sim::DosLayout::dos30}};
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(int(c.minor));
        start(3, c.minor);
        sel.sel_ram_details = true;
        sim::ListOfLists lol;
        lol.first_mcb = WORK_AREA;
        lol.buffers = far_ptr(0x4200, 0);
        lol.cds = far_ptr(0x4500, 0);
        lol.lastdrive = 5;
        lol.fcb_table = far_ptr(0x4400, 0);
        sim::write_list_of_lists(far_ptr(0x4000, 0x26), c.layout, lol);
        sim::write_buffers(c.layout, {far_ptr(0x4200, 0), far_ptr(0xC800, 0), far_ptr(0x4220, 0)});
        sim::write_table_block(far_ptr(0x4300, 0), sim::END_OF_CHAIN, 10, c.layout);
        sim::write_table_block(far_ptr(0x4400, 0), sim::END_OF_CHAIN, 4, c.layout);
        snapshot.DosInfoTable = far_ptr(0x4000, 0x26);
        snapshot.max_block_size = 512;
        snapshot.FilesStart = far_ptr(0x4300, 0);
        snapshot.FilesStart2 = far_ptr(0x4400, 0);
        snapshot.fcb_count = 4;
        snapshot.fcb_blocks = 1;
        snapshot.cds_array = far_ptr(0x4500, 0);
        sim::write_mcb(0x5000, 'M', 8, 0x0100);
        sim::write_mcb(0x5101, 'Z', 0, 0x0100);
        walk_chain(0x5000);
        EXPECT_EQ(joined(report()), joined({
                                        "PSP  0008 = CONFIG.SYS ",
                                        "5000 0008 0100 No data available",
                                        IN15 + "No. of file handles 10",
                                        IN15 + "System file table   4300:0000 (Size = 0220h Bytes)",
                                        IN15 + "No. of FCBs         4",
                                        IN15 + "System table FCBs   4400:0000 (Size = 00E0h Bytes)",
                                        IN15 + "Low  memory buffers 2",
                                        IN15 + "Disk buffer area    4200:0000 (Size = 0420h Bytes)",
                                        IN15 + "High memory buffers 1",
                                        IN15 + "Disk buffer area    C800:0000 (Size = 0210h Bytes)",
                                        IN15 + "Directory structure 4500:0000 (Size = 0195h Bytes)",
                                        FREE,
                                        "5101 0000 0100 No data available",
                                    }));
    }
}

// Every table chain is checked as it is followed: a failed check ends the
// chain with the line that names the table, and nothing after it is made up.
TEST_F(RamDetails, AFaultyTableEndsItsChainWithTheErrorLine) {
    struct Case {
        const char* name;
        FarPtr second;          // the first FCB table's link
        uint16_t second_count;  // written at 4410:0004 and at the second table
        bool mcb_at_4410;       // a control block where the second table lies
        std::string error;
    } cases[] = {
        {"null pointer", far_ptr(0, 0), 2, false, "ERROR => Faulty FCB table at 0000:0000 (no memory there)"},
        {"no memory answers", far_ptr(0xE000, 0), 2, false, "ERROR => Faulty FCB table at E000:0000 (no memory there)"},
        {"past the top", far_ptr(0x9FFF, 0x0008), 2, false, "ERROR => Faulty FCB table at 9FFF:0008 (no memory there)"},
        {"links back", far_ptr(0x4400, 0), 2, false, "ERROR => Faulty FCB table at 4400:0000 (links back)"},
        {"entry count", far_ptr(0x4410, 0), 4741, false, "ERROR => Faulty FCB table at 4410:0000 (entry count)"},
        {"over an MCB", far_ptr(0x4410, 0), 2, true, "ERROR => Faulty FCB table at 4410:0000 (over an MCB)"},
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(c.name);
        dos5_system_block(true);
        run_config.no_incompatible = true;
        sim::fill(far_ptr(0xE000, 0), 0x10000, 0xFF);
        sim::put_far(far_ptr(0x4400, 0), c.second);
        sim::put_word(far_ptr(0x4410, 4), c.second_count);
        if (c.second.seg == 0x9FFF) sim::put_word(far_ptr(c.second.seg, (uint16_t)(c.second.off + 4)), c.second_count);
        if (c.mcb_at_4410) {
            // The chain from the first MCB runs through 4412h.
            snapshot.first_mcb = 0x4412;
            sim::write_mcb(0x4412, 'M', 0, 0x5000 - 0x4412 - 1);
        }
        walk_chain(0x5000);
        std::vector<std::string> r = report();
        std::vector<std::string> want = {IN15 + "No. of FCBs         2",
                                         IN15 + "System table FCBs   4400:0000 (Size = 0080h Bytes)", c.error};
        auto at = std::find(r.begin(), r.end(), want[0]);
        ASSERT_NE(at, r.end()) << joined(r);
        EXPECT_EQ(joined(std::vector<std::string>(at, std::min(at + 3, r.end()))), joined(want));
        EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const std::string& l) { return l.find("No. of FCBs") != std::string::npos; }), 1);
    }
}

// DOS 4.00 and 4.01: the buffer record's hash chains, each a circle of its
// own, counted together by where the buffers lie; chains in EMS are named.
// The record's form is read from its data: the EMS mode is the byte at 0Ch
// in the short form and at 17h in the long one (01h at 0Ch); with the mode
// FFh no chain is in EMS, whatever page word its head holds (MS-DOS 4.00
// with BUFFERS=20 and no /X leaves 0000h there).
TEST_F(RamDetails, Dos4BuffersHangInHashChains) {
    const std::vector<std::string> walked = {
        IN15 + "Low  memory buffers 3", IN15 + "Disk buffer area    4200:0000 (Size = 063Ch Bytes)",
        IN15 + "High memory buffers 2", IN15 + "Disk buffer area    C800:0000 (Size = 0428h Bytes)"};
    struct Case {
        bool long_form;
        uint8_t ems_mode;
        uint16_t head_page;
        std::vector<std::string> lines;
    } cases[] = {
        {false, 0xFF, 0xFFFF, walked},
        {true, 0xFF, 0xFFFF, walked},
        {true, 0xFF, 0x0000, walked},
        {false, 0xFF, 0x0000, walked},
        {true, 0x00, 0x0003, {IN15 + "EMS  memory buffers in 2 hash chains"}},
        {false, 0x00, 0x0003, {IN15 + "EMS  memory buffers in 2 hash chains"}},
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(std::string(c.long_form ? "long" : "short") + " mode " + std::to_string(c.ems_mode) +
                     " page " + std::to_string(c.head_page));
        start(4, 0);
        sel.sel_ram_details = true;
        sim::ListOfLists lol;
        lol.first_mcb = WORK_AREA;
        lol.buffers = far_ptr(0x4100, 0);
        lol.buffers_x = 5;
        sim::write_list_of_lists(far_ptr(0x4000, 0x26), sim::DosLayout::dos4, lol);
        sim::write_buffer_info_dos4(far_ptr(0x4100, 0), far_ptr(0x4100, 0x40),
                                    {far_ptr(0x4200, 0), far_ptr(0xC800, 0), far_ptr(0x4200, 0x214),
                                     far_ptr(0xC800, 0x214), far_ptr(0x4200, 0x428)},
                                    2, c.long_form, c.ems_mode, c.head_page);
        snapshot.DosInfoTable = far_ptr(0x4000, 0x26);
        snapshot.max_block_size = 512;
        snapshot.FilesStart = sim::END_OF_CHAIN;
        snapshot.fcb_blocks = 1;
        sim::write_mcb(0x5000, 'M', 8, 0x0100);
        sim::write_mcb(0x5101, 'Z', 0, 0x0100);
        walk_chain(0x5000);
        std::vector<std::string> want = {"PSP  0008 = CONFIG.SYS ", "5000 0008 0100 No data available"};
        want.insert(want.end(), c.lines.begin(), c.lines.end());
        want.push_back(FREE);
        want.push_back("5101 0000 0100 No data available");
        EXPECT_EQ(joined(report()), joined(want));
    }
}

// A DOS 7.10-class kernel keeps its data segment (the list of lists, NUL,
// the first file table) in a system code block of the chain, its FILES=
// tables low and in upper memory, and its buffers in the HMA: the tables
// are listed under the block that holds DOS's data, and when no block of
// DOS's holds it, after the walks under a line of their own.
TEST_F(RamDetails, TablesOfAKernelWhoseDataLiesInTheChain) {
    const std::vector<std::string> tables = {
        IN15 + "No. of file handles 5", IN15 + "System file table   5012:00CC (Size = 0130h Bytes)",
        IN15 + "No. of file handles 3", IN15 + "System file table   5050:0000 (Size = 00C0h Bytes)",
        IN15 + "No. of file handles 16", IN15 + "System file table   C900:0000 (Size = 03C0h Bytes)",
        IN15 + "High memory buffers 20", IN15 + "Disk buffer area    FFFF:0010 (Size = 2990h Bytes)"};
    for (uint16_t owner : {0x0008, 0x0007}) {
        CaseEnd end(*this);
        SCOPED_TRACE(owner);
        start(7, 10);
        sel.sel_ram_details = true;
        sim::set_a20(true);
        sim::ListOfLists lol;
        lol.first_mcb = 0x5000;
        lol.buffers = far_ptr(0x5012, 0x80);
        lol.buffers_x = 20;
        sim::write_list_of_lists(far_ptr(0x5012, 0x26), sim::DosLayout::dos5, lol);
        std::vector<FarPtr> buffers;
        for (uint16_t i = 0; i < 20; ++i) buffers.push_back(far_ptr(0xFFFF, (uint16_t)(0x10 + i * 532)));
        sim::write_buffers(sim::DosLayout::dos5, buffers);
        sim::write_buffer_info_dos5(far_ptr(0x5012, 0x80), buffers[0], 0, true);
        sim::write_table_block(far_ptr(0x5012, 0xCC), far_ptr(0x5050, 0), 5, sim::DosLayout::dos5);
        sim::write_table_block(far_ptr(0x5050, 0), far_ptr(0xC900, 0), 3, sim::DosLayout::dos5);
        sim::write_table_block(far_ptr(0xC900, 0), sim::END_OF_CHAIN, 16, sim::DosLayout::dos5);
        snapshot.DosInfoTable = far_ptr(0x5012, 0x26);
        snapshot.nul_device = far_ptr(0x5012, 0x48);
        snapshot.buffer_info = far_ptr(0x5012, 0x80);
        snapshot.max_block_size = 512;
        snapshot.FilesStart = far_ptr(0x5012, 0xCC);
        snapshot.file_handles = 24;
        sim::write_mcb(0x5000, 'M', owner, 0x0100, "SC");
        sim::write_mcb(0x5101, 'Z', 0, 0x0100);
        walk_chain(0x5000);
        list_dos_tables_left();
        std::vector<std::string> r = report();
        std::vector<std::string> want = tables;
        size_t from = 2;  // the block's two lines, then its tables
        if (owner != 0x0008) {
            want.insert(want.begin(), {"", "DOS TABLES (in no DOS system block)"});
            from = 4;     // the free block's two lines come first
        }
        ASSERT_GE(r.size(), from + want.size()) << joined(r);
        EXPECT_EQ(joined(std::vector<std::string>(r.begin() + (long)from, r.begin() + (long)(from + want.size()))),
                  joined(want));
    }
}

TEST_F(RamDetails, SystemBlockDetailsAppearOncePerReport) {
    dos5_system_block(false);
    walk_chain(0x5000);
    int16_t first_walk = screen_ix;
    // The same block walked again, with the flags cleared as between the
    // two walks: its sub-blocks again, the file tables and buffers not.
    chain_end = false;
    past_conventional_end = false;
    walk_chain(0x5000);
    std::vector<std::string> lines = report();
    std::vector<std::string> second(lines.begin() + first_walk, lines.end());
    EXPECT_EQ(joined(second), joined(concat(block_and_sub_blocks, {FREE, "5101 0000 0100 No data available"})));
}

// The sub-block walk keeps inside its block: a sub-block whose size would
// lead back to itself (16-bit sum) or beyond the block's end ends it.
TEST_F(RamDetails, SubBlockWalkStopsAtTheEndOfItsBlock) {
    struct Case {
        const char* name;
        uint16_t size;
        std::string line;
    } cases[] = {
        {"loops to itself", 0xFFFF, "5001      FFFF INSTALL=  "},
        {"runs past the block", 0x0030, "5001      0030 INSTALL=  "},
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(c.name);
        start();
        sel.sel_ram_details = true;
        sft_list_pending = fcb_list_pending = buffer_list_pending = false;
        sim::write_mcb(0x5000, 'M', 8, 0x0020, "SD");
        sim::write_sub_block(0x5001, 'T', c.size);
        sim::write_sub_block(0x5032, 'T', 0x0001);  // beyond the block
        sim::write_mcb(0x5021, 'Z', 0, 0x0100);
        walk_chain(0x5000);
        EXPECT_EQ(joined(report()), joined({"PSP  0008 = CONFIG.SYS ", "5000 0008 0020 No data available", c.line,
                                            FREE, "5021 0000 0100 No data available"}));
    }
}

// A name too long for the line takes the size to the next one: no line is
// cut.
TEST_F(RamDetails, AResidentLineTooLongGoesOnUnderIt) {
    start();
    sel.sel_resident_software = true;
    snapshot.current_psp = 0x7000;
    const std::string path = "C:\\PROGRAMS\\A-VERY-LONG-DIRECTORY-NAME\\ANOTHER-LONG-SUBDIRECTORY\\TSR.COM";
    ASSERT_EQ(path.size(), 72u);
    sim::write_mcb(0x5302, 'M', 0x5303, 0x0010);
    Psp tsr;
    tsr.env = 0x5314;
    put_psp(0x5303, tsr);
    sim::write_mcb(0x5313, 'M', 0x5303, 0x0008);
    sim::write_environment(0x5314, {"PATH=C:\\"}, path);
    sim::write_mcb(0x531C, 'Z', 0, 0x0100);
    walk_chain(0x5302);
    std::vector<std::string> r = report();
    ASSERT_GE(r.size(), 5u);
    EXPECT_EQ(joined({r[3], r[4]}), joined({"5303  " + path, "      416 Bytes"}));
}

// One line per resident program under a heading that comes once per report;
// the current program stands between blank lines; a long name pushes the
// size to the right. The size is all the memory the program holds: the
// TSR at 5303 has its environment after its program block.
TEST_F(RamDetails, ResidentSoftwareList) {
    start();
    sel.sel_resident_software = true;
    snapshot.current_psp = 0x5102;
    const std::string path = "C:\\A-VERY-LONG-DIRECTORY-NAME\\SUBDIRECTORY\\TSR.COM";  // 50 characters
    ASSERT_EQ(path.size(), 50u);

    sim::write_mcb(0x5000, 'M', 0x5001, 0x0100, "PRINT");
    put_psp(0x5001, Psp());
    sim::write_mcb(0x5101, 'M', 0x5102, 0x0200, "QUARN");
    put_psp(0x5102, Psp());
    // No MCB name: the program is named after its environment's path.
    sim::write_mcb(0x5302, 'M', 0x5303, 0x0010);
    Psp tsr;
    tsr.env = 0x5314;
    put_psp(0x5303, tsr);
    sim::write_mcb(0x5313, 'M', 0x5303, 0x0008);
    sim::write_environment(0x5314, {"PATH=C:\\"}, path);
    sim::write_mcb(0x531C, 'Z', 0, 0x0100);
    walk_chain(0x5000);

    // A second chain: its programs join the same list, without a heading.
    chain_end = false;
    sim::write_mcb(0x8000, 'M', 0x8001, 0x0040, "MOUSE");
    put_psp(0x8001, Psp());
    sim::write_mcb(0x8041, 'Z', 0, 0x0010);
    walk_chain(0x8000);

    auto padded = [](std::string s) {
        s.resize(46, ' ');
        return s;
    };
    EXPECT_EQ(joined(report()), joined({
                                    "",
                                    "RESIDENT SOFTWARE",
                                    "PSP   Program Name" + std::string(30, ' ') + "Size",
                                    padded("5001  PRINT") + "  4112 Bytes",
                                    "",
                                    padded("5102  QUARN") + "  8192 Bytes  (Current program)",
                                    "",
                                    "5303  " + path + "   416 Bytes",
                                    padded("8001  MOUSE") + "  1040 Bytes",
                                }));
    EXPECT_EQ(own_paragraphs, 0x0200u);
}

}  // namespace
}  // namespace memmap_test
