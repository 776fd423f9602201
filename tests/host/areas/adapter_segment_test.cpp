// The ADAPTER SEGMENT section on the simulated PC: the usage runs of each
// 64 KB area, the option ROM lines, and the blanked start and size columns
// of a run that repeats its area line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_fixture.h"
#include "sim/builder.h"
#include "support/program_state.h"
#include "sim/sim.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "interrupts/interrupts.h"
#include "areas/adapter_segment.h"
#include "report/screen_array.h"
#include "console/console.h"

namespace {

const std::string IN14(14, ' ');

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// The report lines from slot `from` on.
std::string report_from(int16_t from) {
    std::vector<std::string> out;
    for (int16_t i = from; i <= screen_ix; ++i) {
        Text79 t = read_slot(i);
        out.push_back(std::string(t.ch, t.length()));
    }
    return joined(out);
}

void rom_header(uint16_t seg, uint8_t size_byte) {
    sim::put_byte(far_ptr(seg, 0), 0x55);
    sim::put_byte(far_ptr(seg, 1), 0xAA);
    sim::put_byte(far_ptr(seg, 2), size_byte);
}

// A basic machine whose adapter segment reads FFh everywhere but in the
// colour text memory at B800h (where the running line count is written);
// each test puts in what its case needs.
class AdapterSegment : public support::CaseFixture {
protected:
    void start(sim::Adapter adapter = sim::Adapter::vga, uint16_t check_size = 2048) {
        sim::MachineOptions o;
        o.adapter = adapter;
        sim::build_basic_machine(o);
        support::reset_program_state();
        run_config.check_area_size = check_size;
        sel.sel_adapter_segment = true;
        screen_array_allocate();
        screen_array_reset();
        allocated = true;
        snapshot.RomDate = "01/01/92";
        for (uint32_t seg = 0xA000; seg <= 0xF000; seg += 0x1000)
            sim::fill(far_ptr((uint16_t)seg, 0), 0x10000, 0xFF);
        sim::fill(far_ptr(0xB800, 0), 0x8000, 0x00);
    }
    // A line in front, so that the first line of the case has a line above
    // it that is not empty (an empty one would match the blanking rule).
    void lead_line() {
        out_line = "CASE";
        emit_line();
    }
    void TearDown() override {
        if (allocated) screen_array_release();
        allocated = false;
    }
    bool allocated = false;
};

// A VGA and a hard disk ROM in C000h, a signature with size 00h and a small
// ROM right after it in D000h, a signature in E800h, a fully used system ROM
// area with a signature at FC00h that the ROM scan never reaches.
TEST_F(AdapterSegment, WholeSection) {
    start();
    sim::write_option_rom(0xC000, 0x40, "VGA BIOS");
    sim::write_option_rom(0xC800, 0x10, "DISK BIOS");
    rom_header(0xD000, 0x00);
    sim::write_option_rom(0xD080, 0x04, "NET");
    rom_header(0xE800, 0x08);
    sim::fill(far_ptr(0xF000, 0), 0x10000, 0x00);
    rom_header(0xFC00, 0x04);

    report_adapter_segment();
    EXPECT_EQ(report_from(1),
              joined({
                  "",
                  "ADAPTER SEGMENT",
                  "START     SIZE",
                  "SEGM.     PARA",
                  "----      ----",
                  "A000      1000 Extended video memory",
                  IN14 + "     not in use , 65536 Bytes  (equal #FF)",
                  "B000      1000 Standard video memory",
                  "B000      0800     not in use , 32768 Bytes  (equal #FF)",
                  "B800      0800     in use     , 32768 Bytes",
                  "C000      1000 ROM expansions",
                  "C000      0A00     in use     , 40960 Bytes",
                  "CA00      0600     not in use , 24576 Bytes  (equal #FF)",
                  "C000      0800   VGA",
                  "C800      0200   Harddisk",
                  "D000      1000 ROM expansions",
                  "D000      0100     in use     ,  4096 Bytes",
                  "D100      0F00     not in use , 61440 Bytes  (equal #FF)",
                  "D000      0000   <unknown>",
                  "D080      0080   <unknown>",
                  "E000      1000 ROM expansions",
                  "E000      0800     not in use , 32768 Bytes  (equal #FF)",
                  "E800      0080     in use     ,  2048 Bytes",
                  "E880      0780     not in use , 30720 Bytes  (equal #FF)",
                  "E800      0100   <unknown>",
                  "F000      1000 System ROM BIOS, date 01/01/92",
                  IN14 + "     in use     , 65536 Bytes",
              }));
}

// Vectors into memory between option ROMs (here a memory manager's code at
// CD00h, inside the "SC" block that reaches into the adapter segment, as
// JemmEx leaves it, and a free upper block after it) stand under a line of
// the part of that memory each block holds, not under the VGA ROM before
// it; a gap that no vector points into gets no line.
TEST_F(AdapterSegment, VectorsBetweenRomsStandUnderTheirOwnLine) {
    start();
    sel.sel_interrupts = true;
    sim::write_option_rom(0xC000, 0x4E, "VGA BIOS");
    sim::fill(far_ptr(0xCD00, 0), 0x2C0, 0x90);
    sim::write_mcb(0x9FBF, 'M', 8, 0x2D6C, "SC");
    sim::write_mcb(0xCD2C, 'Z', 0, 0x02D3);
    snapshot.first_mcb = 0x9FBF;
    sim::set_vector(0x10, far_ptr(0xC000, 0x578B));
    sim::set_vector(0x06, far_ptr(0xCD00, 0x0012));
    sim::set_vector(0x67, far_ptr(0xCD00, 0x0014));
    sim::set_vector(0x30, far_ptr(0xCE00, 0x0010));
    read_cycle_vectors();
    report_adapter_segment();
    std::string r = report_from(1);
    const std::string IN15(15, ' ');
    // (The ROM's name follows the probe of the graphics controller.)
    EXPECT_NE(r.find("A\n" + IN15 + "Interrupts 10=C000:578B \n"
                     "C9C0      036C   no ROM, in the block of MCB 9FBF (owner 0008 SC)\n" +
                     IN15 + "Interrupts 06=CD00:0012 67=CD00:0014 \n"
                     "CD2C      02D4   no ROM, in the block of MCB CD2C (free)\n" +
                     IN15 + "Interrupts 30=CE00:0010 \n"
                     "D000      1000 ROM expansions\n"),
              std::string::npos)
        << r;
    EXPECT_NE(r.find("C000      09C0   "), std::string::npos) << r;
    EXPECT_EQ(r.find("no ROM", r.find("D000      1000")), std::string::npos) << r;
}

// The video ROM at C000h is named after the adapter's graphics controller:
// only a VGA reads its registers back.
TEST_F(AdapterSegment, VideoRomNameFollowsTheAdapter) {
    struct Case {
        sim::Adapter adapter;
        const char* line;
    };
    const Case cases[] = {
        {sim::Adapter::vga, "C000      0800   VGA"},
        {sim::Adapter::ega_color, "C000      0400   EGA"},
        {sim::Adapter::cga, "C000      0400   EGA"},
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(sim::adapter_name(c.adapter));
        start(c.adapter);
        sim::write_option_rom(0xC000, c.adapter == sim::Adapter::vga ? 0x40 : 0x20);
        lead_line();
        scan_roms(0xC000, 0xD000);
        EXPECT_EQ(report_from(2), joined({c.line}));
    }
}

// A ROM near the top whose size byte reaches past FFFFh ends the scan; the
// candidate does not start again low in memory, where another signature
// waits at the segment a 16-bit sum would give (E800h + 1FE0h = 07E0h).
TEST_F(AdapterSegment, RomReachingPastTheTopEndsTheScan) {
    start();
    rom_header(0xE800, 0xFF);
    rom_header(0x07E0, 0x00);
    lead_line();
    scan_roms(0xE000, 0xF000);
    EXPECT_EQ(report_from(2), joined({"E800      1FE0   <unknown>"}));
    EXPECT_EQ(rom_blocks, 0xFF);
}

// Runs by chunk size: one byte other than FFh makes its whole chunk in use.
TEST_F(AdapterSegment, UsageRunsFollowTheCheckSize) {
    struct Case {
        const char* name;
        uint16_t check_size;
        uint16_t area;
        FarPtr used;  // the one byte that is not FFh
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"2048", 2048, 0xA000, far_ptr(0xA010, 5),
         {"A000      0080     in use     ,  2048 Bytes",
          "A080      0F80     not in use , 63488 Bytes  (equal #FF)"}},
        {"512", 512, 0xA000, far_ptr(0xA010, 5),
         {"A000      0020     in use     ,   512 Bytes",
          "A020      0FE0     not in use , 65024 Bytes  (equal #FF)"}},
        {"256", 256, 0xA000, far_ptr(0xA010, 5),
         {"A000      0010     not in use ,   256 Bytes  (equal #FF)",
          "A010      0010     in use     ,   256 Bytes",
          "A020      0FE0     not in use , 65024 Bytes  (equal #FF)"}},
        {"1024, last byte of the chunk", 1024, 0xA000, far_ptr(0xA03F, 0x0F),
         {"A000      0040     in use     ,  1024 Bytes",
          "A040      0FC0     not in use , 64512 Bytes  (equal #FF)"}},
        {"no size set reads as 2048", 0, 0xA000, far_ptr(0xA010, 5),
         {"A000      0080     in use     ,  2048 Bytes",
          "A080      0F80     not in use , 63488 Bytes  (equal #FF)"}},
        {"last byte below 1 MB", 256, 0xF000, far_ptr(0xFFFF, 0x0F),
         {"F000      0FF0     not in use , 65280 Bytes  (equal #FF)",
          "FFF0      0010     in use     ,   256 Bytes"}},
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(c.name);
        start(sim::Adapter::vga, c.check_size);
        sim::put_byte(c.used, 0x00);
        lead_line();
        scan_area_usage(c.area);
        EXPECT_EQ(report_from(2), joined(c.lines));
        EXPECT_EQ(run_start, (uint32_t)c.area + 0x1000);
    }
}

}  // namespace
