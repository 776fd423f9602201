// The SYSTEM AREA section: the areas below the first MCB with their sizes
// derived from the list of lists.
#include <algorithm>

#include "areas/system_area.h"
#include "memmap/memmap_fixture.h"

namespace memmap_test {
namespace {

const std::string IN15 = std::string(15, ' ');

struct Layout {
    uint8_t dos_major, dos_minor;
    uint16_t nul_segment;       // the list of lists lies at N:0026
    uint16_t first_mcb;
    FarPtr first_dpb;
    uint8_t block_devices;
    bool hma_free;
};

class SystemArea : public MemmapTest {
protected:
    void build(const Layout& l) {
        start(l.dos_major, l.dos_minor);
        sel.sel_ram_details = true;
        sim::ListOfLists lol;
        lol.first_mcb = l.first_mcb;
        lol.first_dpb = l.first_dpb;
        lol.block_devices = l.block_devices;
        FarPtr at = far_ptr(l.nul_segment, 0x26);
        sim::write_list_of_lists(at, sim::layout_for(l.dos_major, l.dos_minor), lol);
        snapshot.DosInfoTable = at;
        snapshot.first_mcb = l.first_mcb;
        snapshot.nul_device = far_ptr(l.nul_segment, 0x48);
        snapshot.max_block_size = 512;
        snapshot.buffer_info = far_ptr(l.nul_segment, 0x80);
        if (l.hma_free) sim::install_hma_query(far_ptr(0x3800, 0), 0x1000);
    }

    static std::vector<std::string> with_frame(std::vector<std::string> areas) {
        std::vector<std::string> lines = {"SYSTEM AREA",
                                          "START     SIZE",
                                          "SEGM.     PARA",
                                          "----      ----",
                                          "0000      0040 Interrupt vector table",
                                          "0040      0010 BIOS data area",
                                          "0050      0020 DOS data area"};
        lines.insert(lines.end(), areas.begin(), areas.end());
        lines.insert(lines.end(), {"", "Valid MCB/PSP    USER RAM", dashes(25)});
        return lines;
    }
};

// DOS 3.3: the kernel's two files, the disk buffer below the first drive
// parameter block, and the drive parameter area, larger than its 3 blocks
// need.
TEST_F(SystemArea, Dos33WithDiskBufferAndDriveParameters) {
    build({3, 30, 0x00C9, 0x0A33, far_ptr(0x09A0, 0x0620), 3, false});
    report_system_area();
    EXPECT_EQ(joined(report()),
              joined(with_frame({
                  "0070      0059 DOS interface to hardware    (IBMBIO.COM/IO.SYS)",
                  "00C9      0919 Interrupt handlers, services (IBMDOS.COM/MSDOS.SYS)",
                  IN15 + "DOS info table      00C9:0026",
                  "09E1      0021 Disk buffer cache (incl. control paragraph)",
                  "0A02      0031 Drive param. table/DOS",
              })));
}

TEST_F(SystemArea, DriveParametersAboveTheFirstMcbLeaveTheKernelUpToIt) {
    build({5, 0, 0x00C9, 0x0A33, far_ptr(0x0A40, 0), 3, false});
    report_system_area();
    EXPECT_EQ(joined(report()),
              joined(with_frame({
                  "0070      0059 DOS interface to hardware    (IBMBIO.COM/IO.SYS)",
                  "00C9      096A Interrupt handlers, services (IBMDOS.COM/MSDOS.SYS)",
                  IN15 + "DOS info table      00C9:0026",
                  IN15 + "Disk buffer info    00C9:0080",
              })));
}

TEST_F(SystemArea, Dos5WithFreeHmaShowsTheDriveParameters) {
    build({5, 0, 0x0100, 0x0200, far_ptr(0x01BD, 0x0400), 1, true});
    report_system_area();
    EXPECT_EQ(joined(report()),
              joined(with_frame({
                  "0070      0090 DOS interface to hardware    (IBMBIO.COM/IO.SYS)",
                  "0100      00DD Interrupt handlers, services (IBMDOS.COM/MSDOS.SYS)",
                  IN15 + "DOS info table      0100:0026",
                  IN15 + "Disk buffer info    0100:0080",
                  "01DC      0021 Disk buffer cache (incl. control paragraph)",
                  "01FD      0003 Drive param. table/DOS",
                  IN15 + "Drive parameters    01BD:0400 (Size = 0021h Bytes)",
              })));
}

// A kernel whose first MCB lies below its data segment (a DOS 7.10-class
// kernel: MCB 010Bh, DOS's data at 0124h, the drive parameters in the HMA):
// the area below the MCB ends at the MCB, no size wraps round, and DOS's
// own area is left to the block of the chain that holds it, so that no
// vector is listed under two areas.
TEST_F(SystemArea, FirstMcbBelowDosData) {
    build({7, 10, 0x0124, 0x010B, far_ptr(0xFFFF, 0x1000), 2, false});
    sel.sel_interrupts = true;
    sim::set_vector(0x61, far_ptr(0x0124, 0x0400));
    sim::set_vector(0x60, far_ptr(0x0070, 0x0100));
    read_cycle_vectors();
    report_system_area();
    std::vector<std::string> r = report();
    EXPECT_EQ(joined(std::vector<std::string>(r.begin() + 7, r.end())),
              joined({"0070      009B DOS interface to hardware    (IBMBIO.COM/IO.SYS)",
                      IN15 + "Interrupts 60=0070:0100 ",
                      IN15 + "DOS info table      0124:0026 (above the first MCB)",
                      IN15 + "Disk buffer info    0124:0080", "", "Valid MCB/PSP    USER RAM", dashes(25)}));
}

// "/DOS" marks a drive parameter area larger than its blocks need; a last
// paragraph holding a single byte does not count as needed.
TEST_F(SystemArea, DosMarkWhenTheAreaIsLargerThanTheBlocksNeed) {
    struct Case {
        uint8_t dos, minor, devices;
        uint16_t paras;
        bool marked;
    } cases[] = {
        {4, 1, 3, 7, false},  // 99 bytes: 7 paragraphs
        {4, 1, 3, 8, true},
        {5, 0, 2, 5, false},  // 66 bytes: 5 paragraphs
        {5, 0, 2, 6, true},
        {5, 0, 1, 3, true},   // 33 bytes: 2 paragraphs
        {3, 30, 3, 6, false}, // 96 bytes: 6 paragraphs
        {2, 11, 1, 0x40, false},
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(std::to_string(c.dos) + " with " + std::to_string(c.devices) + " devices, " +
                     std::to_string(c.paras) + " paragraphs");
        // The first drive parameter block at 01FDh, the first MCB right above the area.
        build({c.dos, c.minor, 0x0100, (uint16_t)(0x01FD + c.paras), far_ptr(0x01BD, 0x0400), c.devices, false});
        report_system_area();
        std::string expected = "01FD      " + hex4(c.paras) + " Drive param. table" + (c.marked ? "/DOS" : "");
        std::vector<std::string> lines = report();
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << joined(lines);
    }
}

}  // namespace
}  // namespace memmap_test
