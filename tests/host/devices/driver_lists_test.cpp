// The drivers in the report: names used twice in the stand-alone list, and
// the driver lines under a memory area in their three forms with their
// remarks and port details.
#include "devices_fixture.h"

namespace devices_test {
namespace {

class DriverLists : public DevicesTest {};

TEST_F(DriverLists, LaterDevicesOfAUsedNameAreNotInUseButBlockDevicesNever) {
    start();
    sel.drivers_alone = true;
    chain({{far_ptr(0x4000, 0x00), 0x8004, "NUL"},
           {far_ptr(0x4000, 0x20), 0x8013, "CON"},
           {far_ptr(0x4000, 0x40), 0x0800, "", 2},
           {far_ptr(0x4000, 0x60), 0x8000, "con"},
           {far_ptr(0x4000, 0x80), 0x8013, "CON"},
           {far_ptr(0x4000, 0xA0), 0x0800, "", 2}});
    walk_driver_chain();
    list_all_drivers();
    EXPECT_EQ(joined(report()), joined(with_head({
                                    "NUL        4000:0000   8004  0012   0018   NUL ",
                                    "CON        4000:0020   8013  0012   0018   STDIN STDOUT INT29 ",
                                    "BLOCK  2   4000:0040   0800  0012   0018   REMOVABLE ",
                                    "con        4000:0060   8000  0012   0018   ",
                                    "CON        4000:0080   8013  0012   0018   STDIN STDOUT INT29 n/u",
                                    "BLOCK  2   4000:00A0   0800  0012   0018   REMOVABLE ",
                                })));
}

// Every nameable attribute bit set: the names are cut at 35 characters,
// and the line, with "n/u" behind them, at 79.
TEST_F(DriverLists, AttributeNamesAndTheLineAreCut) {
    start();
    sel.drivers_alone = true;
    chain({{far_ptr(0x4000, 0x00), 0x8004, "NUL"},
           {far_ptr(0x4000, 0x20), 0xFFFF, "CON"},
           {far_ptr(0x4000, 0x40), 0xFFFF, "CON"}});
    walk_driver_chain();
    list_all_drivers();
    std::vector<std::string> lines = report();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[6], "CON        4000:0020   FFFF  0012   0018   STDIN STDOUT NUL CLOCK INT29 b5 LOG");
    EXPECT_EQ(lines[7], "CON        4000:0040   FFFF  0012   0018   STDIN STDOUT NUL CLOCK INT29 b5 LOGn");
}

// A DOS 5 layout: the NUL, console, disk and COM1 drivers inside DOS, then
// drivers loaded by DEVICE=, with and without the sub-block DOS keeps in
// front of them.
class DriverAreas : public DevicesTest {
protected:
    void build(uint8_t dos_major) {
        start(dos_major);
        sel.sel_device_drivers = true;
        sel.sel_ram_details = true;
        chain({{far_ptr(0x4000, 0x00), 0x8004, "NUL"},
               {far_ptr(0x4000, 0x20), 0x8013, "CON"},
               {far_ptr(0x4000, 0x40), 0x0842, "", 3},
               {far_ptr(0x4000, 0x60), 0x8000, "COM1"},
               {far_ptr(0x5101, 0x00), 0xA000, "XMSXXXX0"},
               {far_ptr(0x5201, 0x00), 0x8013, "CON"},
               {far_ptr(0x5300, 0x00), 0x0800, "", 1},
               {far_ptr(0x5400, 0x00), 0x0840, "", 2},
               {far_ptr(0x5500, 0x00), 0xC000, "EMMXXXX0"}});
        sim::write_sub_block(0x5100, 'D', 0x0040, "HIMEM");
        sim::write_sub_block(0x5200, 'D', 0x0010, "ANSI");
        walk_driver_chain();
    }
};

const std::string HIMEM = "HIMEM   ";  // the zero bytes of the name are shown as blanks
const std::string ANSI = "ANSI    ";
const std::string UNDER_DOS = blanks(26);
const std::string PLAIN_DEVICE = blanks(10) + " DEVICE=" + blanks(13);

TEST_F(DriverAreas, DriversInsideDosCarryTheLabelOnTheFirstLineOnly) {
    build(5);
    list_drivers_in_area(0x4000, 0x0100);
    EXPECT_EQ(joined(report()), joined({
                                    blanks(15) + "Dev.driver NUL      4000:0000 ",
                                    UNDER_DOS + "CON      4000:0020 ",
                                    UNDER_DOS + "BLOCK  3 4000:0040 ",
                                    UNDER_DOS + "COM1     4000:0060 I/O base address 03F8",
                                    blanks(37) + "Baud: 9600 Data: 8 Stop: 1 Parity: none",
                                    blanks(37) + "Time-out value :   1 sec",
                                }));
}

// A kernel may keep its data, NUL with it, above its first MCB: NUL is
// still DOS's own, not a driver a DEVICE= line loaded.
TEST_F(DriverAreas, NulAboveTheFirstMcbIsStillDosOwn) {
    build(7);
    snapshot.first_mcb = 0x3000;
    snapshot.nul_device = far_ptr(0x4000, 0x0000);
    list_drivers_in_area(0x4000, 0x0002);
    EXPECT_EQ(joined(report()), joined({blanks(15) + "Dev.driver NUL      4000:0000 "}));
}

TEST_F(DriverAreas, DriversLoadedByDeviceLinesShowTheirFileAndRemarks) {
    build(5);
    list_drivers_in_area(0x5100, 0x0500);
    EXPECT_EQ(joined(report()),
              joined({
                  "5100      0040 DEVICE=" + HIMEM + "     XMSXXXX0 (Extended Memory Manager)",
                  "5200      0010 DEVICE=" + ANSI + "     CON      (ANSI.SYS/codepage)",
                  "5300" + PLAIN_DEVICE + "BLOCK  1 (RAM-disk)         ",
                  "5400" + PLAIN_DEVICE + "BLOCK  2 (ext.disk driver)  ",
                  "5500" + PLAIN_DEVICE + "EMMXXXX0 (Expanded Memory Manager)",
              }));
}

// Before DOS 5 every line takes the first form, the remarks still go by
// the address against the first MCB.
TEST_F(DriverAreas, Dos4ShowsEveryDriverInTheFirstForm) {
    build(4);
    list_drivers_in_area(0x4000, 0x1600);
    EXPECT_EQ(joined(report()), joined({
                                    blanks(15) + "Dev.driver NUL      4000:0000 ",
                                    UNDER_DOS + "CON      4000:0020 ",
                                    UNDER_DOS + "BLOCK  3 4000:0040 ",
                                    UNDER_DOS + "COM1     4000:0060 I/O base address 03F8",
                                    blanks(37) + "Baud: 9600 Data: 8 Stop: 1 Parity: none",
                                    blanks(37) + "Time-out value :   1 sec",
                                    UNDER_DOS + "XMSXXXX0 5101:0000 (Extended Memory Manager)",
                                    UNDER_DOS + "CON      5201:0000 (ANSI.SYS/codepage)",
                                    UNDER_DOS + "BLOCK  1 5300:0000 (RAM-disk)         ",
                                    UNDER_DOS + "BLOCK  2 5400:0000 (ext.disk driver)  ",
                                    UNDER_DOS + "EMMXXXX0 5500:0000 (Expanded Memory Manager)",
                                }));
}

TEST_F(DriverAreas, NothingWhenDriversAreListedAlone) {
    build(5);
    sel.drivers_alone = true;
    list_drivers_in_area(0x4000, 0x2000);
    EXPECT_EQ(screen_ix, 0);
}

// An area holds the headers from its first byte to its last: a header at
// 6001:0000 (60010h) is in 6001h+1 and in 5FFFh+3 (up to 6001Fh), not in
// 5FFFh+2 (up to 6000Fh) nor in an area of no paragraphs, even at 0000h.
TEST_F(DriverAreas, AnAreaHoldsTheHeadersFromItsFirstToItsLastByte) {
    struct Case {
        uint16_t seg, paras;
        FarPtr header;
        bool listed;
    } cases[] = {
        {0x6001, 1, far_ptr(0x6001, 0), true},        // at lo
        {0x6000, 1, far_ptr(0x6000, 0x000F), true},   // at hi
        {0x5FFF, 2, far_ptr(0x6001, 0), false},       // at hi + 1
        {0x6002, 1, far_ptr(0x6001, 0x000F), false},  // at lo - 1
        {0x6001, 0, far_ptr(0x6001, 0), false},
        {0x0000, 0, far_ptr(0x6001, 0), false},
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(testing::Message() << std::hex << c.seg << "+" << c.paras);
        start();
        sel.sel_device_drivers = true;
        chain({{far_ptr(0x4000, 0), 0x8004, "NUL"}, {c.header, 0x8000, "MYDRIVER"}});
        walk_driver_chain();
        list_drivers_in_area(c.seg, c.paras);
        EXPECT_EQ(screen_ix, c.listed ? 1 : 0);
    }
}

}  // namespace
}  // namespace devices_test
