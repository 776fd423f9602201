#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "sim/builder.h"
#include "sim/sim.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "frame/debug_screens.h"
#include "base/run_config.h"
#include "ui/console.h"

namespace {

template <uint16_t N>
std::string str(const Text<N>& t) {
    return std::string(t.ch, t.length());
}

std::string hex4(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v);
    return b;
}

std::string address(FarPtr p) { return hex4(p.seg) + ":" + hex4(p.off); }

bool same(FarPtr a, FarPtr b) { return a.seg == b.seg && a.off == b.off; }

std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// A row of the step screen: the label, and from column 30 its state.
std::string step(const std::string& label, const std::string& state) {
    return label + std::string(29 - label.size(), ' ') + state;
}

// The largest free block of the memory control block chain, in paragraphs.
uint16_t largest_free(uint16_t mcb) {
    uint16_t largest = 0;
    for (int n = 0; n < 1000; ++n) {
        McbHeader b = sim::read_mcb(mcb);
        if (b.owner == 0 && b.size > largest) largest = b.size;
        if (b.signature == 'Z') break;
        mcb = (uint16_t)(mcb + b.size + 1);
    }
    return largest;
}

// A basic machine of the version, with the version gate's part of the
// snapshot done.
const sim::Machine& start(uint8_t major, uint8_t minor, sim::MachineOptions o = {}) {
    o.dos_major = major;
    o.dos_minor = minor;
    sim::build_basic_machine(o);
    console_init();
    run_config = RunConfig();
    snapshot = DosSnapshot();
    DosVersion v = dos_version();
    snapshot.dos_major = v.major;
    snapshot.dos_minor = v.minor;
    return sim::basic_machine();
}

// A resident on INT 2Fh that records the multiplex numbers asked for
// QEMM's installation check, and passes every call on.
std::vector<uint8_t>* record_qemm_checks() {
    static std::vector<uint8_t> asked;
    asked.clear();
    uint16_t seg = sim::allocate_block(0x0008, 2);
    sim::install_resident(0x2F, far_ptr(seg, 0), [](Registers& r) {
        if (lo(r.ax) == 0x01 && r.bx == 0x5145 && r.cx == 0x4D4D && r.dx == 0x3432)
            asked.push_back(hi(r.ax));
        return false;
    });
    return &asked;
}

TEST(Snapshot, FieldsOfEachListOfListsLayout) {
    struct Case {
        uint8_t major, minor;
        uint16_t nul_offset;
        bool fcbs_and_cds, buffer_info;
    } cases[] = {
        {2, 11, 0x17, false, false}, {3, 0, 0x28, true, false}, {3, 30, 0x22, true, false},
        {4, 1, 0x22, true, false},   {5, 0, 0x22, true, true},  {6, 22, 0x22, true, true},
    };
    for (const Case& c : cases) {
        sim::MachineOptions o;
        o.files = 30;
        o.fcbs = 6;
        o.buffers = 7;
        o.block_devices = 3;
        const sim::Machine& m = start(c.major, c.minor, o);
        take_snapshot();
        std::string what = std::to_string(c.major) + "." + std::to_string(c.minor);

        EXPECT_TRUE(same(snapshot.DosInfoTable, m.list_of_lists)) << what;
        EXPECT_EQ(snapshot.first_mcb, m.first_mcb) << what;
        EXPECT_EQ(snapshot.first_mcb, sim::get<uint16_t>(far_ptr(m.list_of_lists.seg, m.list_of_lists.off - 2)))
            << what;
        FarPtr nul = far_ptr(m.list_of_lists.seg, (uint16_t)(m.list_of_lists.off + c.nul_offset));
        EXPECT_TRUE(same(snapshot.nul_device, nul)) << what;
        EXPECT_TRUE(same(snapshot.nul_device, m.nul)) << what;
        EXPECT_TRUE(same(snapshot.drive_first, m.first_dpb)) << what;
        EXPECT_EQ(snapshot.max_block_size, 512) << what;
        // The walk starts at the block the first one links to: the five
        // entries in DOS's own data are not counted.
        FileTableHeader first = sim::get<FileTableHeader>(m.first_sft);
        EXPECT_TRUE(same(snapshot.FilesStart, first.next)) << what;
        EXPECT_EQ(snapshot.file_handles, 25) << what;
        EXPECT_EQ(snapshot.current_psp, m.quarn_psp) << what;
        EXPECT_EQ(str(snapshot.RomDate), "01/01/92") << what;
        EXPECT_EQ(snapshot.MachineId, 0xFC) << what;
        EXPECT_EQ(str(snapshot.machine_name), "PC-AT") << what;
        EXPECT_FALSE(snapshot.QEMMInstalled) << what;
        if (c.fcbs_and_cds) {
            EXPECT_TRUE(same(snapshot.FilesStart2, m.fcb_table)) << what;
            EXPECT_EQ(snapshot.fcb_count, 6) << what;
            EXPECT_EQ(snapshot.fcb_blocks, 1) << what;
            EXPECT_TRUE(same(snapshot.cds_array, m.cds)) << what;
        } else {
            EXPECT_TRUE(is_null(snapshot.FilesStart2)) << what;
            EXPECT_EQ(snapshot.fcb_count, 0) << what;
            EXPECT_EQ(snapshot.fcb_blocks, 0) << what;
            EXPECT_TRUE(is_null(snapshot.cds_array)) << what;
        }
        if (c.buffer_info)
            EXPECT_TRUE(same(snapshot.buffer_info, m.buffers)) << what;
        else
            EXPECT_TRUE(is_null(snapshot.buffer_info)) << what;
        EXPECT_EQ(disk_buffer_count(), 7) << what;
        EXPECT_EQ(block_device_count(), 3) << what;
    }
}

TEST(Snapshot, FileTableChainsOfSeveralBlocks) {
    const sim::Machine& m = start(3, 30);
    // A second FCB block and a third file table block, both ending the chain.
    uint16_t seg = sim::allocate_block(0x0008, 0x40);
    FarPtr sft3 = far_ptr(seg, 0), fcb2 = far_ptr(seg, 0x200);
    sim::write_table_block(sft3, sim::END_OF_CHAIN, 10, sim::DosLayout::dos31);
    sim::write_table_block(fcb2, sim::END_OF_CHAIN, 3, sim::DosLayout::dos31);
    FarPtr sft2 = sim::get<FileTableHeader>(m.first_sft).next;
    sim::put_far(sft2, sft3);
    sim::put_far(m.fcb_table, fcb2);
    take_snapshot();
    EXPECT_EQ(snapshot.file_handles, 25 + 10);
    EXPECT_EQ(snapshot.fcb_count, 4 + 3);
    EXPECT_EQ(snapshot.fcb_blocks, 2);

    // No block after the first: no handles counted.
    start(3, 30);
    sim::put_far(sim::basic_machine().first_sft, sim::END_OF_CHAIN);
    take_snapshot();
    EXPECT_EQ(snapshot.FilesStart.off, 0xFFFF);
    EXPECT_EQ(snapshot.file_handles, 0);
}

// A block that links back is counted once, and the walk ends there.
TEST(Snapshot, ChainsThatLoopBackStillEnd) {
    const sim::Machine& m = start(3, 30);
    FarPtr sft2 = sim::get<FileTableHeader>(m.first_sft).next;
    sim::put_far(sft2, sft2);   // the block links to itself
    sim::put_far(m.fcb_table, m.fcb_table);
    sim::put_far(m.buffers, m.buffers);  // the first buffer links to itself
    take_snapshot();
    EXPECT_EQ(snapshot.file_handles, 25);
    EXPECT_EQ(snapshot.fcb_blocks, 1);
    EXPECT_EQ(disk_buffer_count(), 1);
}

// The walks count only tables that pass the checks: a null FCB pointer (as
// a FreeDOS kernel keeps it), a count no DOS has, a table over an MCB.
TEST(Snapshot, TablesThatFailTheChecksAreNotCounted) {
    struct Case {
        const char* name;
        void (*damage)(const sim::Machine& m);
        uint16_t fcbs, blocks;
    } cases[] = {
        {"null pointer", [](const sim::Machine& m) { sim::put_far(far_ptr(m.list_of_lists.seg, (uint16_t)(m.list_of_lists.off + 0x1A)), far_ptr(0, 0)); }, 0, 0},
        {"count 0", [](const sim::Machine& m) { sim::put_word(far_ptr(m.fcb_table.seg, (uint16_t)(m.fcb_table.off + 4)), 0); }, 0, 0},
        {"count 4741", [](const sim::Machine& m) { sim::put_word(far_ptr(m.fcb_table.seg, (uint16_t)(m.fcb_table.off + 4)), 4741); }, 0, 0},
        {"over the first MCB", [](const sim::Machine& m) { sim::put_far(far_ptr(m.list_of_lists.seg, (uint16_t)(m.list_of_lists.off + 0x1A)), far_ptr((uint16_t)(m.first_mcb - 2), 0)); }, 0, 0},
        {"sound", [](const sim::Machine&) {}, 4, 1},
    };
    for (const Case& c : cases) {
        const sim::Machine& m = start(5, 0);
        c.damage(m);
        take_snapshot();
        EXPECT_EQ(snapshot.fcb_count, c.fcbs) << c.name;
        EXPECT_EQ(snapshot.fcb_blocks, c.blocks) << c.name;
    }
}

TEST(Snapshot, RomDateKeepsPrintableCharactersOnly) {
    start(5, 0);
    sim::poke_bytes(0xF000, 0xFFF5, std::string("\x00" "2/\x7F" "31{z", 8));
    take_snapshot();
    EXPECT_EQ(str(snapshot.RomDate), "2/31z");
}

TEST(Snapshot, MachineIdTexts) {
    struct Case {
        uint8_t id;
        const char* text;
    } cases[] = {
        {0xFF, "PC"},
        {0xFE, "PC-XT"},
        {0xFB, "PC-XT"},
        {0xFD, "PCjr"},
        {0xFC, "PC-AT"},
        {0xFA, "PS/2 Model 30"},
        {0xF9, "Convertible PC"},
        {0xF8, "PS/2 Model 80"},
        {0x9A, "Compaq, XT or Plus"},
        {0x30, "Sperry PC"},
        {0x2D, "Compaq, PC or Deskpro"},
        {41, "<unknown , MachineId=41>"},
        {0, "<unknown , MachineId=0>"},
        {0xF7, "<unknown , MachineId=247>"},
    };
    for (const Case& c : cases) EXPECT_EQ(str(machine_text(c.id)), c.text);

    sim::MachineOptions o;
    o.machine_id = 0xFE;
    start(3, 30, o);
    take_snapshot();
    EXPECT_EQ(snapshot.MachineId, 0xFE);
    EXPECT_EQ(str(snapshot.machine_name), "PC-XT");
}

TEST(Snapshot, QemmIsAskedFromD2hOnAndWrapsToC0h) {
    start(6, 22);
    uint16_t seg = sim::allocate_block(0x0008, 4);
    sim::install_qemm(far_ptr(seg, 0), far_ptr(seg, 0x20), 0xC5, 0xD123);
    std::vector<uint8_t>* asked = record_qemm_checks();
    take_snapshot();
    EXPECT_TRUE(snapshot.QEMMInstalled);
    EXPECT_EQ(snapshot.qemm_mux_id, 0xC5);
    EXPECT_EQ(snapshot.qemm_first_umb, 0xD123);
    std::vector<uint8_t> expected;
    for (int m = 0xD2; m <= 0xFF; ++m) expected.push_back((uint8_t)m);
    for (int m = 0xC0; m <= 0xC5; ++m) expected.push_back((uint8_t)m);
    EXPECT_EQ(*asked, expected);
}

TEST(Snapshot, QemmWithoutUpperMemoryOrNotThere) {
    start(6, 22);
    uint16_t seg = sim::allocate_block(0x0008, 4);
    sim::install_qemm(far_ptr(seg, 0), far_ptr(seg, 0x20), 0xD2, 0);
    take_snapshot();
    EXPECT_TRUE(snapshot.QEMMInstalled);
    EXPECT_EQ(snapshot.qemm_mux_id, 0xD2);
    EXPECT_EQ(snapshot.qemm_first_umb, 0);

    start(6, 22);
    std::vector<uint8_t>* asked = record_qemm_checks();
    take_snapshot();
    EXPECT_FALSE(snapshot.QEMMInstalled);
    EXPECT_EQ(asked->size(), 64u);
}

TEST(Snapshot, QemmIsNotAskedOffAnAt) {
    sim::MachineOptions o;
    o.machine_id = 0xFE;
    start(3, 30, o);
    uint16_t seg = sim::allocate_block(0x0008, 4);
    sim::install_qemm(far_ptr(seg, 0), far_ptr(seg, 0x20), 0xD2, 0xD000);
    std::vector<uint8_t>* asked = record_qemm_checks();
    take_snapshot();
    EXPECT_FALSE(snapshot.QEMMInstalled);
    EXPECT_EQ(snapshot.qemm_first_umb, 0);
    EXPECT_TRUE(asked->empty());
}

TEST(Snapshot, BufferCountsAndTheSecondaryCache) {
    // DOS 2 and 3 count the linked buffers; later versions keep BUFFERS=.
    for (uint8_t major : {2, 3, 4, 5, 6}) {
        sim::MachineOptions o;
        o.buffers = 12;
        start(major, major == 2 ? 11 : major == 3 ? 30 : 0, o);
        take_snapshot();
        EXPECT_EQ(disk_buffer_count(), 12) << (int)major;
        EXPECT_FALSE(secondary_cache_present()) << (int)major;
    }
    const sim::Machine& m = start(5, 0);
    take_snapshot();
    BufferInfoDos5 info = sim::get<BufferInfoDos5>(m.buffers);
    sim::write_buffer_info_dos5(m.buffers, info.first_buffer, 1, false);
    EXPECT_TRUE(secondary_cache_present());
    // DOS 4 has no buffer information record to ask.
    start(4, 1);
    take_snapshot();
    EXPECT_FALSE(secondary_cache_present());
}

TEST(Snapshot, Dos7IsReadByTheRulesOfDos5) {
    const sim::Machine& m = start(5, 0);
    BufferInfoDos5 info = sim::get<BufferInfoDos5>(m.buffers);
    sim::write_buffer_info_dos5(m.buffers, info.first_buffer, 2, false);
    snapshot.dos_major = 7;
    snapshot.dos_minor = 10;
    run_config.allow_new_dos = true;
    take_snapshot();
    EXPECT_TRUE(same(snapshot.nul_device, m.nul));
    EXPECT_TRUE(same(snapshot.FilesStart2, m.fcb_table));
    EXPECT_TRUE(same(snapshot.cds_array, m.cds));
    EXPECT_TRUE(same(snapshot.buffer_info, m.buffers));
    EXPECT_EQ(snapshot.max_block_size, 512);
    EXPECT_EQ(disk_buffer_count(), 15);
    EXPECT_EQ(block_device_count(), 3);
    EXPECT_TRUE(secondary_cache_present());
}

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
    sim::set_handler(entry, [&](Registers& r) {
        sim::Screen s = sim::screen();
        during = s.text(16, 1, 35);
        during_attr = s.attr_at(16, 30);
        r.flags &= (uint16_t)~FLAG_CARRY;
        r.bx = 0xD000;
    });
    uint16_t largest = largest_free(m.first_mcb);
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
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(trimmed(s.row_text((int)i + 1)), expected[i]) << "row " << i + 1;
    EXPECT_EQ(s.attr_at(3, 1), 0x0E);
    EXPECT_EQ(s.attr_at(5, 1), 0x07);
    EXPECT_EQ(s.attr_at(5, 30), 0x0C);
    EXPECT_EQ(s.attr_at(6, 30), 0x07);
    // The key that ended the wait is still there for the title screen.
    EXPECT_EQ(sim::keys_waiting(), 1u);
}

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
    int code = sim::run(std::function<void()>(read_dos_data));
    EXPECT_EQ(code, 4);
}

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
        "SFT handle  = " + address(sim::get<FileTableHeader>(m.first_sft).next),
        "no handles  = 25",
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
        EXPECT_EQ(trimmed(sim::screen().row_text(3)), "") << "not in debug mode";

        run_config.debug_mode = true;
        show_dos_version();
        sim::Screen s = sim::screen();
        std::vector<std::string> expected = version_lines(m, c.version, c.fcbs, "15");
        EXPECT_EQ(trimmed(s.row_text(2)), "");
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(trimmed(s.row_text((int)i + 3)), expected[i]) << c.version;
            EXPECT_EQ(s.attr_at((int)i + 3, 1), 0x0E) << c.version;
        }
        EXPECT_EQ(trimmed(s.row_text((int)expected.size() + 3)), "") << c.version;
    }
}

}  // namespace
