// The recorder keeps every page as the first read found it: what DOS
// changes in a page afterwards (its disk buffers reordered by a file the
// program writes) does not reach the snapshot, so a walk replays as it ran.
#include <gtest/gtest.h>

#include <vector>

#include "dosaccess/machine/recording.h"
#include "sim/sim_helpers.h"

namespace {

const uint16_t RECORDER = 0x2000;
const uint16_t STORE = 0x4000;

struct RecorderTest : ::testing::Test {
    void SetUp() override { sim::build_basic_machine(); }
    void TearDown() override { recording_stop(); }

    std::vector<uint8_t> copy_of(uint16_t page) {
        std::vector<uint8_t> out(RECORD_PAGE_BYTES, 0xEE);
        held = recorded_page_copy(page, out.data());
        return out;
    }
    bool held = false;
};

TEST_F(RecorderTest, APageIsKeptAsItsFirstReadFoundIt) {
    for (uint16_t i = 0; i < 256; ++i) poke_byte(0x0600, i, (uint8_t)i);
    recording_start(RECORDER);
    recording_keep_pages(STORE, 16);
    EXPECT_EQ(peek_byte(0x0600, 0x10), 0x10);
    poke_byte(0x0600, 0x10, 0x99);  // DOS relinks a buffer after the walk
    EXPECT_EQ(peek_byte(0x0600, 0x10), 0x99);
    recording_stop();
    std::vector<uint8_t> page = copy_of(0x60);
    ASSERT_TRUE(held);
    EXPECT_EQ(page[0x10], 0x10);
    EXPECT_EQ(page[0xFF], 0xFF);
    EXPECT_TRUE(page_recorded(0x60));
    EXPECT_EQ(recorded_page_slots(), 1);
}

TEST_F(RecorderTest, PagesOfOneValueTakeNoSlotAndAFullStoreOnlyMarks) {
    for (uint16_t i = 0; i < 256; ++i) {
        poke_byte(0x0700, i, 0x00);
        poke_byte(0x0710, i, (uint8_t)(i + 1));
        poke_byte(0x0720, i, (uint8_t)(i + 2));
    }
    recording_start(RECORDER);
    recording_keep_pages(STORE, 1);
    peek_byte(0x0700, 0x80);  // zeros
    peek_byte(0x0710, 0x80);  // the one slot
    peek_byte(0x0720, 0x80);  // no room
    recording_stop();
    EXPECT_EQ(recorded_page_slots(), 1);
    std::vector<uint8_t> zeros = copy_of(0x70);
    EXPECT_TRUE(held);
    EXPECT_EQ(zeros, std::vector<uint8_t>(RECORD_PAGE_BYTES, 0));
    EXPECT_EQ(copy_of(0x71)[0], 1);
    EXPECT_TRUE(held);
    copy_of(0x72);
    EXPECT_FALSE(held);
    EXPECT_TRUE(page_recorded(0x72));
}

TEST_F(RecorderTest, TheLastPageOfTheHmaIsCutAt10FFEFh) {
    sim::set_a20(true);
    EXPECT_EQ(record_page_bytes(RECORD_PAGES - 1), 0xF0);
    EXPECT_EQ(record_page_bytes(RECORD_PAGES - 2), RECORD_PAGE_BYTES);
    FarPtr at = record_page_address(RECORD_PAGES - 1);
    EXPECT_EQ(at.seg, 0xFFFF);
    EXPECT_EQ(at.off, 0xFF10);
    poke_byte(0xFFFF, 0xFFFF, 0x42);
    recording_start(RECORDER);
    recording_keep_pages(STORE, 4);
    peek_byte(0xFFFF, 0xFFF0);
    recording_stop();
    std::vector<uint8_t> page = copy_of(RECORD_PAGES - 1);
    ASSERT_TRUE(held);
    EXPECT_EQ(page[0xEF], 0x42);
    EXPECT_EQ(page[0xF0], 0xEE);  // nothing written past the HMA's end
}

}  // namespace
