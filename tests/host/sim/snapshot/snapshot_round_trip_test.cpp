// A machine captured with QUARN /W and replayed with the snapshot machine
// gives the same list files as the machine itself, for every report
// section, apart from the lines of the program's own blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "dosaccess/layout/mcb.h"
#include "frame/program.h"
#include "host/snapshot_diff.h"
#include "sim/machines/machines.h"
#include "sim/sim.h"
#include "sim/snapshot/snapshot_machine.h"
#include "support/report_lines.h"
#include "support/session.h"

namespace machines {
void PrintTo(const MachineEntry& m, std::ostream* os) { *os << m.name; }
}  // namespace machines

namespace {

// Select All, Resident Software with the adapter segment, interrupts and
// drivers, interrupts and drivers alone: each to its own list file.
const std::string REPORT_KEYS = "aFALL\r\r" "etidFRES\r\r" "idFALONE\r\r" "x";
const char* const LIST_FILES[] = {"ALL.LST", "RES.LST", "ALONE.LST"};

// The lines of the capturing (or the running) program's own blocks, the
// free block after them, its line in the resident software list and in the
// memory summary, and the summary's note of its bytes left out: each run
// has its own.
std::vector<std::string> without_own_blocks(const std::vector<std::string>& lines) {
    static const std::regex own_psp("PSP  ([0-9A-F]{4}) = (.*?) *\\(Current program\\)");
    static const std::regex own_resident("[0-9A-F]{4}  .*\\(Current program\\)");
    static const std::regex own_note("FREE conventional memory includes QUARN's [0-9]+ bytes, free once it ends;");
    std::smatch m;
    std::string own_name = "\x01", own_psp_text = "\x01";
    for (const std::string& l : lines)
        if (std::regex_match(l, m, own_psp)) {
            own_psp_text = m[1];
            own_name = m[2];
        }
    // The summary names the program by its file name even where the
    // blocks have no name (DOS before 4).
    const std::regex own_summary("(QUARN|" + std::regex_replace(own_name, std::regex("[^A-Za-z0-9_ ]"), ".") +
                                 "|Program at PSP " + own_psp_text + ")( \\(free\\))? +[0-9]+ +[0-9]+K +[0-9]+ +[0-9]+K");
    std::vector<std::string> out;
    bool after_own = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (std::regex_match(lines[i], own_psp)) {
            ++i;  // the block's MCB line
            after_own = true;
            continue;
        }
        if (after_own && lines[i].rfind("PSP  0000 = Memory not allocated", 0) == 0) {
            ++i;
            after_own = false;
            continue;
        }
        after_own = false;
        if (std::regex_match(lines[i], own_resident) || std::regex_match(lines[i], own_summary) ||
            std::regex_match(lines[i], own_note))
            continue;
        out.push_back(lines[i]);
    }
    return out;
}

// /V for the FreeDOS-like kernel (7.10); the other machines pass over it.
const char* const START = "/V";

std::string capture(const machines::MachineEntry& m, const std::string& switches = "/V /W") {
    SessionResult r = run_session({.machine = m.build, .command_line = switches});
    EXPECT_EQ(r.exit_code, 0) << r.standard_output;
    return r.files["QUARN.SNP"];
}

// A capture of the machine and the snapshot read back from it.
void capture_and_read(const machines::MachineEntry& m, std::string& file, snapshot::Snapshot& s) {
    file = capture(m);
    ASSERT_FALSE(file.empty());
    std::string error;
    ASSERT_TRUE(snapshot::parse(file, s, error)) << error;
}

// The simulated PC started as the machine in the file.
std::function<void()> snapshot_machine(const std::string& file) {
    return [file] {
        snapshot::Snapshot s;
        std::string error;
        if (!snapshot::parse(file, s, error)) abort();
        snapshot::start_machine(s);
    };
}

class RoundTrip : public ::testing::TestWithParam<machines::MachineEntry> {};

TEST_P(RoundTrip, ListFilesOfEverySectionEqualTheMachinesOwn) {
    const machines::MachineEntry& m = GetParam();
    std::string file = capture(m);
    ASSERT_FALSE(file.empty());
    SessionResult direct = run_session({.machine = m.build, .command_line = START, .keys = REPORT_KEYS});
    SessionResult replay = run_session({.machine = snapshot_machine(file), .command_line = START, .keys = REPORT_KEYS});
    ASSERT_EQ(direct.exit_code, 3);
    ASSERT_EQ(replay.exit_code, 3);
    for (const char* name : LIST_FILES) {
        SCOPED_TRACE(name);
        EXPECT_EQ(support::joined(without_own_blocks(host::list_file_report_lines(replay.files[name]))),
                  support::joined(without_own_blocks(host::list_file_report_lines(direct.files[name]))));
    }
}

// The capture keeps the start-up files and the load sizes the upper memory
// plan reads: made from the snapshot, away from the machine, the plan and
// its .NEW files are the machine's own.
TEST_P(RoundTrip, TheUpperMemoryPlanIsTheMachinesOwn) {
    const machines::MachineEntry& m = GetParam();
    std::string file = capture(m);
    ASSERT_FALSE(file.empty());
    SessionResult direct = run_session({.machine = m.build, .command_line = "/V /P"});
    SessionResult replay = run_session({.machine = snapshot_machine(file), .command_line = "/V /P"});
    EXPECT_EQ(replay.exit_code, direct.exit_code);
    EXPECT_EQ(replay.standard_output, direct.standard_output);
    for (const char* name : {"CONFIG.NEW", "AUTOEXEC.NEW", "FDCONFIG.NEW", "FDAUTO.NEW"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(replay.files.count(name), direct.files.count(name));
        EXPECT_EQ(replay.files[name], direct.files[name]);
    }
}

// The first page of a dump from the line selection: RAM details on the
// screen, the bar on the tenth line, Enter.
TEST_P(RoundTrip, TheFirstPageOfADumpEqualsTheMachinesOwn) {
    const machines::MachineEntry& m = GetParam();
    std::string file = capture(m);
    ASSERT_FALSE(file.empty());
    const std::string keys = KeyScript().ch('r').ch('o').enter().times(9, KeyScript().down()).enter();
    SessionResult direct = run_session({.machine = m.build, .command_line = START, .keys = keys});
    SessionResult replay = run_session({.machine = snapshot_machine(file), .command_line = START, .keys = keys});
    ASSERT_TRUE(direct.input_ran_out);
    ASSERT_TRUE(replay.input_ran_out);
    EXPECT_NE(direct.screen.all_text().find("DISPLAY RAM CONTENTS"), std::string::npos) << direct.screen.all_text();
    EXPECT_EQ(replay.screen.all_text(), direct.screen.all_text());
}

// The viewers' first pages from the menu and the pager, as the end-to-end
// round trips on DOSBox and FreeDOS take them: the screen when the keys run
// out, one page of a dump (a key for each line polled). A machine without
// extended or expanded memory does not reach those two.
TEST_P(RoundTrip, TheViewersFirstPagesEqualTheMachinesOwn) {
    const machines::MachineEntry& m = GetParam();
    std::string file = capture(m);
    ASSERT_FALSE(file.empty());
    const std::string page(22, ' ');
    // With conventional memory alone there is no memory type to choose.
    const bool choice = run_session({.machine = m.build, .command_line = START, .keys = "mo"}).screen.all_text().find(
                            "Select memory type") != std::string::npos;
    const std::string c = choice ? "c" : "";
    const struct View {
        const char* name;
        std::string keys;
        const char* first_row;
        bool always;
    } views[] = {
        {"file tables", std::string("ro\x00\x3d", 4), " ORVANTIS - ", true},
        {"conventional", "mo" + c + "0\r0\r\ry" + page, " Keys : ", true},
        {"adapter ROM", "mo" + c + "C000\r0\r\ry" + page, " Keys : ", true},
        {"extended", "mox10y" + page, " Keys : ", false},
        {"expanded", "moe0\r0\ry" + page, " Keys : ", false},
        // RAM details, the bar on the fifth line (the vector table), Enter.
        {"line selection", "ro\r" + std::string("\x00\x50\x00\x50\x00\x50\x00\x50", 8) + "\ry" + page,
         " Keys : ", true},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        SessionResult direct = run_session({.machine = m.build, .command_line = START, .keys = v.keys});
        SessionResult replay = run_session({.machine = snapshot_machine(file), .command_line = START, .keys = v.keys});
        ASSERT_TRUE(direct.input_ran_out);
        std::string shown = direct.screen.all_text();
        if (shown.rfind(v.first_row, 0) != 0) {
            EXPECT_FALSE(v.always) << shown;
            continue;
        }
        EXPECT_EQ(replay.screen.all_text(), shown);
    }
}

INSTANTIATE_TEST_SUITE_P(DemoMachines, RoundTrip, ::testing::ValuesIn(machines::all_machines()),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace

namespace {

// Memory the capture did not read: the dump's line says so, while the
// machine itself shows its bytes there.
TEST(SnapshotViewer, MemoryTheSnapshotDoesNotHoldIsNotInTheSnapshot) {
    const machines::MachineEntry& m = *machines::find_machine("at386");
    std::string file;
    snapshot::Snapshot s;
    ASSERT_NO_FATAL_FAILURE(capture_and_read(m, file, s));
    ASSERT_FALSE(s.known[0x90000]);
    ASSERT_TRUE(s.known[0x00000]);
    // Memory Contents alone on the screen, conventional memory, 9000:0000
    // for 2 paragraphs with hexadecimal values; then 0000:0000 the same.
    const std::string keys = "moC" "9000\r\r0002\ry";
    SessionResult replay = run_session({.machine = snapshot_machine(file), .keys = keys});
    SessionResult direct = run_session({.machine = m.build, .keys = keys});
    std::string shown = replay.screen.all_text();
    EXPECT_NE(shown.find("9000:0000  not in the snapshot"), std::string::npos) << shown;
    EXPECT_EQ(direct.screen.all_text().find("not in the snapshot"), std::string::npos);
    EXPECT_NE(direct.screen.all_text().find("9000:0000  "), std::string::npos) << direct.screen.all_text();
}

}  // namespace

namespace {

// The capture keeps one moment's picture of the program's blocks and marks
// those that were the capture's: the file holds each of those MCBs as the
// picture has it, and the replay shows the capture's blocks free, joined
// with the free memory after them, so that the capturing program holds
// only its own block and its environment (and what the replayed program
// takes itself).
TEST(SnapshotViewer, TheCapturesOwnBlocksAreShownFree) {
    const machines::MachineEntry& m = *machines::find_machine("at386");
    std::string file;
    snapshot::Snapshot s;
    ASSERT_NO_FATAL_FAILURE(capture_and_read(m, file, s));
    const uint16_t psp = s.info.current_psp;
    int own = 0, capture_blocks = 0;
    for (const OwnBlock& b : s.own_blocks) {
        SCOPED_TRACE(b.mcb);
        EXPECT_EQ(std::memcmp(&s.memory[(uint32_t)b.mcb * 16u], b.header, 16), 0);
        McbHeader h;
        std::memcpy(&h, b.header, sizeof h);
        if (h.owner != psp) {
            EXPECT_EQ(h.owner, OWNER_FREE);
            EXPECT_EQ(b.flags, 0);
            continue;
        }
        ++own;
        if (b.mcb + 1 == psp) {
            EXPECT_EQ(b.flags, 0);
        }
        if (b.flags & OWN_BLOCK_CAPTURE) ++capture_blocks;
    }
    // The program block, its environment, the recorder's block and the
    // picture (the simulated PC reads no code into blocks; the report store
    // was given back, the reports streamed).
    EXPECT_EQ(own, 4);
    EXPECT_EQ(capture_blocks, 2);
    EXPECT_EQ(snapshot::capture_blocks(s).count, 2);

    SessionResult replay = run_session({.machine = snapshot_machine(file), .command_line = "/RR"});
    ASSERT_EQ(replay.exit_code, 0);
    const std::string shown = replay.standard_output;
    // Two blocks of its own as captured and the report store the replayed
    // program took, then the free rest.
    std::vector<std::string> own_lines;
    size_t at = 0;
    const std::string own_head = "PSP  " + support::hex4(psp) + " = QUARN";
    while ((at = shown.find(own_head, at)) != std::string::npos) {
        own_lines.push_back(shown.substr(at, shown.find("\r\n", at) - at));
        ++at;
    }
    EXPECT_EQ(own_lines.size(), 3u) << shown;

    // A damaged file that marks every block as the capture's frees neither
    // the program's own block nor its environment.
    snapshot::Snapshot damaged = s;
    for (OwnBlock& b : damaged.own_blocks) b.flags |= OWN_BLOCK_CAPTURE;
    snapshot::start_machine(damaged);
    const auto owner = [](uint32_t seg) {
        return (uint16_t)(sim::read_physical((seg - 1) * 16u + 1) | sim::read_physical((seg - 1) * 16u + 2) << 8);
    };
    EXPECT_EQ(owner(psp), psp);
    const uint32_t env = (uint16_t)(sim::read_physical(psp * 16u + 0x2C) | sim::read_physical(psp * 16u + 0x2D) << 8);
    EXPECT_EQ(owner(env), psp);
}

}  // namespace
