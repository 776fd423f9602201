// The MCB walk: where the chain goes on, where it ends, the last block's
// size, the PSP's tail and the environment's end, shown as report lines.
#include <algorithm>

#include "interrupts/interrupts.h"
#include "memmap_fixture.h"

namespace memmap_test {
namespace {

const std::string FREE = "PSP  0000 = Memory not allocated ";

class Walk : public MemmapTest {};

TEST_F(Walk, AChainWhoseFirstBlockIsZHasOneBlock) {
    start();
    sel.sel_ram_details = true;
    sim::write_mcb(0x5000, 'Z', 0, 0x0100);
    walk_chain(0x5000);
    // The last block below the top reaches A000h.
    EXPECT_EQ(joined(report()), joined({FREE, "5000 0000 0100 No data available"}));
}

TEST_F(Walk, DescendsIntoUmbContainersFromDos4AndStepsOverThemBefore) {
    struct Case {
        uint8_t dos;
        std::vector<std::string> lines;
    } cases[] = {
        {5, {FREE, "5000 0000 0020 No data available", FREE, "5001 0000 000E No data available", FREE,
             "5010 0000 0010 No data available", FREE, "5021 0000 0100 No data available"}},
        {3, {FREE, "5000 0000 0020 No data available", FREE, "5021 0000 0100 No data available"}},
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(c.dos);
        start(c.dos, c.dos == 3 ? 30 : 0);
        sel.sel_ram_details = true;
        sim::write_mcb(0x5000, 'M', 0, 0x0020, "UMB");
        sim::write_mcb(0x5001, 'M', 0, 0x000E);
        sim::write_mcb(0x5010, 'M', 0, 0x0010);
        sim::write_mcb(0x5021, 'Z', 0, 0x0100);
        walk_chain(0x5000);
        EXPECT_EQ(joined(report()), joined(c.lines));
    }
}

// A container's vectors and drivers are those of the blocks inside it:
// they are listed under those blocks only, not under the container too.
TEST_F(Walk, AContainersVectorsStandUnderItsInnerBlockOnly) {
    for (const char* name : {"SC", "UMB"}) {
        SCOPED_TRACE(name);
        start(6, 22);
        sel.sel_ram_details = true;
        sel.sel_interrupts = true;
        sim::write_mcb(0x5000, 'M', 8, 0x0020, name);
        sim::write_mcb(0x5001, 'M', 0, 0x000E);
        sim::write_mcb(0x5010, 'M', 0, 0x0010);
        sim::write_mcb(0x5021, 'Z', 0, 0x0100);
        sim::set_vector(0x60, far_ptr(0x5005, 0x0001));
        read_cycle_vectors();
        walk_chain(0x5000);
        std::vector<std::string> r = report();
        EXPECT_EQ(std::count(r.begin(), r.end(), std::string(15, ' ') + "Interrupts 60=5005:0001 "), 1) << joined(r);
        auto line = std::find(r.begin(), r.end(), std::string(15, ' ') + "Interrupts 60=5005:0001 ");
        ASSERT_NE(line, r.end());
        EXPECT_EQ(*(line - 1), "5001 0000 000E No data available");
        TearDown();
    }
}

TEST_F(Walk, AnMBlockFollowedByNoMcbEndsWithTheFaultLine) {
    const std::string FAULT = "ERROR => Fault in Memory Control Block chain";
    start();
    sel.sel_ram_details = true;
    sim::write_mcb(0x5000, 'M', 0, 0x0010);
    sim::poke_bytes(0x5011, 0, std::string(16, '\x55'));  // no MCB where the link points
    walk_chain(0x5000);
    EXPECT_EQ(joined(report()), joined({FREE, "5000 0000 0010 No data available", FAULT}));
}

// A 'Z' block below the top followed by an MCB: upper memory that DOS has
// not linked in. The walk goes on, and what follows is locked out.
TEST_F(Walk, UnlinkedUpperMemoryGoesOnPastTheZBlock) {
    struct Case {
        char first;
        std::vector<std::string> lines;
        uint32_t unallocated;
    } cases[] = {
        {'Z',
         {FREE, "5000 0000 0100 No data available", "PSP  0007 = Memory not allocated ",
          "5101 0007 4EFD No data available", "PSP  0008 = Locked-out ", "9FFF 0008 3000 No data available"},
         0x101 + 0x4EFE},
        {'M',
         {FREE, "5000 0000 0100 No data available", "PSP  0007 = DR-DOS excluded memory ",
          "5101 0007 4EFD No data available", "PSP  0008 = System code ", "9FFF 0008 3000 No data available"},
         0x101},
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(c.first);
        start();
        sel.sel_ram_details = true;
        sim::write_mcb(0x5000, c.first, 0, 0x0100);
        sim::write_mcb(0x5101, 'M', 7, 0x4EFD);
        sim::write_mcb(0x9FFF, 'M', 8, 0x3000, "SC");
        walk_chain(0x5000);
        EXPECT_EQ(joined(report()), joined(c.lines));
        EXPECT_EQ(unallocated_paragraphs, c.unallocated);
    }
}

TEST_F(Walk, LastBlockKeepsItsSizeButAnEmsFrameInsideEndsIt) {
    struct Case {
        uint16_t kb, frame;  // frame 0: no expanded memory
        std::string first, second;
    } cases[] = {
        {639, 0, FREE, "8000 0000 0100 No data available"},
        {639, 0x9000, "PSP  0000 = Memory not allocated/EMS page frame at 9000 ",
         "8000 0000 0FFF No data available"},
        {639, 0xE000, FREE, "8000 0000 0100 No data available"},
        {704, 0, FREE, "8000 0000 0100 No data available"},
        {704, 0x9000, "PSP  0000 = Memory not allocated/EMS page frame at 9000 ",
         "8000 0000 1FFF No data available"},
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(std::to_string(c.kb) + " KB, frame " + hex4(c.frame));
        start(5, 0, c.kb);
        sel.sel_ram_details = true;
        if (c.frame != 0) {
            sim::EmsConfig ems;
            ems.frame = c.frame;
            ems.entry = far_ptr(0x3900, 0);
            sim::enable_ems(ems);
            ems_present = true;
        }
        sim::write_mcb(0x8000, 'Z', 0, 0x0100);
        walk_chain(0x8000);
        EXPECT_EQ(joined(report()), joined({c.first, c.second}));
    }
}

TEST_F(Walk, ABlockOfSizeZeroIsReportedWithoutPspDetails) {
    start();
    sel.sel_ram_details = true;
    snapshot.current_psp = 0x6001;
    sim::write_mcb(0x5000, 'M', 0x6001, 0);
    sim::write_mcb(0x5001, 'Z', 0, 0x0100);
    sim::write_mcb(0x6000, 'M', 0x6001, 0x0100, "PROG");  // the owner's block, elsewhere
    walk_chain(0x5000);
    EXPECT_EQ(joined(report()), joined({"PSP  6001 = PROG   (MCB only)", "5000 6001 0000 No data available", FREE,
                                        "5001 0000 0100 No data available"}));
}

TEST_F(Walk, ACommandTailIsShownOnlyWhenPrintableAsAWhole) {
    struct Case {
        std::string tail;
        int length;
        std::string first;
    } cases[] = {
        {" /A", 3, "PSP  5001 = TSR  /A"},
        {" /\r/B", 5, "PSP  5001 = TSR "},
        {" /A\x01", 4, "PSP  5001 = TSR "},
        {"", 0, "PSP  5001 = TSR "},
        // Too long for one line: it goes on under the name, broken at a blank.
        {" /OPTION00 /OPTION01 /OPTION02 /OPTION03 /OPTION04 /OPTION05 /OPTION06 /OPTION07 /OPTION08 /OPTION09"
         " /OPTION10 /OPTION11", 120,
         "PSP  5001 = TSR  /OPTION00 /OPTION01 /OPTION02 /OPTION03 /OPTION04 /OPTION05\n" + std::string(15, ' ') +
             "/OPTION06 /OPTION07 /OPTION08 /OPTION09 /OPTION10 /OPTION11"},
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(c.length);
        start();
        sel.sel_ram_details = true;
        sim::write_mcb(0x5000, 'M', 0x5001, 0x0010, "TSR");
        Psp p;
        p.top = 0x5011;
        p.tail = c.tail;
        p.tail_length = c.length;
        put_psp(0x5001, p);
        sim::write_mcb(0x5011, 'Z', 0, 0x0100);
        walk_chain(0x5000);
        EXPECT_EQ(joined(report()),
                  joined({c.first, "5000 5001 0010 5011 --------- ---- ---- ---- 0000:0000 0000:0000 0000:0000 4000",
                          FREE, "5011 0000 0100 No data available"}));
    }
}

// The environment's strings end at a double zero followed by the count word
// 0001h; the environment line shows where that word lies.
TEST_F(Walk, EnvironmentLineShowsTheOffsetOfTheCountWord) {
    start();
    sel.sel_ram_details = true;
    sim::write_mcb(0x5000, 'M', 0x5012, 0x0010);
    sim::poke_bytes(0x5001, 0, std::string("A=1\0\0\x01\0C:\\X.COM\0", 16));
    sim::write_mcb(0x5011, 'M', 0x5012, 0x0010, "X");
    Psp p;
    p.top = 0x5022;
    p.env = 0x5001;
    put_psp(0x5012, p);
    sim::write_mcb(0x5022, 'Z', 0, 0x0100);
    walk_chain(0x5000);
    EXPECT_EQ(joined(report()),
              joined({"PSP  5012 = X ", "5000 5012 0010 Environment         5001 0005", "PSP  5012 = X ",
                      "5011 5012 0010 5022 --------- ---- ---- ---- 0000:0000 0000:0000 0000:0000 4000", FREE,
                      "5022 0000 0100 No data available"}));
}

// DOS 2 writes no count word and no program path after the strings: the
// used bytes end with the empty string. Its command interpreter keeps 0000h
// at PSP offset 2Ch; its master environment is the block of its own right
// after its program block, told from its other blocks (a batch file's data)
// by the strings in it. DOS 3 keeps neither rule.
TEST_F(Walk, Dos2EnvironmentsAndTheShellsMasterEnvironment) {
    struct Case {
        uint8_t major;
        std::vector<std::string> lines;
    } cases[] = {
        {2,
         {"PSP  5001 = Command interpreter ",
          "5000 5001 0010 A000 --------- ---- ---- ---- 0000:0000 0000:0000 0000:0000 5001",
          "PSP  5001 = Command interpreter ", "5011 5001 000A Environment         5012 0021",
          "PSP  5001 = Command interpreter ", "501C 5001 0003 No data available",
          "PSP  5025 = <unknown> ", "5020 5025 0003 Environment         5021 0005",
          "PSP  5025 = <unknown> ",
          "5024 5025 0010 A000 --------- ---- ---- ---- 0000:0000 0000:0000 0000:0000 5001", FREE,
          "5035 0000 4FCA No data available"}},
        {3,
         {"PSP  5001 = Command interpreter ",
          "5000 5001 0010 A000 --------- ---- ---- ---- 0000:0000 0000:0000 0000:0000 5001",
          "PSP  5001 = Command interpreter ", "5011 5001 000A No data available",
          "PSP  5001 = Command interpreter ", "501C 5001 0003 No data available",
          "PSP  5025 = <unknown> ", "5020 5025 0003 Environment         5021 0030",
          "PSP  5025 = <unknown> ",
          "5024 5025 0010 A000 --------- ---- ---- ---- 0000:0000 0000:0000 0000:0000 5001", FREE,
          "5035 0000 4FCA No data available"}},
    };
    for (const Case& c : cases) {
        start(c.major, c.major == 2 ? 0 : 30);
        sel.sel_ram_details = true;
        sim::write_mcb(0x5000, 'M', 0x5001, 0x0010);
        Psp shell;
        shell.top = 0xA000;
        shell.parent = 0x5001;
        put_psp(0x5001, shell);
        sim::write_mcb(0x5011, 'M', 0x5001, 0x000A);
        sim::poke_bytes(0x5012, 0, std::string("COMSPEC=A:\\COMMAND.COM\0PATH=A:\\\0\0", 34));
        sim::write_mcb(0x501C, 'M', 0x5001, 0x0003);
        sim::poke_bytes(0x501D, 0, std::string("\x01\0AUTOEXEC.BAT\0", 16));
        sim::write_mcb(0x5020, 'M', 0x5025, 0x0003);
        sim::poke_bytes(0x5021, 0, std::string("A=1\0\0XYZ", 8));
        sim::write_mcb(0x5024, 'M', 0x5025, 0x0010);
        Psp program;
        program.top = 0xA000;
        program.parent = 0x5001;
        program.env = 0x5021;
        put_psp(0x5025, program);
        sim::write_mcb(0x5035, 'Z', 0, 0x4FCA);
        walk_chain(0x5000);
        EXPECT_EQ(joined(report()), joined(c.lines)) << int(c.major);
    }
}

// Links that lead back into the chain, wrapped 16-bit sums and a block that
// points at itself end the walk, with or without lines to fill the report.
// A chain that loops, wraps or breaks off ends after the last sound block
// with the fault line, whatever is selected.
TEST_F(Walk, ChainsThatLoopOrWrapEndWithTheFaultLine) {
    const std::string FAULT = "ERROR => Fault in Memory Control Block chain";
    struct Case {
        const char* name;
        bool to_itself, ram_details;
        std::vector<std::string> lines;
    } cases[] = {
        {"to itself", true, true, {FREE, "5000 0000 FFFF No data available", FAULT}},
        {"wrapped back", false, true,
         {FREE, "5000 0000 0010 No data available", FREE, "5011 0000 FFEE No data available", FAULT}},
        // Without the memory map the line says where the walk failed.
        {"wrapped back, nothing selected", false, false, {FAULT + " at 5000, later blocks not searched"}},
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(c.name);
        start();
        sel.sel_ram_details = c.ram_details;
        if (c.to_itself) {
            sim::write_mcb(0x5000, 'M', 0, 0xFFFF);
        } else {
            sim::write_mcb(0x5000, 'M', 0, 0x0010);
            sim::write_mcb(0x5011, 'M', 0, 0xFFEE);  // 5011h + FFEEh + 1 = 5000h
        }
        walk_chain(0x5000);
        EXPECT_EQ(joined(report()), joined(c.lines));
    }
}


}  // namespace
}  // namespace memmap_test
