// The demo machines: each is consistent the way a real PC is, and each runs
// the program from start to the menu and out through Exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "sim/builder.h"
#include "sim/sim.h"
#include "sim/machines/machine_check.h"
#include "sim/machines/machines.h"
#include "support/session.h"

namespace {

std::vector<std::string> machine_names() {
    std::vector<std::string> names;
    for (const machines::MachineEntry& m : machines::all_machines()) names.push_back(m.name);
    return names;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "\n  " + l;
    return s;
}

// The command line every machine starts QUARN with: /V, which the
// FreeDOS-like kernel (version 7.10) needs and the others pass over.
const char* const START = "/V";

std::function<void()> machine(const std::string& name) {
    return [name] { machines::find_machine(name)->build(); };
}

class DemoMachine : public ::testing::TestWithParam<std::string> {};

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string n = info.param;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
}

}  // namespace

TEST(DemoMachines, NamesAndDefault) {
    EXPECT_EQ(std::string(machines::default_machine().name), "at386");
    EXPECT_EQ(machine_names(), (std::vector<std::string>{"at386", "xt", "pc", "at-dos4", "at-dos400", "at-dos5",
                                                          "qemm", "windows", "damaged", "freedos", "dosbox"}));
    EXPECT_EQ(machines::find_machine("none"), nullptr);
}

TEST_P(DemoMachine, IsConsistent) {
    machines::find_machine(GetParam())->build();
    std::vector<std::string> faults = machines::machine_faults();
    if (GetParam() == "damaged") {
        // Exactly the two faults it was built with.
        ASSERT_EQ(faults.size(), 2u) << joined(faults);
        EXPECT_EQ(faults[0], "MCB chain: no MCB at 9CFF");
        EXPECT_NE(faults[1].find("device chain"), std::string::npos) << faults[1];
        EXPECT_NE(faults[1].find("does not end"), std::string::npos) << faults[1];
    } else if (GetParam() == "dosbox") {
        // What DOSBox 0.74 really holds: the block of 0040h, the shell's
        // PSP below the first MCB, the one-paragraph owner-8 block with no
        // sub-blocks, the one made-up buffer head (links FFFFh).
        EXPECT_EQ(joined(faults), joined({"MCB 0176: owner 0040 is not a program block's PSP",
                                          "PSP 0191: parent 0118 is not a PSP",
                                          "DOS system block: no sub-block at 0170",
                                          "disk buffers: the one at C83A:0000 leads to one that does not link back"}));
    } else {
        EXPECT_TRUE(faults.empty()) << GetParam() << ":" << joined(faults);
    }
}

// Home moves the menu's bar to its first item; the input then runs out at
// the menu, so the screen is the menu.
TEST_P(DemoMachine, StartsAndShowsTheMenu) {
    SessionResult r = run_session({.machine = machine(GetParam()), .command_line = START, .keys = keys().home()});
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, 4);
    ASSERT_TRUE(r.input_ran_out);
    EXPECT_NE(r.screen.find_row("RAM Details (1:st MB)"), 0) << r.screen.all_text();
    int exit_row = r.screen.find_row("Exit");
    ASSERT_NE(exit_row, 0) << r.screen.all_text();
    EXPECT_EQ(r.row_text(exit_row).find("Exit"), 29u);
}

TEST_P(DemoMachine, EndsWithExit) {
    SessionResult r = run_session({.machine = machine(GetParam()), .command_line = START, .keys = keys().ch('x')});
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_FALSE(r.input_ran_out);
}

INSTANTIATE_TEST_SUITE_P(All, DemoMachine, ::testing::ValuesIn(machine_names()), test_name);

namespace {

// The faults of a Select All list file, read line by line: a control byte
// (but the CR LF of a line end and a page's form feed), an ERROR line, a
// vector that does not lie in the range of the heading it stands under (an
// area line "ssss      pppp ..." or a block line "mmmm oooo pppp ...").
std::vector<std::string> list_file_faults(const std::string& data) {
    std::vector<std::string> faults;
    std::vector<std::string> lines;
    for (size_t at = 0; at <= data.size();) {
        size_t end = data.find("\r\n", at);
        if (end == std::string::npos) end = data.size();
        lines.push_back(data.substr(at, end - at));
        at = end + 2;
    }
    auto hex = [](const std::string& s, size_t at, size_t n, unsigned& v) {
        v = 0;
        if (s.size() < at + n) return false;
        for (size_t i = at; i < at + n; ++i) {
            char c = s[i];
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
            v = v * 16 + (unsigned)(c <= '9' ? c - '0' : c - 'A' + 10);
        }
        return true;
    };
    bool ended = false;
    std::string heading;
    uint32_t low = 0, end = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string line = lines[n];
        if (!line.empty() && line[0] == '\f') line = line.substr(1);
        for (unsigned char c : line)
            if (c < 0x20 || c == 0x7F) faults.push_back("line " + std::to_string(n + 1) + ": control byte");
        if (line.find("<END-OF-DATA>") != std::string::npos) ended = true;
        if (line.rfind("ERROR", 0) == 0) faults.push_back(line);
        unsigned a, b, c;
        bool area = hex(line, 0, 4, a) && line.compare(4, 6, "      ") == 0 && hex(line, 10, 4, b) &&
                    line.size() > 14 && line[14] == ' ';
        bool block = hex(line, 0, 4, a) && line.size() > 15 && line[4] == ' ' && hex(line, 5, 4, c) &&
                     line[9] == ' ' && hex(line, 10, 4, b) && line[14] == ' ';
        if (area || block) {
            heading = line;
            low = a * 16u;
            end = (a + b + 1u) * 16u;
            continue;
        }
        bool vectors = line.rfind(std::string(15, ' ') + "Interrupts ", 0) == 0 ||
                       line.rfind(std::string(15, ' ') + "Saved irt  ", 0) == 0 ||
                       (line.rfind(std::string(26, ' '), 0) == 0 && line.size() > 28 && line[28] == '=');
        if (!vectors) continue;
        for (size_t p = line.find('='); p != std::string::npos; p = line.find('=', p + 1)) {
            unsigned seg, off;
            if (!hex(line, p + 1, 4, seg) || line[p + 5] != ':' || !hex(line, p + 6, 4, off)) continue;
            uint32_t lin = seg * 16u + off;
            if (heading.empty() || lin < low || lin >= end)
                faults.push_back("line " + std::to_string(n + 1) + ": " + line.substr(p - 2, 12) + " not under '" +
                                 heading + "'");
        }
    }
    if (!ended) faults.push_back("no <END-OF-DATA>");
    return faults;
}

}  // namespace

// Select All to a list file: the whole report (no overflow line), nothing
// but text, every table it lists sound but for the faults a machine was
// built with, every vector under the range that holds it.
TEST_P(DemoMachine, SelectAllToAListFileIsWholeAndSound) {
    SessionResult r = run_session({.machine = machine(GetParam()), .command_line = START,
                                   .keys = keys().ch('a').ch('f').enter().enter().ch('x')});
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, 3);
    ASSERT_EQ(r.files.count("QUARN.LST"), 1u);
    std::vector<std::string> faults = list_file_faults(r.files["QUARN.LST"]);
    std::vector<std::string> expected;
    if (GetParam() == "dosbox")  // its first file table runs over the first MCB, its made-up buffer head
        expected = {"ERROR => Faulty system file table at 0080:00CC (over an MCB)",
                    "ERROR => Faulty disk buffer at C83A:0000 (the next one does not link back)"};
    if (GetParam() == "damaged")
        expected = {"ERROR => Device driver chain loops back to 0070:0060",
                    "ERROR => Fault in Memory Control Block chain"};
    EXPECT_EQ(joined(faults), joined(expected)) << GetParam();
}

// F3 in the pager with RAM details: each table's screen (the session ends
// at its press-any-key) lists entries that are files DOS opened, with an
// owner from the memory map, or ends with the line that names a table the
// machine only claims to have.
TEST_P(DemoMachine, TheFileTablesF3ListsAreReal) {
    const std::regex entry(R"(  [0-9A-F]{4}   [A-Z0-9 _$~!#%&'()@^{}-]{8}\.[A-Z0-9 _$~!#%&'()@^{}-]{3})"
                           R"(  [0-9A-F]{4}  (in use    |not in use)  (\S+( \?)?|Not found)?)");
    std::vector<std::string> errors;
    for (int screen = 0; screen < 2; ++screen) {
        KeyScript k = keys().ch('r').ch('o').f3();
        if (screen == 1) k.ch(' ');
        SessionResult r = run_session({.machine = machine(GetParam()), .command_line = START, .keys = k});
        ASSERT_TRUE(r.completed) << r.failure;
        ASSERT_TRUE(r.input_ran_out);
        if (r.row_text(1).find("ORVANTIS - ") == std::string::npos) break;  // no FCB table on this DOS
        for (int row = 5; row < 24; ++row) {
            std::string t = r.row_text(row);
            while (!t.empty() && t.back() == ' ') t.pop_back();
            if (t.empty() || t == "No entries in use") break;
            if (t.rfind("Error = ", 0) == 0)
                errors.push_back(t);
            else
                EXPECT_TRUE(std::regex_match(t, entry)) << GetParam() << ": " << t;
        }
    }
    std::vector<std::string> expected;
    if (GetParam() == "dosbox")
        expected = {"Error = Faulty system file table at 0080:00CC (over an MCB)",
                    "Error = Faulty FCB table at C834:0000 (an entry holds no file name)"};
    EXPECT_EQ(joined(errors), joined(expected)) << GetParam();
}


namespace {

// The dosbox machine answers what DOSBox 0.74 answers where its DOS differs
// from a PC's (the end-to-end tests hold the same lines of the real one):
// the multiplex ids it installs, no alternate multiplex resident, a device
// chain of NUL and CON alone.
TEST(DemoMachines, TheDosboxMachineAnswersAsDosbox) {
    SessionResult r = run_session({.machine = machine("dosbox"), .command_line = "/RID"});
    ASSERT_TRUE(r.completed);
    const std::string tail =
        "MULTIPLEX INTERRUPT ($2F)\r\n"
        "Network redirect    $11 : loaded\r\n"
        "  unknown           $15 : loaded\r\n"
        "XMS                 $43 : loaded\r\n"
        "\r\n"
        "ALTERNATE MULTIPLEX INTERRUPT ($2D)\r\n"
        "none\r\n"
        "\r\n"
        "DEVICE DRIVERS\r\n"
        "DEV.NAME  ADDRESS      ATTR  STRAT  IRT\r\n"
        "OR UNITS  DEV.HEADER   DATA  PTR    PTR    REMARKS (n/u=not in use)\r\n"
        "--------  -----------  ----  -----  -----  -----------------------------------\r\n";
    size_t at = r.standard_output.find(tail);
    ASSERT_NE(at, std::string::npos) << r.standard_output;
    std::string devices = r.standard_output.substr(at + tail.size());
    EXPECT_TRUE(std::regex_match(devices, std::regex("NUL        0080:0048   8004  0000   0000   NUL \r\n"
                                                     "CON        00A0:0000   8013  FFFF   FFFF   STDIN STDOUT INT29 \r\n")))
        << devices;
}

// The dosbox machine's low memory is DOSBox 0.74's, as a capture of the
// real one shows it and the end-to-end tests hold it: DOS's segment 0080h,
// the first file table at 0080:00CC running over the first MCB at 016Fh,
// the shell (PSP 0118h) below the chain, the 0040h block, QUARN's
// environment at 0188h (PATH, COMSPEC and the demo machines' QUARN=),
// the last conventional block ending at 9FFEh, the 9FFFh link to D000h.
TEST(DemoMachines, TheDosboxMachinesLowMemoryIsDosboxs) {
    SessionResult r = run_session({.machine = machine("dosbox"), .command_line = "/RR"});
    ASSERT_TRUE(r.completed);
    const std::string want =
        "SYSTEM AREA\r\n"
        "START     SIZE\r\n"
        "SEGM.     PARA\r\n"
        "----      ----\r\n"
        "0000      0040 Interrupt vector table\r\n"
        "0040      0010 BIOS data area\r\n"
        "0050      0020 DOS data area\r\n"
        "0070      0010 DOS interface to hardware    (IBMBIO.COM/IO.SYS)\r\n"
        "0080      00EF Interrupt handlers, services (IBMDOS.COM/MSDOS.SYS)\r\n"
        "               DOS info table      0080:0026\r\n"
        "               Disk buffer info    0080:006D\r\n"
        "\r\n"
        "Valid MCB/PSP    USER RAM\r\n"
        "-------------------------\r\n"
        "PSP  0008 = CONFIG.SYS \r\n"
        "016F 0008 0001 No data available\r\n"
        "ERROR => Faulty system file table at 0080:00CC (over an MCB)\r\n"
        "ERROR => Faulty disk buffer at C83A:0000 (the next one does not link back)\r\n"
        "PSP  0000 = Memory not allocated \r\n"
        "0171 0000 0004 No data available\r\n"
        "PSP  0040 = <unknown> \r\n"
        "0176 0040 0010 No data available\r\n"
        "PSP  0191 = QUARN   (Current program)\r\n"
        "0187 0191 0008 Environment         0188 002F\r\n"
        "PSP  0191 = QUARN  /RR  (Current program)\r\n"
        "0190 0191 1000 9FFF 0191:0018 0014 ---- ---- F000:20C8 0118:0000 0118:0110 0118\r\n"
        "PSP  0191 = QUARN   (Current program)\r\n";
    // Then the screen array and the free rest, whose last paragraph is
    // 9FFEh.
    const std::string upper =
        "PSP  0008 = Locked-out \r\n"
        "9FFF 0008 3000 No data available\r\n"
        "\r\n"
        "Valid MCB/PSP    UPPER MEMORY BLOCKS\r\n"
        "------------------------------------\r\n"
        "PSP  0000 = Memory not allocated \r\n"
        "D000 0000 0FFF No data available\r\n";
    const std::string& out = r.standard_output;
    size_t at = out.find(want);
    ASSERT_NE(at, std::string::npos) << out;
    size_t end = out.find(upper, at);
    ASSERT_NE(end, std::string::npos) << out;
    std::smatch free;
    std::string between = out.substr(at + want.size(), end - at - want.size());
    ASSERT_TRUE(std::regex_match(between, free,
                                 std::regex("[0-9A-F]{4} 0191 [0-9A-F]{4} No data available\r\n"
                                            "PSP  0000 = Memory not allocated \r\n"
                                            "([0-9A-F]{4}) 0000 ([0-9A-F]{4}) No data available\r\n")))
        << between;
    EXPECT_EQ(std::stoul(free[1], nullptr, 16) + std::stoul(free[2], nullptr, 16), 0x9FFEu) << between;
}

}  // namespace
