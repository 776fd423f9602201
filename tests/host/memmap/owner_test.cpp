// Who owns a block: MCB names, environments, markers, released
// environments, and the names remembered for an owner during one report.
#include <cctype>

#include "memmap_fixture.h"

namespace memmap_test {
namespace {

const FarPtr TERMINATE = far_ptr(0x1234, 0x0010);
const FarPtr CTRL_BREAK = far_ptr(0x1234, 0x0020);
const FarPtr CRITICAL = far_ptr(0x1234, 0x0030);

class Owner : public MemmapTest {
protected:
    // A program block at mcb named name, its PSP at mcb + 1.
    void program(uint16_t mcb, uint16_t size, const char* name, Psp p) {
        sim::write_mcb(mcb, 'M', (uint16_t)(mcb + 1), size, name);
        p.top = (uint16_t)(mcb + size + 1);
        p.terminate = TERMINATE;
        p.ctrl_break = CTRL_BREAK;
        p.critical_error = CRITICAL;
        put_psp((uint16_t)(mcb + 1), p);
    }
};

// DOS 5: the command interpreter with its environment, PRINT with its
// environment, and a free block that still holds the environment of the
// program that released it.
TEST_F(Owner, Dos5NamesFromMcbsParentsAndReleasedEnvironments) {
    start();
    sel.sel_ram_details = true;
    sim::write_mcb(0x5000, 'M', 0x5012, 0x0010);
    sim::write_environment(0x5001, {"COMSPEC=C:\\COMMAND.COM"}, "");
    Psp command;
    command.parent = 0x5012;
    command.env = 0x5001;
    command.handles = 0x14;
    command.handle_table = far_ptr(0x5012, 0x0018);
    command.tail = " /P";
    program(0x5011, 0x0100, "COMMAND", command);

    sim::write_mcb(0x5112, 'M', 0x5124, 0x0010);
    sim::write_environment(0x5113, {"PATH=C:\\DOS"}, "C:\\DOS\\PRINT.EXE");
    Psp print;
    print.parent = 0x5012;
    print.env = 0x5113;
    print.tail = " /D:LPT1";
    program(0x5123, 0x0100, "PRINT", print);

    sim::write_mcb(0x5224, 'M', 0, 0x000A);
    sim::write_environment(0x5225, {"COMSPEC=C:\\COMMAND.COM"}, "C:\\DOS\\MEM.EXE");
    sim::write_mcb(0x522F, 'Z', 0, 0x0100);

    walk_chain(0x5000);
    EXPECT_EQ(joined(report()),
              joined({
                  "PSP  5012 = Command interpreter ",
                  "5000 5012 0010 Environment         5001 0100",
                  "PSP  5012 = Command interpreter COMMAND ",
                  "5011 5012 0100 5112 5012:0018 0014 ---- ---- 1234:0010 1234:0020 1234:0030 5012",
                  "PSP  5124 = PRINT ",
                  "5112 5124 0010 Environment         5113 000D",
                  "PSP  5124 = PRINT  /D:LPT1",
                  "5123 5124 0100 5224 --------- ---- ---- ---- 1234:0010 1234:0020 1234:0030 5012",
                  "PSP  0000 = Memory not allocated ",
                  "5224 0000 000A Released environment C:\\DOS\\MEM.EXE",
                  "PSP  0000 = Memory not allocated ",
                  "522F 0000 0100 No data available",
              }));
    // The free blocks below the top, each with its MCB paragraph.
    EXPECT_EQ(unallocated_paragraphs, 0x000Bu + 0x0101u);
}

TEST_F(Owner, CommandInterpreterWithoutMcbName) {
    start();
    sel.sel_ram_details = true;
    Psp command;
    command.parent = 0x5012;
    program(0x5011, 0x0100, "", command);
    sim::write_mcb(0x5112, 'Z', 0, 0x0100);
    walk_chain(0x5011);
    EXPECT_EQ(report()[0], "PSP  5012 = Command interpreter  ");
}

// A name from the owner's MCB is taken with trailing blanks, but not with a
// blank inside it.
TEST_F(Owner, BlanksInsideAnMcbNameRejectIt) {
    struct Case {
        const char* name;
        std::string first;
    } cases[] = {{"AB  ", "PSP  6001 = AB   "}, {"AB CD", "PSP  6001 = <unknown> "}};
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(c.name);
        start();
        sel.sel_ram_details = true;
        sim::write_mcb(0x5000, 'M', 0x6001, 0x0010);
        sim::write_mcb(0x5011, 'Z', 0, 0x0100);
        sim::write_mcb(0x6000, 'M', 0x6001, 0x0100, c.name);
        Psp p;
        p.env = 0x7001;  // empty
        put_psp(0x6001, p);
        walk_chain(0x5000);
        EXPECT_EQ(report()[0], c.first);
    }
}

// DOS 3.3 keeps no names in MCBs: a program is named after the path in its
// environment, which comes first in the chain and leaves the name in the
// cache for the program block. The cache holds 40 owners; the 41st program
// is not named.
TEST_F(Owner, Dos3PathsInUpperCaseAndFortyCachedOwners) {
    start(3, 30);
    sel.sel_resident_software = true;
    std::vector<std::string> expected = {"", "RESIDENT SOFTWARE", "PSP   Program Name" + std::string(30, ' ') + "Size"};
    uint16_t mcb = 0x5000;
    for (int i = 1; i <= 41; ++i) {
        char path[32];
        std::snprintf(path, sizeof path, "c:\\util\\tsr%02d.com", i);
        uint16_t psp = (uint16_t)(mcb + 6);
        sim::write_mcb(mcb, 'M', psp, 0x0004);
        sim::write_environment((uint16_t)(mcb + 1), {"PATH=C:\\"}, path);
        sim::write_mcb((uint16_t)(mcb + 5), 'M', psp, 0x0010);
        Psp p;
        p.top = (uint16_t)(psp + 0x10);
        p.env = (uint16_t)(mcb + 1);
        put_psp(psp, p);

        std::string name = "<unknown>";
        if (i <= 40) {
            name = path;
            for (char& ch : name) ch = (char)std::toupper((unsigned char)ch);
        }
        std::string line = hex4(psp) + "  " + name;
        line.resize(46, ' ');
        // The program block and its environment, with their MCBs.
        expected.push_back(line + "   352 Bytes");
        mcb = (uint16_t)(mcb + 0x16);
    }
    sim::write_mcb(mcb, 'Z', 0, 0x0100);
    walk_chain(0x5000);
    EXPECT_EQ(joined(report()), joined(expected));
}

}  // namespace
}  // namespace memmap_test
