#include <gtest/gtest.h>

#include "sim/builder.h"
#include "sim/sim.h"
#include "dosaccess/inquiry/info_services.h"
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


// DOS 2 leaves INT 2Ah-2Fh at 0000:0000, many machines INT 67h: the call
// would run the vector table as code. No call goes where no handler can
// be; the record comes back as it went, so every check reads "not
// installed". A handler from 0050:0000 on is called.
TEST(Services, NoInterruptIsCalledWhereNoHandlerCanBe) {
    struct Case {
        FarPtr vector;
        bool called;
    } cases[] = {
        {far_ptr(0x0000, 0x0000), false}, {far_ptr(0x0000, 0x0100), false},
        {far_ptr(0x0040, 0x00FF), false}, {far_ptr(0x0010, 0x03FF), false},
        {far_ptr(0x0050, 0x0000), true},  {far_ptr(0x0000, 0x0500), true},
        {far_ptr(0x9000, 0x0010), true},
    };
    for (const Case& c : cases) {
        sim::build_basic_machine();
        snapshot = DosSnapshot();
        snapshot.dos_major = 5;
        int calls = 0;
        for (uint8_t n : {uint8_t(0x2F), uint8_t(0x67), uint8_t(0x2D)}) {
            sim::set_vector(n, c.vector);
            if (c.called)
                sim::set_handler(c.vector, [&calls](Registers& r) {
                    ++calls;
                    r.ax = 0x1234;
                });
        }
        const std::string at = std::to_string(c.vector.seg) + ":" + std::to_string(c.vector.off);
        Registers r = multiplex_call(0x4300, 1, 2, 3);
        EXPECT_EQ(r.ax, c.called ? 0x1234 : 0x4300) << at;
        EXPECT_EQ(r.bx, 1) << at;
        EXPECT_EQ(r.dx, 3) << at;
        EXPECT_EQ(ems_status(), c.called ? 0x12 : 0x40) << at;
        Registers answer;
        EXPECT_FALSE(alternate_multiplex_check(0x10, answer)) << at;
        EXPECT_EQ(calls, c.called ? 3 : 0) << at;
    }
}

// The simulated DOS 2 is like the real one: no multiplex handler, INT
// 2Ah-2Fh at 0000:0000 but INT 2Eh, which the command interpreter sets;
// DOS 3 sets them all.
TEST(Services, Dos2LeavesTheVectorsFrom2AhTo2FhEmpty) {
    for (uint8_t major : {2, 3}) {
        sim::MachineOptions o;
        o.dos_major = major;
        o.dos_minor = major == 2 ? 11 : 30;
        sim::Machine m = sim::build_basic_machine(o);
        for (uint8_t n = 0x2A; n <= 0x2F; ++n) {
            bool empty = major == 2 && n != 0x2E;
            EXPECT_EQ(is_null(sim::get_vector(n)), empty) << int(major) << " " << int(n);
            EXPECT_EQ(handler_installed(n), !empty) << int(major) << " " << int(n);
        }
        if (major == 2) {
            EXPECT_EQ(sim::get_vector(0x2E).seg, m.command_psp);
        }
        EXPECT_TRUE(handler_installed(0x21));
    }
}

}  // namespace

namespace {

// AX=6601h came with DOS 3.30; an older DOS answers it as an unknown call
// (AL=0, carry as it was), which must not read as code page 0 or as the
// page a faked version's DOS still knows.
TEST(Services, CodePagesAreAskedOnlyFromDos330) {
    struct Case {
        uint8_t major, minor;
        bool asked;
    } cases[] = {{2, 11, false}, {3, 0, false}, {3, 20, false}, {3, 30, true}, {6, 22, true}};
    for (const Case& c : cases) {
        sim::MachineOptions o;
        o.dos_major = c.major;
        o.dos_minor = c.minor;
        sim::build_basic_machine(o);
        snapshot = DosSnapshot();
        snapshot.dos_major = c.major;
        snapshot.dos_minor = c.minor;
        uint16_t active = 1, system = 1;
        EXPECT_EQ(code_pages(active, system), c.asked) << int(c.major) << "." << int(c.minor);
        if (c.asked) {
            EXPECT_EQ(active, sim::dos().code_page);
            EXPECT_EQ(system, sim::dos().system_code_page);
        }
    }
}

}  // namespace

namespace {

// A driver's entry point in the vector table (0000:0000 from a driver that
// gave none) is not called either, and nothing is read from the registers
// as an answer.
TEST(Services, NoEntryPointIsCalledWhereNoHandlerCanBe) {
    sim::build_basic_machine();
    int calls = 0;
    const FarPtr entry = far_ptr(0x9000, 0x0040);
    sim::set_handler(entry, [&calls](Registers& r) {
        ++calls;
        r.ax = 0x0100;
        r.bx = 0xD000;
        r.dx = 0x0200;
    });
    Registers check = {};
    check.bx = 0x1234;
    for (FarPtr at : {far_ptr(0, 0), far_ptr(0x0040, 0x0010), entry}) {
        const bool called = linear(at) == linear(entry);
        uint16_t largest = 1, total = 1;
        xms_free_kb(at, largest, total);
        EXPECT_EQ(largest, called ? 0x0100 : 0);
        EXPECT_EQ(total, called ? 0x0200 : 0);
        EXPECT_EQ(qemm_first_umb(at, check), called ? 0xD000 : 0);
    }
    EXPECT_EQ(calls, 2);
}

}  // namespace
