// The walk along the device chain: what it records, the chain-start check,
// the EMS flag, block device names, the order by address, and the chains
// that do not end (loops, more headers than the table holds).
#include <cstdio>

#include "devices_fixture.h"
#include "sim/machines/machines.h"

namespace devices_test {
namespace {

class DriverWalk : public DevicesTest {};

const std::string FAULTY_START = "ERROR => Faulty start address device driver chain";

// The basic machine's own chain under DOS 5, in chain order, with the
// short port forms of the stand-alone list.
TEST_F(DriverWalk, StandAloneSectionListsTheWholeChainInChainOrder) {
    start(5);
    sel.drivers_alone = true;
    walk_driver_chain();
    list_all_drivers();
    EXPECT_EQ(joined(report()),
              joined(with_head({
                  "NUL        0116:0048   8004  1401   1407   NUL ",
                  "CON        0070:0040   8013  0052   0058   STDIN STDOUT INT29 ",
                  "AUX        0070:0060   8000  0072   0078   ",
                  "PRN        0070:0080   A0C0  0092   0098   LOGDEV OUTBSY/NON ",
                  "CLOCK$     0070:00A0   8008  00B2   00B8   CLOCK ",
                  "BLOCK  3   0070:00C0   0842  00D2   00D8   HUGE LOGDEV REMOVABLE ",
                  "COM1       0070:00E0   8000  00F2   00F8   9600,8,1,none/1 sec",
                  "LPT1       0070:0100   A0C0  0112   0118   LOGDEV OUTBSY/NON /20 sec",
                  "LPT2       0070:0120   A0C0  0132   0138   LOGDEV OUTBSY/NON ",
                  "LPT3       0070:0140   A0C0  0152   0158   LOGDEV OUTBSY/NON ",
                  "COM2       0070:0160   8000  0172   0178   9600,8,1,none/1 sec",
                  "COM3       0070:0180   8000  0192   0198   ",
                  "COM4       0070:01A0   8000  01B2   01B8   ",
              })));
    EXPECT_FALSE(ems_present);
}

TEST_F(DriverWalk, ChainOfOneHeaderGivesOneEntry) {
    start();
    sel.drivers_alone = true;
    chain({{far_ptr(0x4000, 0x0010), 0x8004, "NUL"}});
    walk_driver_chain();
    list_all_drivers();
    EXPECT_EQ(joined(report()), joined(with_head({"NUL        4000:0010   8004  0012   0018   NUL "})));
}

TEST_F(DriverWalk, PrescanRecordsNothingAndReportsNothingForAGoodChain) {
    start(5);
    sel.sel_device_drivers = true;
    sel.drivers_alone = true;
    prescan();
    EXPECT_EQ(screen_ix, 0);
    EXPECT_TRUE(sel.sel_device_drivers);
    list_all_drivers();
    EXPECT_EQ(joined(report()), joined(section_head()));
}

// A chain that does not start at NUL is reported, device drivers are
// turned off, and the walk goes on from that header; the full walk records
// it. The pre-scan reports it too.
TEST_F(DriverWalk, FaultyChainStartIsReportedAndTurnsDriversOff) {
    for (bool pre : {false, true}) {
        CaseEnd end(*this);
        SCOPED_TRACE(pre ? "pre-scan" : "full walk");
        start();
        sel.sel_device_drivers = true;
        sel.drivers_alone = true;
        chain({{far_ptr(0x4000, 0), 0x8013, "CON"}, {far_ptr(0x4000, 0x20), 0x8000, "EMMXXXX0"}});
        if (pre)
            prescan();
        else
            walk_driver_chain();
        EXPECT_FALSE(sel.sel_device_drivers);
        EXPECT_TRUE(ems_present) << "the walk goes on after the faulty start";
        list_all_drivers();
        // Only the full walk writes the line: a report has it once.
        std::vector<std::string> lines;
        if (!pre) lines.push_back(FAULTY_START);
        std::vector<std::string> rows = with_head({
            "CON        4000:0000   8013  0012   0018   STDIN STDOUT INT29 ",
            "EMMXXXX0   4000:0020   8000  0012   0018   ",
        });
        if (pre) rows = section_head();
        lines.insert(lines.end(), rows.begin(), rows.end());
        EXPECT_EQ(joined(report()), joined(lines));
    }
}

TEST_F(DriverWalk, ExpandedMemoryManagerNamesSetTheEmsFlagInEitherWalk) {
    struct Case {
        const char* name;
        bool ems;
    } cases[] = {
        {"EMMXXXX0", true}, {"EMMQXXX0", true}, {"QEMM386$", true},
        {"XMSXXXX0", false}, {"$MMXXXX0", false}, {"XEMM", false},
    };
    for (const Case& c : cases) {
        for (bool pre : {true, false}) {
            CaseEnd end(*this);
            SCOPED_TRACE(std::string(c.name) + (pre ? " pre-scan" : " full walk"));
            start();
            chain({{far_ptr(0x4000, 0), 0x8004, "NUL"},
                   {far_ptr(0x4000, 0x20), 0x8013, "CON"},
                   {far_ptr(0x6000, 0), 0xC000, c.name}});
            if (pre)
                prescan();
            else
                walk_driver_chain();
            EXPECT_EQ(ems_present, c.ems);
            EXPECT_EQ(screen_ix, 0);
        }
    }
}

TEST_F(DriverWalk, BlockDevicesAreNamedByTheLastHexDigitOfTheirUnits) {
    struct Case {
        int units;
        const char* name;
    } cases[] = {{3, "BLOCK  3"}, {2, "BLOCK  2"}, {16, "BLOCK  0"}, {18, "BLOCK  2"}, {0, "BLOCK  0"}};
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(c.units);
        start();
        sel.drivers_alone = true;
        chain({{far_ptr(0x4000, 0), 0x8004, "NUL"}, {far_ptr(0x4000, 0x20), 0x0800, "", c.units}});
        walk_driver_chain();
        list_all_drivers();
        EXPECT_EQ(report().back(), std::string(c.name) + "   4000:0020   0800  0012   0018   REMOVABLE ");
    }
}

// Listed under the memory areas, the drivers stand in the order of their
// linear addresses: 5000:0000 (50000h) comes after 4800:0000 (48000h), and
// 4FFF:0030 (50020h) after both, whatever the chain order.
TEST_F(DriverWalk, PerAreaListingSortsByLinearAddress) {
    start();
    sel.sel_device_drivers = true;
    chain({{far_ptr(0x4000, 0), 0x8004, "NUL"},
           {far_ptr(0x4FFF, 0x0030), 0x8000, "THIRD"},
           {far_ptr(0x5000, 0), 0x8000, "SECOND"},
           {far_ptr(0x4800, 0), 0x8000, "FIRST"}});
    walk_driver_chain();
    list_drivers_in_area(0x4000, 0x2000);
    EXPECT_EQ(joined(report()), joined({
                                    blanks(15) + "Dev.driver NUL      4000:0000 ",
                                    blanks(26) + "FIRST    4800:0000 ",
                                    "5000" + blanks(10) + " DEVICE=" + blanks(13) + "SECOND   ",
                                    "4FFF" + blanks(10) + " DEVICE=" + blanks(13) + "THIRD    ",
                                }));
}

// A chain bent back onto itself ends at the first header read twice; the
// full walk says so, the pre-scan only stops.
TEST_F(DriverWalk, ChainThatLoopsEndsAtTheHeaderReadTwice) {
    start();
    sel.drivers_alone = true;
    chain({{far_ptr(0x4000, 0), 0x8004, "NUL"},
           {far_ptr(0x4100, 0), 0x8000, "ONE"},
           {far_ptr(0x4200, 0), 0x8000, "TWO"}});
    // TWO links back to ONE, by another segment:offset of the same place.
    sim::put_far(far_ptr(0x4200, 0), far_ptr(0x40F0, 0x0100));
    prescan();
    EXPECT_EQ(screen_ix, 0);
    walk_driver_chain();
    list_all_drivers();
    EXPECT_EQ(joined(report()), joined({
                                    "ERROR => Device driver chain loops back to 40F0:0100",
                                    "",
                                    "DEVICE DRIVERS",
                                    "DEV.NAME  ADDRESS      ATTR  STRAT  IRT",
                                    "OR UNITS  DEV.HEADER   DATA  PTR    PTR    REMARKS (n/u=not in use)",
                                    "--------  -----------  ----  -----  -----  -----------------------------------",
                                    "NUL        4000:0000   8004  0012   0018   NUL ",
                                    "ONE        4100:0000   8000  0012   0018   ",
                                    "TWO        4200:0000   8000  0012   0018   ",
                                }));
}

// The demo machine whose COM4 links back to AUX.
TEST_F(DriverWalk, DamagedMachineChainEndsAtAux) {
    machines::find_machine("damaged")->build();
    prepare(5);
    sel.drivers_alone = true;
    prescan();
    EXPECT_EQ(screen_ix, 0);
    walk_driver_chain();
    list_all_drivers();
    std::vector<std::string> lines = report();
    ASSERT_EQ(lines.size(), 1u + 5u + 14u);
    EXPECT_EQ(lines[0], "ERROR => Device driver chain loops back to 0070:0060");
    EXPECT_EQ(lines[6].substr(0, 20), "NUL        0116:0048");
    EXPECT_EQ(lines[7].substr(0, 8), "XMSXXXX0");
    EXPECT_EQ(lines[19].substr(0, 20), "COM4       0070:01A0");
}

// 45 headers: the table keeps the first 41 and the report says the rest is
// missing; the pre-scan follows the chain beyond them.
TEST_F(DriverWalk, MoreHeadersThanTheTableHoldsAreCut) {
    start();
    sel.drivers_alone = true;
    std::vector<Dev> devs = {{far_ptr(0x4000, 0), 0x8004, "NUL"}};
    for (int i = 1; i < 45; ++i) {
        char name[9];
        std::snprintf(name, sizeof name, "DEV%02d", i);
        devs.push_back({far_ptr(0x4000, (uint16_t)(i * 0x20)), 0x8000, i == 44 ? "EMMXXXX0" : name});
    }
    chain(devs);
    prescan();
    EXPECT_TRUE(ems_present);
    EXPECT_EQ(screen_ix, 0);
    walk_driver_chain();
    list_all_drivers();
    std::vector<std::string> lines = report();
    ASSERT_EQ(lines.size(), 1u + 5u + 41u);
    EXPECT_EQ(lines[0], "ERROR => More than 41 device drivers, the rest not listed");
    EXPECT_EQ(lines.back(), "DEV40      4000:0500   8000  0012   0018   ");
}

// Once the screen array has dropped a line the walk reads no further
// header; what it recorded stays.
TEST_F(DriverWalk, FullScreenArrayStopsTheWalkBeforeTheNextHeader) {
    start();
    sel.sel_device_drivers = true;
    chain({{far_ptr(0x4000, 0), 0x8013, "CON"}, {far_ptr(0x4000, 0x20), 0x8000, "AUX"}});
    for (int i = 0; i < 10000 && !full_flag; ++i) {
        out_line = "line";
        emit_line();
    }
    ASSERT_TRUE(full_flag);
    ASSERT_FALSE(dropped_flag);
    walk_driver_chain();  // its faulty-start line is dropped
    EXPECT_TRUE(dropped_flag);
    ASSERT_EQ(driver_table.last_index, 0);
    EXPECT_TRUE(driver_table.entry[0].name.equals("CON     "));
}

}  // namespace
}  // namespace devices_test

namespace devices_test {
namespace {

// An EMS manager whose device is not linked into the chain (as DOSBox's)
// is found by the name at offset 0Ah of its INT 67h segment; without a
// manager nothing is found.
TEST(EmsDetection, ThePreScanFindsTheManagerByItsInt67Vector) {
    for (bool ems : {true, false}) {
        SCOPED_TRACE(ems ? "manager, no device header" : "no manager");
        sim::MachineOptions o;
        o.ems = ems;
        o.ems_device_header = false;
        sim::build_basic_machine(o);
        snapshot = DosSnapshot();
        snapshot.dos_major = 5;
        snapshot.nul_device = sim::basic_machine().nul;
        ems_present = false;
        driver_prescan = true;
        walk_driver_chain();
        driver_prescan = false;
        EXPECT_EQ(ems_present, ems);
    }
}

}  // namespace
}  // namespace devices_test
