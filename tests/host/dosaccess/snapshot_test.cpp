/*
 * Checks what take_snapshot() reads out of a simulated DOS machine by comparing the global
 * snapshot with the addresses and counts the machine was built with. A test builds its machine
 * with start(), which also clears snapshot and run_config and fills in the DOS version; then it
 * changes memory or installs residents, and only then calls take_snapshot(). The functions that
 * count buffers and block devices or look for the secondary cache are asked after that.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "sim/builder.h"
#include "sim/sim.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "console/console.h"
#include "dosaccess/snapshot_fixture.h"

namespace {

using namespace snapshot_test;
// A resident on INT 2Fh that records the multiplex numbers asked for
// QEMM's installation check, and passes every call on.
std::vector<uint8_t>* record_qemm_checks() {
    // Static because the handler has no captures and the returned pointer must outlive this call.
    // One list serves every call, so a new call empties what an earlier pointer shows.
    static std::vector<uint8_t> asked;
    asked.clear();
    uint16_t seg = sim::allocate_block(0x0008, 2);
    sim::install_resident(0x2F, far_ptr(seg, 0), [](Registers& r) {
        if (lo(r.ax) == 0x01 && r.bx == 0x5145 && r.cx == 0x4D4D && r.dx == 0x3432)
            asked.push_back(hi(r.ax));
        // False hands the call to the handler below, so a simulated QEMM installed earlier can
        // still answer.
        return false;
    });
    return &asked;
}

TEST(Snapshot, FieldsOfEachListOfListsLayout) {
    struct Case {
        uint8_t major, minor;
        // Where the NUL device header lies inside the list of lists: 17h in DOS 2.11, 28h in 3.0
        // and 22h in the later cases.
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
        // The segment of the first MCB is the word just below the list of lists, read here from
        // memory as a second source.
        EXPECT_EQ(snapshot.first_mcb, sim::get<uint16_t>(far_ptr(m.list_of_lists.seg, m.list_of_lists.off - 2)))
            << what;
        FarPtr nul = far_ptr(m.list_of_lists.seg, (uint16_t)(m.list_of_lists.off + c.nul_offset));
        EXPECT_TRUE(same(snapshot.nul_device, nul)) << what;
        EXPECT_TRUE(same(snapshot.nul_device, m.nul)) << what;
        EXPECT_TRUE(same(snapshot.drive_first, m.first_dpb)) << what;
        EXPECT_EQ(snapshot.max_block_size, 512) << what;
        // The walk starts at the table the list of lists points to: the
        // five entries in DOS's own data count with the FILES=30.
        EXPECT_TRUE(same(snapshot.FilesStart, m.first_sft)) << what;
        EXPECT_EQ(snapshot.file_handles, 30) << what;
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
    // A block begins with its link to the next one, so a far pointer written at its address
    // relinks it. The chain is now DOS's own five entries, the 25 that complete FILES=30, and the
    // ten new ones: 40 handles.
    sim::put_far(sft2, sft3);
    sim::put_far(m.fcb_table, fcb2);
    take_snapshot();
    EXPECT_EQ(snapshot.file_handles, 5 + 25 + 10);
    EXPECT_EQ(snapshot.fcb_count, 4 + 3);
    EXPECT_EQ(snapshot.fcb_blocks, 2);

    // No block after the first: DOS's own five entries are all.
    start(3, 30);
    sim::put_far(sim::basic_machine().first_sft, sim::END_OF_CHAIN);
    take_snapshot();
    EXPECT_TRUE(same(snapshot.FilesStart, sim::basic_machine().first_sft));
    EXPECT_EQ(snapshot.file_handles, 5);
}

// A block that links back is counted once, and the walk ends there.
TEST(Snapshot, ChainsThatLoopBackStillEnd) {
    const sim::Machine& m = start(3, 30);
    FarPtr sft2 = sim::get<FileTableHeader>(m.first_sft).next;
    sim::put_far(sft2, sft2);   // the block links to itself
    sim::put_far(m.fcb_table, m.fcb_table);
    sim::put_far(m.buffers, m.buffers);  // the first buffer links to itself
    take_snapshot();
    // No end mark stands in this chain, so a walk that waited for one would not return; the second
    // block adds its 25 entries once.
    EXPECT_EQ(snapshot.file_handles, 5 + 25);
    EXPECT_EQ(snapshot.fcb_blocks, 1);
    EXPECT_EQ(disk_buffer_count(), 1);
}

// The walks count only tables that pass the checks: a null FCB pointer (as
// a FreeDOS kernel keeps it), a count no DOS has, a table over an MCB.
TEST(Snapshot, TablesThatFailTheChecksAreNotCounted) {
    struct Case {
        const char* name;
        // Spoils one thing before the snapshot is taken: the FCB table pointer at 1Ah in the list
        // of lists, or the table's entry count at offset 4, right behind its four-byte link. A
        // pointer to first_mcb - 2 puts the table 32 bytes below the first MCB, so its entries
        // would run over it.
        void (*damage)(const sim::Machine& m);
        // A rejected table gives neither entries nor blocks. The sound case changes nothing and
        // must give 4 and 1, which shows that the zeros come from the damage.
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
    // The literal is split so that the hex escapes do not take in the digits after them, and the
    // length is given because the text begins with a zero byte. Of the eight bytes, 00h, 7Fh and {
    // (7Bh) are dropped while z (7Ah) stays, which leaves 2/31z.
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
    // QEMM answers at C5h, below the first number asked, so it is reached only after the search
    // has wrapped.
    sim::install_qemm(far_ptr(seg, 0), far_ptr(seg, 0x20), 0xC5, 0xD123);
    // Installed after QEMM, so it sees each check first, including the one QEMM answers.
    std::vector<uint8_t>* asked = record_qemm_checks();
    take_snapshot();
    EXPECT_TRUE(snapshot.QEMMInstalled);
    EXPECT_EQ(snapshot.qemm_mux_id, 0xC5);
    EXPECT_EQ(snapshot.qemm_first_umb, 0xD123);
    std::vector<uint8_t> expected;
    // D2h to FFh are 46 numbers, C0h to C5h six more; the search stops at the answer, so C6h to
    // D1h are not asked. The counter is an int because a uint8_t would never pass FFh.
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
    // Without an answer the search gives up after one full round: 46 numbers up to FFh and 18 from
    // C0h to D1h.
    EXPECT_EQ(asked->size(), 64u);
}

TEST(Snapshot, QemmIsNotAskedOffAnAt) {
    sim::MachineOptions o;
    o.machine_id = 0xFE;
    start(3, 30, o);
    uint16_t seg = sim::allocate_block(0x0008, 4);
    // QEMM would answer the very first check, so the empty list shows that none was made on a
    // machine with id FEh.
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
    // No new snapshot is taken after the change: the answer comes from the record as it stands in
    // memory at the time of the call.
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
    // Set after start(), which takes the version from the simulated DOS 5 and clears run_config;
    // take_snapshot() then works as 7.10 over the memory of DOS 5.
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

}  // namespace
