// The recorder writes each page into the snapshot file as its first read
// found it: what DOS changes in a page afterwards (its disk buffers
// reordered by the very file the capture writes) does not reach the
// snapshot, so a walk replays as it ran; the capture's patches show
// instead of what memory holds; calls go out a few at a time, every one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "dosaccess/machine/recorder/snapshot_out.h"
#include "dosaccess/machine/recording.h"
#include "dosaccess/machine/snapshot_format.h"
#include "dosaccess/services.h"
#include "sim/sim_helpers.h"

namespace {

const uint16_t RECORDER = 0x2000;

// What the file holds: memory by linear address, the calls in order.
struct Written {
    std::map<uint32_t, uint8_t> memory;
    std::map<uint32_t, int> chunk_of;     // the memory chunk (0, 1, ...) a byte came in
    std::vector<RecordedCall> calls;
    std::vector<uint32_t> types;
};

uint32_t u32(const std::string& s, size_t at) {
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

Written read_back(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string f = ss.str();
    Written w;
    int memory_chunks = 0;
    for (size_t at = sizeof(SnapshotHeader); at + 12 <= f.size();) {
        const uint32_t type = u32(f, at), n = u32(f, at + 4);
        const std::string d = f.substr(at + 12, n);
        w.types.push_back(type);
        if (type == CHUNK_MEMORY || type == CHUNK_FILL) {
            const uint32_t a = u32(d, 0);
            const uint32_t count = type == CHUNK_FILL ? u32(d, 4) : n - 4;
            for (uint32_t i = 0; i < count; ++i) {
                w.memory[a + i] = (uint8_t)(type == CHUNK_FILL ? d[8] : d[4 + i]);
                w.chunk_of[a + i] = memory_chunks;
            }
            ++memory_chunks;
        }
        if (type == CHUNK_CALLS)
            for (uint32_t i = 0; i < n; i += sizeof(RecordedCall)) {
                RecordedCall c;
                std::memcpy(&c, d.data() + i, sizeof c);
                w.calls.push_back(c);
            }
        at += 12 + n;
    }
    return w;
}

struct RecorderTest : ::testing::Test {
    void SetUp() override {
        sim::build_basic_machine();
        char dir[] = "/tmp/quarn-rec-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        sim::set_current_folder(folder);
        recording_prepare(RECORDER);
        ASSERT_TRUE(snapshot_file_create("T.SNP", (uint16_t)(RECORDER + recording_block_paragraphs())));
    }
    void TearDown() override {
        recording_stop();
        sim::set_current_folder("");
    }
    Written finish() {
        recording_end();
        EXPECT_TRUE(snapshot_file_finish("T.SNP"));
        return read_back(folder + "/T.SNP");
    }
    std::string folder;
};

TEST_F(RecorderTest, APageGoesOutAsItsFirstReadFoundItWithThePatchesOverIt) {
    for (uint16_t i = 0; i < 256; ++i) {
        poke_byte(0x0600, i, (uint8_t)i);
        poke_byte(0x0610, i, 0x00);
    }
    const uint8_t mcb[16] = {'M', 0x34, 0x12, 0x10, 0x00, 0, 0, 0, 0x77, 0x66};
    ASSERT_TRUE(recording_patch(0x60F8, mcb, sizeof mcb));  // across the two pages
    recording_start();
    EXPECT_EQ(peek_byte(0x0600, 0x10), 0x10);
    EXPECT_EQ(peek_byte(0x0600, 0xF8), 0xF8);
    peek_byte(0x0610, 0x80);
    interrupt_call(0x21, 0x3000);   // the walk ends with a call
    poke_byte(0x0600, 0x10, 0x99);  // DOS relinks a buffer after the walk
    EXPECT_EQ(peek_byte(0x0600, 0x10), 0x99);  // the program sees memory as it is
    recording_stop();
    EXPECT_TRUE(page_recorded(0x60));
    EXPECT_TRUE(page_recorded(0x61));
    EXPECT_FALSE(page_recorded(0x62));
    Written w = finish();
    EXPECT_EQ(w.memory[0x6010], 0x10);
    EXPECT_EQ(w.memory[0x60F7], 0xF7);
    EXPECT_EQ(w.memory[0x60F8], 'M');
    EXPECT_EQ(w.memory[0x60F9], 0x34);
    EXPECT_EQ(w.memory[0x60FF], 0x00);
    EXPECT_EQ(w.memory[0x6100], 0x77);  // the patch's end, in the next page
    EXPECT_EQ(w.memory[0x6101], 0x66);
    EXPECT_EQ(w.memory[0x6102], 0x00);
    EXPECT_EQ(w.memory.count(0x6200), 0u);
}

// The file's writes (DOS relinking its buffers as the file grows) come at
// the pass's calls, never between two reads: pages read one after another
// with no call between them go into the file as they were at the last of
// those reads, all from one moment.
TEST_F(RecorderTest, NoPageIsWrittenBetweenTwoReadsOfAWalk) {
    for (uint16_t i = 0; i < 256; ++i) {
        poke_byte(0x0800, i, (uint8_t)i);
        poke_byte(0x0810, i, (uint8_t)~i);
    }
    recording_start();
    peek_byte(0x0800, 0);
    const uint32_t before = snapshot_file_bytes();
    peek_byte(0x0810, 0);
    EXPECT_EQ(snapshot_file_bytes(), before);  // nothing written yet
    interrupt_call(0x21, 0x3000);
    EXPECT_GT(snapshot_file_bytes(), before);   // both pages, before the call
    recording_stop();
    Written w = finish();
    EXPECT_EQ(w.memory[0x8005], 0x05);
    EXPECT_EQ(w.memory[0x8105], 0xFA);
    EXPECT_EQ(w.chunk_of[0x8000] + 1, w.chunk_of[0x8100]);
}

TEST_F(RecorderTest, APageOfOneValueIsOneFill) {
    for (uint16_t i = 0; i < 256; ++i) poke_byte(0x0900, i, 0xF6);
    recording_start();
    peek_byte(0x0900, 0x10);
    peek_byte(0x0900, 0x11);  // read again: nothing more
    recording_stop();
    Written w = finish();
    EXPECT_EQ(std::count(w.types.begin(), w.types.end(), CHUNK_FILL), 1);
    EXPECT_EQ(std::count(w.types.begin(), w.types.end(), CHUNK_MEMORY), 0);
    EXPECT_EQ(w.memory[0x90FF], 0xF6);
    EXPECT_EQ(w.memory.size(), 256u);
}

TEST_F(RecorderTest, TheLastPageOfTheHmaIsCutAt10FFEFh) {
    sim::set_a20(true);
    EXPECT_EQ(record_page_bytes(RECORD_PAGES - 1), 0xF0);
    EXPECT_EQ(record_page_bytes(RECORD_PAGES - 2), RECORD_PAGE_BYTES);
    FarPtr at = record_page_address(RECORD_PAGES - 1);
    EXPECT_EQ(at.seg, 0xFFFF);
    EXPECT_EQ(at.off, 0xFF10);
    poke_byte(0xFFFF, 0xFFFF, 0x42);
    recording_start();
    peek_byte(0xFFFF, 0xFFF0);
    recording_stop();
    Written w = finish();
    EXPECT_EQ(w.memory[0x10FFEF], 0x42);
    EXPECT_EQ(w.memory.count(0x10FFF0), 0u);  // nothing past the HMA's end
    EXPECT_EQ(w.memory.count(0x10FF00), 1u);
}

// Every call goes into the file in the order made, a repeated one too, in
// chunks of a few; the free space of the default drive is the one counted
// before the file grew on it, for DL=0 and its own number alike.
TEST_F(RecorderTest, CallsGoOutInOrderAndTheDefaultDrivesFreeSpaceIsKept) {
    recording_keep_free_clusters(3, 1234);
    recording_start();
    auto call = [](uint16_t ax, uint16_t dx, uint16_t bx_out) {
        Registers in = {}, out = {};
        in.ax = ax;
        in.dx = dx;
        out.ax = 4;
        out.bx = bx_out;
        record_call(RECORD_INT, 0x21, far_ptr(0, 0), in, out);
    };
    for (uint16_t i = 0; i < RECORD_CALL_BATCH + 3; ++i) call(0x3000, i, 7);
    call(0x3000, 0, 8);          // made again, with another answer
    call(0x3600, 0, 1000);       // the default drive
    call(0x3600, 3, 1000);       // C:, the default
    call(0x3600, 4, 1000);       // D:
    recording_stop();
    Written w = finish();
    ASSERT_EQ(w.calls.size(), RECORD_CALL_BATCH + 7u);
    for (uint16_t i = 0; i < RECORD_CALL_BATCH + 3; ++i) EXPECT_EQ(w.calls[i].in.dx, i);
    EXPECT_EQ(w.calls[RECORD_CALL_BATCH + 3].out.bx, 8);
    EXPECT_EQ(w.calls[RECORD_CALL_BATCH + 4].out.bx, 1234);
    EXPECT_EQ(w.calls[RECORD_CALL_BATCH + 5].out.bx, 1234);
    EXPECT_EQ(w.calls[RECORD_CALL_BATCH + 6].out.bx, 1000);
    EXPECT_GT(std::count(w.types.begin(), w.types.end(), CHUNK_CALLS), 1);
}

}  // namespace
