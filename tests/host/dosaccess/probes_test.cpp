/*
 * Runs the display, CMOS and Windows probes against a simulated PC and compares their answers with
 * tables of expected values. A test fills in MachineOptions, and start() builds the machine from
 * them and resets the globals snapshot and run_config. Anything a test changes by hand, such as
 * BIOS data or show_all, therefore has to come after start().
 */
#include <gtest/gtest.h>

#include <string>

#include "sim/builder.h"
#include "sim/sim.h"
#include "dosaccess/probes.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"

namespace {

// The version and machine id go into the snapshot from the same options that built the machine, so
// the two agree. Resetting run_config keeps show_all from leaking into the next case.
void start(sim::MachineOptions o) {
    sim::build_basic_machine(o);
    run_config = RunConfig();
    snapshot = DosSnapshot();
    snapshot.dos_major = o.dos_major;
    snapshot.dos_minor = o.dos_minor;
    snapshot.MachineId = o.machine_id;
}

// INT 10h with AX=1112h loads the ROM's 8 x 8 font, and the BIOS recomputes the row count: 350
// scan lines / 8 gives 43 rows, 400 / 8 gives 50.
void load_8x8_font() {
    Registers r = {};
    r.ax = 0x1112;
    call_interrupt(0x10, r);
}

TEST(Probes, DisplayOfEachAdapter) {
    using sim::Adapter;
    struct Case {
        Adapter adapter;
        DisplayAdapter kind;
        DisplayAdapter identified;   // a Hercules card told from an MDA by its retrace bit
        uint16_t rows, rows_8x8;   // display_rows in the start mode, and with the 8 x 8 font
        bool ega_bios, vga;
    } cases[] = {
        {Adapter::mda, ADAPTER_MDA, ADAPTER_MDA, 25, 25, false, false},
        {Adapter::hercules, ADAPTER_MDA, ADAPTER_HERCULES, 25, 25, false, false},
        {Adapter::cga, ADAPTER_CGA, ADAPTER_CGA, 25, 25, false, false},
        {Adapter::ega_color, ADAPTER_EGA, ADAPTER_EGA, 25, 43, true, false},
        {Adapter::ega_mono, ADAPTER_EGA_MONO, ADAPTER_EGA_MONO, 25, 25, true, false},
        {Adapter::ega_64k, ADAPTER_EGA_64K, ADAPTER_EGA_64K, 25, 25, true, false},
        {Adapter::vga, ADAPTER_VGA, ADAPTER_VGA, 25, 50, true, true},
        {Adapter::mcga, ADAPTER_MCGA, ADAPTER_MCGA, 25, 25, false, false},
    };
    for (const Case& c : cases) {
        sim::MachineOptions o;
        o.adapter = c.adapter;
        start(o);
        std::string what = sim::adapter_name(c.adapter);
        EXPECT_EQ(display_adapter(), c.kind) << what;
        EXPECT_EQ(identified_adapter(), c.identified) << what;
        EXPECT_EQ(display_rows(), c.rows) << what;
        EXPECT_EQ(ega_bios_present(), c.ega_bios) << what;
        EXPECT_EQ(vga_present(), c.vga) << what;
        // The bit mask register is left as it was found.
        EXPECT_EQ(sim::graphics_register(8), 0xFF) << what;
        // The last byte sent to port 3CFh must be FFh too, so a probe that wrote another value
        // there has to have put it back.
        if (c.ega_bios) {
            EXPECT_EQ(sim::last_port_write(0x3CF), 0xFF) << what;
        }
        load_8x8_font();
        EXPECT_EQ(display_rows(), c.rows_8x8) << what;
    }
}

TEST(Probes, EgaBiosMustAgreeWithTheBiosDataArea) {
    sim::MachineOptions o;
    o.adapter = sim::Adapter::vga;
    start(o);
    uint8_t info = sim::read_linear(0x487);
    // Both flips start from the saved byte, so this one is undone by the next write and each
    // mismatch is tested alone.
    sim::write_linear(0x487, (uint8_t)(info ^ 0x02));  // monochrome bit flipped
    EXPECT_FALSE(ega_bios_present());
    EXPECT_FALSE(vga_present());
    sim::write_linear(0x487, (uint8_t)(info ^ 0x20));  // memory bits differ
    EXPECT_FALSE(ega_bios_present());
    sim::write_linear(0x487, info);
    EXPECT_TRUE(ega_bios_present());
}

TEST(Probes, CmosExtendedMemoryOnlyOnAnAt) {
    sim::MachineOptions o;
    o.extended_kb = 15360;
    start(o);
    EXPECT_EQ(cmos_extended_kb(), 15360);
    EXPECT_TRUE(sim::interrupts_enabled());

    // extended_kb is still 15360, so the 0 comes from the machine id. The -1 means that no CMOS
    // index was written to port 70h.
    o.machine_id = 0xFE;
    start(o);
    EXPECT_EQ(cmos_extended_kb(), 0);
    EXPECT_EQ(sim::last_port_write(0x70), -1);
}

TEST(Probes, WindowsRunning) {
    struct Case {
        uint8_t major, minor;
        int windows;        // 0 none, 1 enhanced mode (1600h), 2 standard mode (4680h)
        bool show_all;
        bool running;
    } cases[] = {
        {3, 30, 0, false, false}, {3, 30, 1, false, true}, {6, 22, 2, false, true},
        {6, 22, 1, true, false},  {2, 11, 1, false, false},
    };
    for (const Case& c : cases) {
        sim::MachineOptions o;
        o.dos_major = c.major;
        o.dos_minor = c.minor;
        start(o);
        if (c.windows) {
            uint16_t seg = sim::allocate_block(0x0008, 2);
            sim::install_windows(far_ptr(seg, 0), c.windows == 1);
        }
        // Has to follow start(), which resets run_config. With show_all set, the answer is false
        // even though Windows is installed.
        run_config.show_all = c.show_all;
        EXPECT_EQ(windows_running(), c.running)
            << (int)c.major << " windows " << c.windows << " show_all " << c.show_all;
    }
}

}  // namespace
