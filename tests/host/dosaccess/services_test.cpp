/*
 * Checks the thin wrappers around DOS, BIOS, multiplex and EMS calls by their answers and, where a
 * call must not be made, by counting interrupts. Each case builds its own machine or changes the
 * simulator's state directly. Services that depend on the DOS version also need snapshot.dos_major
 * set, as building a machine does not fill the snapshot here.
 */
#include <gtest/gtest.h>

#include "sim/builder.h"
#include "sim/sim.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"

namespace {

struct Counter {
    int calls = 0;
};

// A resident on INT 2Fh that only counts the calls it sees.
Counter* hook_multiplex() {
    // Static, because the installed handler goes on using the counter after this function returns.
    // There is one counter for all callers, so it is cleared at each hooking.
    static Counter counter;
    counter.calls = 0;
    FarPtr previous = sim::get_vector(0x2F);
    FarPtr at = far_ptr(0x9000, 0x0010);
    sim::set_handler(at, [previous](Registers& r) {
        ++counter.calls;
        // Passes the call on to the old handler, so the answers stay those of the machine without
        // the hook.
        sim::run_at(previous, r);
    });
    sim::set_vector(0x2F, at);
    return &counter;
}

TEST(Services, DosVersionPrefersTheTrueVersion) {
    sim::MachineOptions o;
    o.dos_major = 6;
    o.dos_minor = 22;
    sim::build_basic_machine(o);
    // Set after the build, so the plain version call answers 5.0 while the true version remains
    // 6.22. The wrapper must return the latter.
    sim::dos().major = 5;  // as under SETVER
    sim::dos().minor = 0;
    DosVersion v = dos_version();
    EXPECT_EQ(v.major, 6);
    EXPECT_EQ(v.minor, 22);
}

TEST(Services, DosVersionFallsBackToThePlainCallUnderDos4) {
    sim::MachineOptions o;
    o.dos_major = 4;
    o.dos_minor = 1;
    sim::build_basic_machine(o);
    DosVersion v = dos_version();
    EXPECT_EQ(v.major, 4);
    EXPECT_EQ(v.minor, 1);
}

TEST(Services, ShareAndHmaAreNotAskedOnOldDos) {
    struct Case {
        uint8_t major;
        // SHARE is asked about from DOS 3 on and the HMA from DOS 5 on. Below that the answer must
        // be false without any INT 2Fh call.
        bool share_call, hma_call;
    } cases[] = {{2, false, false}, {3, true, false}, {4, true, false}, {5, true, true}};
    for (const Case& c : cases) {
        sim::MachineOptions o;
        o.dos_major = c.major;
        o.dos_minor = c.major == 3 ? 30 : 0;
        if (c.major == 2) o.dos_minor = 11;
        sim::build_basic_machine(o);
        snapshot = DosSnapshot();
        snapshot.dos_major = c.major;
        Counter* counter = hook_multiplex();
        EXPECT_FALSE(share_installed());
        EXPECT_EQ(counter->calls, c.share_call ? 1 : 0) << int(c.major);
        // Cleared so that the HMA count does not include the SHARE call.
        counter->calls = 0;
        EXPECT_FALSE(hma_free());
        EXPECT_EQ(counter->calls, c.hma_call ? 1 : 0) << int(c.major);
    }
}

TEST(Services, ShareAndHmaAnswers) {
    sim::MachineOptions o;
    o.share = true;
    o.dos_high = true;
    o.hma_free = 0x1000;
    sim::build_basic_machine(o);
    snapshot = DosSnapshot();
    snapshot.dos_major = 5;
    EXPECT_TRUE(share_installed());
    EXPECT_TRUE(hma_free());
}

TEST(Services, PrinterNotReadyOnlyForIoErrorOrPaperOut) {
    struct Case {
        // Only bits 3 (I/O error) and 5 (out of paper) make the printer not ready. 90h has bits 7
        // and 4 set and so passes.
        uint8_t status;
        bool not_ready;
    } cases[] = {
        {0x90, false},  // not busy, selected
        {0x08, true},   // I/O error
        {0x20, true},   // out of paper
        {0x01, false},  // time-out alone
        {0x00, false},  // switched off, busy, nothing else
        {0x10, false},  // selected only
    };
    sim::build_basic_machine();
    for (const Case& c : cases) {
        sim::set_printer_status(c.status);
        EXPECT_EQ(printer_not_ready(), c.not_ready) << int(c.status);
    }
}

TEST(Services, EmsFrameIsFFFFWhenTheCallFails) {
    sim::MachineOptions o;
    o.ems = true;
    o.ems_frame = 0xD000;
    sim::build_basic_machine(o);
    EXPECT_EQ(ems_status(), 0);
    EXPECT_EQ(ems_page_frame(), 0xD000);
    sim::build_basic_machine();  // no EMS: INT 67h goes nowhere
    sim::set_vector(0x67, far_ptr(0x9000, 0x20));
    // The handler sets only AH, to an error status, and leaves the other registers alone. The
    // wrapper must go by that status and return FFFFh, not whatever BX holds.
    sim::set_handler(far_ptr(0x9000, 0x20), [](Registers& r) { set_hi(r.ax, 0x80); });
    EXPECT_EQ(ems_page_frame(), 0xFFFF);
}

// After hide_cursor, show_cursor brings back the shape the BIOS set with
// the mode, one that lies inside the mode's character cell.
TEST(Services, ShowCursorGivesTheShapeOfTheMode) {
    using sim::Adapter;
    struct Case {
        Adapter adapter;
        uint8_t mode, start, end;
    } cases[] = {
        {Adapter::cga, 3, 6, 7},       {Adapter::vga, 3, 6, 7},        {Adapter::ega_color, 3, 6, 7},
        {Adapter::mda, 7, 11, 12},     {Adapter::hercules, 7, 11, 12}, {Adapter::ega_mono, 7, 11, 12},
    };
    for (const Case& c : cases) {
        sim::MachineOptions o;
        o.adapter = c.adapter;
        sim::build_basic_machine(o);
        sim::Screen before = sim::screen();
        // Stops here if the machine came up in another mode, since the expected shape belongs to
        // the mode in the table.
        ASSERT_EQ(before.mode, c.mode) << sim::adapter_name(c.adapter);
        hide_cursor();
        EXPECT_TRUE(sim::screen().cursor_hidden);
        show_cursor();
        sim::Screen s = sim::screen();
        EXPECT_FALSE(s.cursor_hidden) << sim::adapter_name(c.adapter);
        EXPECT_EQ(s.cursor_start, c.start) << sim::adapter_name(c.adapter);
        EXPECT_EQ(s.cursor_end, c.end) << sim::adapter_name(c.adapter);
        // Compared with the shape read before hiding as well as with the table, so a wrong table
        // row and a wrong restore can be told apart.
        EXPECT_EQ(s.cursor_start, before.cursor_start) << sim::adapter_name(c.adapter);
        EXPECT_EQ(s.cursor_end, before.cursor_end) << sim::adapter_name(c.adapter);
    }
}

TEST(Services, ConventionalMemorySwitchCharAndDriveCount) {
    sim::MachineOptions o;
    // 639 rather than the usual 640, '-' rather than '/' and 26 drives show that the values are
    // read from the machine and not assumed.
    o.conventional_kb = 639;
    o.switch_char = '-';
    o.lastdrive = 26;
    sim::build_basic_machine(o);
    EXPECT_EQ(conventional_kb(), 639);
    EXPECT_EQ(get_switch_char(), '-');
    EXPECT_EQ(logical_drive_count(), 26);
    EXPECT_EQ(get_list_of_lists().off, 0x26);
}

}  // namespace
