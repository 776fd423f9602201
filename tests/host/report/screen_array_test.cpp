#include <gtest/gtest.h>

#include <string>

#include "sim/builder.h"
#include "support/program_state.h"
#include "sim/sim.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "base/run_config.h"
#include "report/screen_array.h"
#include "console/console.h"
#include "console/out_channel.h"
#include "console/report_display.h"

namespace {

std::string slot(int16_t i) {
    Text79 t = read_slot(i);
    return std::string(t.ch, t.length());
}

class ScreenArray : public ::testing::Test {
protected:
    // The order matters: the store takes its memory from the simulated DOS, so the machine must
    // exist first, and the reset needs an allocated store.
    void SetUp() override {
        sim::build_basic_machine();
        support::reset_program_state();
        screen_array_allocate();
        screen_array_reset();
    }
    void TearDown() override { screen_array_release(); }

    void emit(const std::string& s) {
        out_line.assign(s.c_str());
        emit_line();
    }
};

// A block taken right after the store's own keeps it from growing in place.
void block_growth() {
    // INT 21h function 48h allocates BX paragraphs, here a single one; carry set would mean that
    // DOS refused.
    Registers r = {};
    r.ax = 0x4800;
    r.bx = 1;
    call_interrupt(0x21, r);
    ASSERT_FALSE(carry(r));
}

// Pads with dots to 79 characters, the longest line a slot holds, so that each line costs the full
// 80 bytes.
std::string numbered(int i) {
    std::string s = "line " + std::to_string(i) + " ";
    return s + std::string(79 - s.size(), '.');
}

TEST_F(ScreenArray, WithoutMoreMemoryKeepsAtLeast149FullLinesThenTheErrorLineThenDrops) {
    // SetUp has already let the store grow to 64 KB. Starting over gives the small store again,
    // and the block taken behind it makes the next reset fail to enlarge it.
    screen_array_release();
    screen_array_allocate();
    block_growth();
    screen_array_reset();
    EXPECT_EQ(screen_array_bytes(), 12080u);
    // 150 lines of 80 bytes leave the 80 the error line needs.
    for (int i = 1; i <= 150; ++i) emit(numbered(i));
    EXPECT_EQ(screen_ix, 150);
    EXPECT_EQ(slot(1), numbered(1));
    EXPECT_EQ(slot(150), numbered(150));
    EXPECT_EQ(slot(0), "");
    EXPECT_FALSE(full_flag);

    // The running count on the status row, red on light grey from column 32.
    sim::Screen s = sim::screen();
    // text takes the row first and then the columns, while attr takes the column first.
    EXPECT_EQ(s.text(24, 32, 34), "150");
    EXPECT_EQ(s.attr(32, 24), 0x74);

    // The line that no longer fits is lost and the error line takes its slot. Only the lines after
    // it count as dropped, so dropped_flag is still clear here.
    emit(numbered(151));
    EXPECT_EQ(screen_ix, 151);
    EXPECT_EQ(slot(151), "ERROR => Screen array full, specify less options");
    EXPECT_TRUE(full_flag);
    EXPECT_FALSE(dropped_flag);
    EXPECT_EQ(sim::screen().text(24, 32, 34), "150");  // not updated for the error line

    emit("line 152");
    emit("line 153");
    EXPECT_TRUE(dropped_flag);
    EXPECT_EQ(screen_ix, 151);
    EXPECT_EQ(slot(151), "ERROR => Screen array full, specify less options");
    EXPECT_EQ(slot(152), "");

    screen_array_reset();
    EXPECT_EQ(screen_ix, 0);
    EXPECT_FALSE(full_flag);
    EXPECT_FALSE(dropped_flag);
}

// Without the memory for the whole 64 KB, the store leaves DOS its 4 KB and
// room for the largest block of code the program reads from its file, so
// that the sections and viewers whose code that is still load.
TEST_F(ScreenArray, LeavesRoomForTheCodeBlocksWhenDosHasLittle) {
    uint32_t bytes[2];
    const uint16_t code_paragraphs[2] = {0, 1100};
    for (int k = 0; k < 2; ++k) {
        sim::set_code_block_paragraphs(code_paragraphs[k]);
        screen_array_release();
        screen_array_allocate();
        // 2000 paragraphs free right after the store, none elsewhere.
        const uint16_t hole = dos_allocate(2000);
        ASSERT_NE(hole, 0);
        uint16_t rest_size;
        // No request for FFFFh paragraphs can be met; the call serves to learn the size of the
        // largest free block, which the next call then takes.
        dos_allocate(0xFFFF, rest_size);
        const uint16_t rest = dos_allocate(rest_size);
        ASSERT_NE(rest, 0);
        // Freed only once everything else is taken, so that these 2000 paragraphs are all the
        // store can grow into.
        dos_free(hole);
        screen_array_reset();
        bytes[k] = screen_array_bytes();
        dos_free(rest);
    }
    // Roughly 12080 + 32000 - 4096 = 39984 bytes are expected in the first round. The lower bound
    // makes sure that taking off 1100 paragraphs (17600 bytes) still leaves more than the starting
    // size; otherwise the exact difference below could not hold.
    EXPECT_GT(bytes[0], 12080u + 1100u * 16u);
    EXPECT_LT(bytes[0], 65536u);
    EXPECT_EQ(bytes[1], bytes[0] - 1100u * 16u);
}

TEST_F(ScreenArray, ShortLinesTakeOnlyTheirLength) {
    screen_array_release();
    screen_array_allocate();
    block_growth();
    screen_array_reset();
    // 12080 bytes: 1000 lines of 10 characters (11 bytes each) fit with
    // room for the error line.
    for (int i = 1; i <= 1000; ++i) emit("short " + std::to_string(1000 + i).substr(0, 4));
    EXPECT_EQ(screen_ix, 1000);
    EXPECT_FALSE(full_flag);
    EXPECT_EQ(slot(1), "short 1001");
    EXPECT_EQ(slot(999), "short 1999");
    EXPECT_EQ(slot(1000), "short 2000");
}

TEST_F(ScreenArray, GrowsAtTheResetWhenDosHasTheMemory) {
    EXPECT_EQ(screen_array_bytes(), 65536u);
    // Every third line is empty, which mixes the lengths: 534 full lines of 80 bytes and 266 empty
    // ones of a single byte come to 42986 bytes, well within 64 KB.
    for (int i = 1; i <= 800; ++i) emit(i % 3 == 0 ? std::string() : numbered(i));
    EXPECT_EQ(screen_ix, 800);
    EXPECT_FALSE(full_flag);
    for (int i : {1, 2, 3, 15, 16, 17, 31, 32, 33, 500, 799, 800})
        EXPECT_EQ(slot((int16_t)i), i % 3 == 0 ? std::string() : numbered(i)) << i;
    EXPECT_EQ(slot(801), "");

    // A rewrite in place keeps the stored length.
    Text79 t;
    t = "rewritten and longer than the line it replaces...............................";
    write_slot(4, t);
    std::string kept(t.ch, t.length());
    // Neither 4 nor 5 is divisible by 3, so both slots were stored with 79 characters, and a
    // shorter text comes back filled up with blanks. Slot 7 shows that the lines behind them stay
    // intact.
    EXPECT_EQ(slot(4), kept + std::string(79 - kept.size(), ' '));
    t = "short";
    write_slot(5, t);
    EXPECT_EQ(slot(5), "short" + std::string(74, ' '));
    EXPECT_EQ(slot(7), numbered(7));
}

TEST_F(ScreenArray, LinesAreCutTo79Characters) {
    out_line = std::string(100, 'x').c_str();
    emit_line();
    EXPECT_EQ(slot(1), std::string(79, 'x'));
}

// The first 14 columns (4 for the segment, 6 blanks, 4 for the size) are blanked when they repeat
// the line above or follow an empty line. The other cases each break one condition: the option is
// on, the line starts with a letter up to F, the six blanks are there, and the start is the same.
TEST_F(ScreenArray, AdapterSegmentRuleBlanksRepeatedColumns) {
    const std::string area = "C000      1000 ROM expansions";
    const std::string run = "C000      1000     in use     , 65536 Bytes";
    struct Case {
        const char* name;
        bool selected;
        std::string prev;
        std::string line;
        std::string stored;
    } cases[] = {
        {"repeat of the line above", true, area, run, std::string(14, ' ') + run.substr(14)},
        {"not selected", false, area, run, run},
        {"after an empty line", true, "", "D000      1000 not in use", std::string(15, ' ') + "not in use"},
        {"digit first", true, "9000      1000 a", "9000      1000 b", "9000      1000 b"},
        {"letter after F", true, "G000      1000 a", "G000      1000 b", "G000      1000 b"},
        {"no six blanks", true, "C000      1000 a", "C000 xxxxx1000 b", "C000 xxxxx1000 b"},
        {"other start", true, area, "C800      0800   VGA", "C800      0800   VGA"},
    };
    for (const Case& c : cases) {
        // Brings the numbering back to the start, so that the line under test lands in slot 3 each
        // time.
        screen_array_reset();
        sel.sel_adapter_segment = c.selected;
        emit("ADAPTER SEGMENT");
        emit(c.prev);
        emit(c.line);
        EXPECT_EQ(slot(3), c.stored) << c.name;
    }
}

TEST_F(ScreenArray, AdapterSegmentRuleLeavesTheThirdRepeatAlone) {
    sel.sel_adapter_segment = true;
    const std::string line = "C000      1000 ROM expansions";
    emit("ADAPTER SEGMENT");
    emit(line);
    emit(line);
    emit(line);
    EXPECT_EQ(slot(3), std::string(14, ' ') + line.substr(14));
    // The comparison is with the line as stored: slot 3 now begins with blanks, so the next repeat
    // no longer matches and keeps its columns.
    EXPECT_EQ(slot(4), line);
    // Slot 0 reads as an empty line, so even the first line of a report follows the rule.
    screen_array_reset();
    emit(line);
    EXPECT_EQ(slot(1), std::string(14, ' ') + line.substr(14));
}

// The line above is the one in the store now: not one from before the
// reset, and the rewritten text when the last line was written again.
TEST_F(ScreenArray, AdapterSegmentRuleComparesWithTheLineAboveAsStoredNow) {
    sel.sel_adapter_segment = true;
    emit("C000      1000 a");
    screen_array_reset();
    emit("D000      1000 b");
    EXPECT_EQ(slot(1), std::string(15, ' ') + "b");

    screen_array_reset();
    emit("ADAPTER SEGMENT");
    emit("C000      1000 a");
    write_slot(2, Text79("D000      1000 a"));
    emit("D000      1000 b");
    EXPECT_EQ(slot(3), std::string(15, ' ') + "b");
    emit("E000      1000 c");
    EXPECT_EQ(slot(4), "E000      1000 c");
}

TEST_F(ScreenArray, EmitFieldPutsTheColonAtColumn25Or50) {
    emit_field("Version", "5.00");
    // A label too long for column 25 gets its colon right behind it, without padding.
    emit_field(std::string(30, 'L').c_str(), "v");
    emit_field("   Indented", "x");
    EXPECT_EQ(slot(1), "Version" + std::string(17, ' ') + ": 5.00");
    EXPECT_EQ(slot(1).find(':'), 24u);
    EXPECT_EQ(slot(2), std::string(30, 'L') + ": v");
    EXPECT_EQ(slot(3).find(':'), 49u);
}

TEST_F(ScreenArray, DebugModeEchoesEveryLineAndWaitsForTheSpaceBar) {
    run_config.debug_mode = true;
    sim::redirect_keys("ab  ");
    console_init();
    emit_blank();
    emit("second");
    sim::Screen s = sim::screen();
    std::string all = s.all_text();
    EXPECT_NE(all.find("screen_ix: 1\n<empty line>"), std::string::npos) << all;
    EXPECT_NE(all.find("screen_ix: 2\nsecond"), std::string::npos) << all;
    // The first line takes "a", "b" and a blank, the second line the other blank.
    EXPECT_EQ(sim::redirected_bytes_read(), 4u);  // "a" and "b" were read and ignored
    EXPECT_EQ(s.text(24, 32, 34), "   ");         // no running count in debug mode
}

TEST_F(ScreenArray, DebugModeWithFileOutputWritesEveryLineUnchanged) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/quarn-sa-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    sim::set_current_folder(dir);
    run_config.debug_mode = true;
    sel.output_dest = OUTPUT_FILE;
    sel.sel_adapter_segment = true;
    // Debug mode waits for a space after each line; 160 are enough for the 152 lines emitted
    // below.
    sim::redirect_keys(std::string(160, ' '));
    console_init();
    ASSERT_TRUE(channel_open(OUTPUT_FILE, "QUARN.LST"));
    emit("ADAPTER SEGMENT");
    emit("C000      1000 a");
    emit("C000      1000 b");
    for (int i = 4; i <= 152; ++i) emit("l" + std::to_string(i));
    channel_close();
    EXPECT_FALSE(channel_take_error());
    FILE* f = fopen((std::string(dir) + "/QUARN.LST").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string content;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
    fclose(f);
    // The file gets the third line with its columns, while slot 3 holds it blanked: the rule
    // changes only what is stored. The three lines take 17 + 18 + 18 = 53 bytes with their line
    // ends.
    EXPECT_EQ(content.substr(0, 53), "ADAPTER SEGMENT\r\nC000      1000 a\r\nC000      1000 b\r\n");
    EXPECT_NE(content.find("l152\r\n"), std::string::npos);  // dropped, still written
    EXPECT_EQ(slot(3), std::string(15, ' ') + "b");
}

}  // namespace
