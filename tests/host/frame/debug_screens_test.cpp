// The debug mode's views of the snapshot: the step screen while it is taken
// and the version lines of every cycle.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dosaccess/snapshot_fixture.h"
#include "frame/debug_screens.h"

namespace {

using namespace snapshot_test;

// The handler set on QEMM's entry runs in the middle of read_dos_data, so it can copy the screen
// while that step still reads "not ok". The finished screen is compared afterwards, when the same
// row reads TRUE.
TEST(Snapshot, DebugScreenOfTheSteps) {
    sim::MachineOptions o;
    o.windows = true;
    const sim::Machine& m = start(6, 22, o);
    run_config.debug_mode = true;
    // QEMM's entry point sees the screen while its step runs.
    uint16_t seg = sim::allocate_block(0x0008, 4);
    FarPtr entry = far_ptr(seg, 0x20);
    sim::install_qemm(far_ptr(seg, 0), entry, 0xD2, 0xD000);
    std::string during;
    uint8_t during_attr = 0;
    // The lambda fills locals of this test by reference, so read_dos_data has to run before they
    // go out of scope. It answers with carry clear and the same segment, 0xD000, that install_qemm
    // was given.
    sim::set_handler(entry, [&](Registers& r) {
        sim::Screen s = sim::screen();
        during = s.text(16, 1, 35);
        during_attr = s.attr(30, 16);
        r.flags &= (uint16_t)~FLAG_CARRY;
        r.bx = 0xD000;
    });
    // The value counts 16-byte paragraphs, hence the factor 16 in the expected line: 0x1000 would
    // be shown as 65536 bytes.
    uint16_t largest = largest_free(m.first_mcb);
    // The key must be queued before the call, because the debug screen ends by waiting for one.
    sim::push_chars("k");
    read_dos_data();

    EXPECT_EQ(during, step("QEMMInstalled", "not ok"));
    EXPECT_EQ(during_attr, 0x0F);
    sim::Screen s = sim::screen();
    std::vector<std::string> expected = {
        "",
        "",
        "READING ROM-DOS DATA",
        "",
        step("DosInfoTable", "ok"),
        step("WindowsInstalled", "TRUE"),
        step("First MCB", "ok"),
        step("FilesStart (SFT)", "ok"),
        step("FilesStart2 (FCB)", "ok"),
        step("RomDate", "ok"),
        step("MachineId", "ok"),
        step("Current PSP", "ok"),
        step("GetNulDevice", "ok"),
        step("GetMaxBlockSize", "ok"),
        step("GetDriveFirst", "ok"),
        step("QEMMInstalled", "TRUE"),
        "",
        "Free heap memory left " + std::to_string(largest * 16u) + " bytes",
        "",
        "Press any key",
        "",
    };
    // Entry i belongs to screen row i + 1, so the QEMM step at index 15 is row 16, the row the
    // handler read.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(trimmed(s.row_text((int)i + 1)), expected[i]) << "row " << i + 1;
    // attr takes the column first, while text takes the row first. Column 30 is where a step's
    // result begins: light red (0x0C) for the ok of row 5, plain grey (0x07) for the TRUE of row
    // 6.
    EXPECT_EQ(s.attr(1, 3), 0x0E);
    EXPECT_EQ(s.attr(1, 5), 0x07);
    EXPECT_EQ(s.attr(30, 5), 0x0C);
    EXPECT_EQ(s.attr(30, 6), 0x07);
    // The key that ended the wait is still there for the title screen.
    EXPECT_EQ(sim::keys_waiting(), 1u);
}

// Windows is present here as in the test above; show_all alone turns the result in row 6 to FALSE.
TEST(Snapshot, WindowsShowsFalseWithShowAll) {
    sim::MachineOptions o;
    o.windows = true;
    start(6, 22, o);
    run_config.debug_mode = true;
    run_config.show_all = true;
    sim::push_chars("k");
    read_dos_data();
    EXPECT_EQ(trimmed(sim::screen().row_text(6)), step("WindowsInstalled", "FALSE"));
}

TEST(Snapshot, DebugWaitEndsWithRedirectedInput) {
    sim::MachineOptions o;
    o.key_mode = sim::KeyMode::redirected;
    start(5, 0, o);
    sim::redirect_keys("");
    console_init();
    run_config.debug_mode = true;
    // With no key to come, the wait ends the program instead of returning, and sim::run hands back
    // its exit code.
    int code = sim::run(std::function<void()>(read_dos_data));
    EXPECT_EQ(code, 4);
}

// Lists the lines in screen order. The two FCB lines go before the buffers line, which is
// therefore the 11th without them and the 13th with them.
std::vector<std::string> version_lines(const sim::Machine& m, const std::string& version,
                                       bool fcbs, const std::string& buffers) {
    std::vector<std::string> lines = {
        "Dos version = " + version,
        "pc type     = PC-AT",
        "1:st mcb    = " + hex4(m.first_mcb),
        "Dos infotab = " + address(m.list_of_lists),
        "1:st driver = " + address(m.nul),
        "drive table = " + address(m.first_dpb),
        "max blksize = 512",
        "current PSP = " + hex4(m.quarn_psp),
        "SFT handle  = " + address(m.first_sft),
        "no handles  = 30",
    };
    if (fcbs) {
        lines.push_back("SFT fcb     = " + address(m.fcb_table));
        lines.push_back("no fcbs     = 4");
    }
    lines.push_back("no buffers  = " + buffers);
    return lines;
}

TEST(Snapshot, DosVersionLinesInDebugMode) {
    struct Case {
        uint8_t major, minor;
        const char* version;
        bool fcbs;
    } cases[] = {{2, 11, "2.11", false}, {3, 30, "3.30", true}, {5, 0, "5.0", true}};
    for (const Case& c : cases) {
        const sim::Machine& m = start(c.major, c.minor);
        take_snapshot();
        whole_screen();
        clear_screen();
        show_dos_version();
        // This relies on debug_mode being off after start, although the round before left it on.
        EXPECT_EQ(trimmed(sim::screen().row_text(3)), "") << "not in debug mode";

        run_config.debug_mode = true;
        show_dos_version();
        sim::Screen s = sim::screen();
        std::vector<std::string> expected = version_lines(m, c.version, c.fcbs, "15");
        EXPECT_EQ(trimmed(s.row_text(2)), "");
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(trimmed(s.row_text((int)i + 3)), expected[i]) << c.version;
            EXPECT_EQ(s.attr(1, (int)i + 3), 0x0E) << c.version;
        }
        // The row after the last line must be blank: row 14 for the 11 lines of 2.11, row 16 for
        // the 13 of the others.
        EXPECT_EQ(trimmed(s.row_text((int)expected.size() + 3)), "") << c.version;
    }
}

}  // namespace
