// The one reader of the list of lists: every field at its own version's
// offset, checked against where the builder put the tables, and the
// fields a version does not have left zero.
#include <gtest/gtest.h>

#include "dosaccess/list_of_lists.h"
#include "dosaccess/snapshot_fixture.h"

namespace {

using namespace snapshot_test;

TEST(ListOfLists, EachVersionsFieldsAtItsOwnOffsets) {
    struct Case {
        uint8_t major, minor;
        bool dos3, dos4;
    } cases[] = {{2, 11, false, false}, {3, 0, true, false}, {3, 30, true, false},
                 {4, 1, true, true},    {5, 0, true, true},  {6, 22, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        sim::MachineOptions o;
        o.lastdrive = 7;
        o.buffers = 12;
        const sim::Machine& m = start(c.major, c.minor, o);
        snapshot.DosInfoTable = get_list_of_lists();
        LolView v = read_list_of_lists();
        EXPECT_TRUE(same(v.first_dpb, m.first_dpb));
        EXPECT_TRUE(same(v.first_sft, m.first_sft));
        EXPECT_TRUE(same(v.buffers, m.buffers));
        EXPECT_EQ(v.max_sector_bytes, 512);
        EXPECT_EQ(v.block_devices, 3);
        EXPECT_EQ(linear(m.list_of_lists) + v.nul_offset, linear(m.nul));
        EXPECT_EQ(first_mcb_of(snapshot.DosInfoTable), m.first_mcb);
        if (c.dos3) {
            EXPECT_TRUE(same(v.cds, m.cds));
            EXPECT_TRUE(same(v.fcb_table, m.fcb_table));
            EXPECT_EQ(v.lastdrive, 7);
        } else {
            EXPECT_TRUE(is_null(v.cds));
            EXPECT_TRUE(is_null(v.fcb_table));
            EXPECT_EQ(v.lastdrive, 0);
        }
        EXPECT_EQ(v.buffers_x, c.dos4 ? 12 : 0);
    }
}

}  // namespace
