#include "viewer_fixture.h"

namespace {

using viewertest::attr;
using viewertest::PRESS_ANY_KEY;
using viewertest::SEGMENT_PROMPT;
using viewertest::user;

const uint8_t BAR = 0x70;          // black on light grey
const uint8_t PRESS_BAR = 0x74;    // red on light grey

// 16 bytes of text with one control byte, and 16 bytes A..P.
void put_sample(uint16_t seg, uint16_t off) {
    sim::poke_bytes(seg, off, std::string("QUARN viewer ok\x07", 16));
    sim::poke_bytes(seg, (uint16_t)(off + 16), "ABCDEFGHIJKLMNOP");
}

class ViewerConventional : public viewertest::ViewerTest {
protected:
    // Segment, offset and paragraphs typed at the prompts, then the
    // hexadecimal question answered with key.
    viewertest::UserKeys range(const std::string& seg, const std::string& off, const std::string& paras,
                               const std::string& hex_key = "\r") {
        return user().answer(seg).answer(off).answer(paras).type(hex_key);
    }
    int view(const viewertest::UserKeys& keys) { return run(keys, [] { conventional_viewer(); }); }
};

TEST_F(ViewerConventional, HexLinesShowAddressBytesAndCharactersInTheirColours) {
    put_sample(0x1000, 0);
    view(range("1000", "", "2"));
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(row(1), std::string(" Keys : \x19 PgDn End=Continuous output  0..9=Output delay  Esc=Exit") +
                          std::string(15, ' '));
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(cell_attr(col, 1), BAR) << col;
    EXPECT_EQ(line(2), "1000:0000  51 55 41 52 4E 20 76 69 65 77 65 72 20 6F 6B 07   QUARN viewer ok.");
    EXPECT_EQ(line(3), "1000:0010  41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50   ABCDEFGHIJKLMNOP");
    EXPECT_EQ(line(2).size(), 77u);
    EXPECT_EQ(line(4), "");
    EXPECT_EQ(cell_attr(1, 2), attr(CYAN));
    EXPECT_EQ(cell_attr(9, 2), attr(CYAN));
    EXPECT_EQ(cell_attr(12, 2), attr(LIGHT_GREY));
    EXPECT_EQ(cell_attr(59, 2), attr(LIGHT_GREY));
    EXPECT_EQ(cell_attr(62, 2), attr(WHITE));
    EXPECT_EQ(cell_attr(77, 2), attr(WHITE));
    // Every cell of the two rows: the blanks after an address and after the
    // hex values in their colour, the rest of a row cleared in the colour
    // the line before left (the window's grey, then white).
    for (int r = 2; r <= 3; ++r) {
        for (int col = 1; col <= 80; ++col) {
            uint8_t want = col <= 11 ? attr(CYAN) : col <= 61 ? attr(LIGHT_GREY) : col <= 77 ? attr(WHITE)
                           : r == 2 ? attr(LIGHT_GREY) : attr(WHITE);
            EXPECT_EQ(cell_attr(col, r), want) << col << "," << r;
        }
    }
    EXPECT_EQ(line(24), PRESS_ANY_KEY);
    EXPECT_EQ(cell_attr(1, 24), PRESS_BAR);
    EXPECT_EQ(line(25), "");
    EXPECT_TRUE(screen.cursor_hidden);
}

TEST_F(ViewerConventional, PromptsFillShortAnswersAndAskAgainForBadOnes) {
    struct Case {
        const char* typed;
        bool accepted;
        const char* shown;   // row 2 after the answer
    } cases[] = {
        {"1", true, "Enter Segment address       [none] => 0001"},
        {"abcd", true, "Enter Segment address       [none] => ABCD"},
        {"b80", true, "Enter Segment address       [none] => 0B80"},
        {"12345", false, "Enter Segment address       [none] =>"},
        {"12G4", false, "Enter Segment address       [none] =>"},
        {"1 2", false, "Enter Segment address       [none] =>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        view(user().answer(c.typed));
        ASSERT_TRUE(ran_out);
        EXPECT_EQ(line(1), " DISPLAY RAM CONTENTS");
        EXPECT_EQ(line(2), c.shown);
        EXPECT_EQ(line(3), c.accepted ? "Enter Offset address        [0000] =>" : "");
        EXPECT_FALSE(screen.cursor_hidden);
    }
}

TEST_F(ViewerConventional, EmptyAnswersTakeTheDefaultsAndAnEmptySegmentEnds) {
    view(user().answer("2000").enter());
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(line(3), "Enter Offset address        [0000] => 0000");
    EXPECT_EQ(line(4), "Enter No. of paragraphs     [FFFF] =>");

    EXPECT_EQ(view(user().enter()), -1);
    EXPECT_FALSE(ran_out);
}

TEST_F(ViewerConventional, AfterADumpThePromptsComeAgainUntilTheSegmentIsLeftEmpty) {
    put_sample(0x1000, 0);
    // The dump, any key at its end, then the prompts of the next pass.
    view(range("1000", "", "1").type("x"));
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(line(1), " DISPLAY RAM CONTENTS");
    EXPECT_EQ(line(2), SEGMENT_PROMPT);

    EXPECT_EQ(view(range("1000", "", "1").type("x").enter()), -1);
}

TEST_F(ViewerConventional, WithoutHexOnlyPrintableBytesAreShownSixtyFourToALine) {
    std::string bytes(16, '\0');
    bytes += std::string(80, 'A');
    bytes[20] = '\x01';   // skipped: the first line takes one more byte
    sim::poke_bytes(0x1000, 0, bytes);
    view(range("1000", "", "6", "n"));
    ASSERT_TRUE(ran_out);
    // The first line starts where its first byte was read, skipped or not.
    EXPECT_EQ(line(2), "1000:0000  " + std::string(64, 'A'));
    EXPECT_EQ(cell_attr(1, 2), attr(CYAN));
    EXPECT_EQ(cell_attr(12, 2), attr(WHITE));
    // The rest follows the last address read, shown in light red.
    EXPECT_EQ(line(3), "1000:0060  " + std::string(15, 'A'));
    EXPECT_EQ(cell_attr(1, 3), attr(LIGHT_RED));
    EXPECT_EQ(cell_attr(12, 3), attr(WHITE));
    EXPECT_EQ(line(4), "");
    EXPECT_EQ(line(24), PRESS_ANY_KEY);
}

// Without hexadecimal values a full window waits once a page, as with
// them, not once a byte: one PgDn shows the rest of 24 lines.
TEST_F(ViewerConventional, WithoutHexAFullWindowWaitsOnceAPage) {
    sim::poke_bytes(0x3000, 0, std::string(0x600, 'A'));
    view(range("3000", "", "60", "n").pgdn());
    // The new page holds the last two of the 24 lines.
    EXPECT_EQ(line(2), "3000:0580  " + std::string(64, 'A'));
    EXPECT_EQ(line(3), "3000:05C0  " + std::string(64, 'A'));
    EXPECT_EQ(line(24), PRESS_ANY_KEY);
}

TEST_F(ViewerConventional, WithoutHexABlockOfZerosShowsOnlyTheMovingAddress) {
    view(range("2000", "", "2", "N"));
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(line(2), "2000:0020");
    EXPECT_EQ(cell_attr(1, 2), attr(LIGHT_RED));
    for (int r = 3; r <= 23; ++r) EXPECT_EQ(line(r), "") << r;
    EXPECT_EQ(line(24), PRESS_ANY_KEY);
}

TEST_F(ViewerConventional, DumpGoesOnInTheNextSegmentAfterOffsetFFFF) {
    struct Case {
        const char* seg;
        const char* off;
        const char* first;
        const char* second;
    } cases[] = {
        {"1000", "FFF0", "1000:FFF0", "2000:0000"},
        // A line that crosses the segment's end keeps the address of its
        // first byte.
        {"1000", "FFF8", "1000:FFF8", "2000:0008"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.off);
        view(range(c.seg, c.off, "2"));
        ASSERT_TRUE(ran_out);
        EXPECT_EQ(text(2, 1, 9), c.first);
        EXPECT_EQ(text(3, 1, 9), c.second);
        EXPECT_EQ(line(4), "");
    }
}

TEST_F(ViewerConventional, TheLastByteOfTheFirstMegabyteEndsTheDump) {
    sim::poke_bytes(0xFFF0, 0xF0, "last line here!!");
    view(range("FFF0", "", "FFFF"));
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(text(2, 1, 9), "FFF0:0000");
    EXPECT_EQ(line(17), "FFF0:00F0  6C 61 73 74 20 6C 69 6E 65 20 68 65 72 65 21 21   last line here!!");
    EXPECT_EQ(line(18), "");
    EXPECT_EQ(line(19), "<End-of-Conventional-Memory>");
    EXPECT_EQ(cell_attr(1, 19), attr(LIGHT_RED));
    EXPECT_EQ(line(24), PRESS_ANY_KEY);
}

TEST_F(ViewerConventional, PagedOutputWaitsAtTheLastRowForPgDnDownEndOrEsc) {
    // 30 paragraphs: 22 lines fill rows 2..23, the cursor waits on row 24.
    auto dump = [&](const viewertest::UserKeys& keys) { view(keys); };
    dump(range("3000", "", "1E"));
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(text(2, 1, 9), "3000:0000");
    EXPECT_EQ(text(23, 1, 9), "3000:0150");
    EXPECT_EQ(line(24), "");

    // Keys that are not accepted are dropped.
    dump(range("3000", "", "1E").type("x").type("\r").ext(72).down());
    EXPECT_EQ(text(2, 1, 9), "3000:0010");
    EXPECT_EQ(text(23, 1, 9), "3000:0160");

    dump(range("3000", "", "1E").pgdn());
    EXPECT_EQ(text(2, 1, 9), "3000:0160");
    EXPECT_EQ(text(9, 1, 9), "3000:01D0");
    EXPECT_EQ(line(10), "");
    EXPECT_EQ(line(24), PRESS_ANY_KEY);

    // Esc ends the dump without the press-any-key bar: the prompts again.
    dump(range("3000", "", "1E").esc());
    EXPECT_EQ(line(1), " DISPLAY RAM CONTENTS");
    EXPECT_EQ(line(2), SEGMENT_PROMPT);
}

TEST_F(ViewerConventional, EndSwitchesToContinuousOutputWithItsDelay) {
    view(range("3000", "", "1E").end());
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(line(1), std::string(" Keys : \x19 PgDn End=Paged output       0..9=Output delay  Esc=Exit"));
    EXPECT_EQ(cell_attr(40, 1), BAR);
    // No more waits: the window scrolled up to the last line.
    EXPECT_EQ(text(23, 1, 9), "3000:01D0");
    EXPECT_EQ(line(24), PRESS_ANY_KEY);
    // 1500 ms after the line where End was pressed and after each of the
    // eight lines that followed.
    EXPECT_GE(sim::clock_us() - start_us, 9 * 1500000ull);
    EXPECT_LT(sim::clock_us() - start_us, 10 * 1500000ull);

    // A machine that is not an AT pauses 900 ms.
    snapshot.MachineId = 0xFE;
    view(range("3000", "", "1E").end());
    EXPECT_GE(sim::clock_us() - start_us, 9 * 900000ull);
    EXPECT_LT(sim::clock_us() - start_us, 10 * 900000ull);
}

TEST_F(ViewerConventional, EndDuringContinuousOutputGoesBackToPagedOutput) {
    view(range("3000", "", "40").end().during_output(sim::KEY_END));
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(line(1), std::string(" Keys : \x19 PgDn End=Continuous output  0..9=Output delay  Esc=Exit"));
    // One line after the switch, then the wait at the last row, with no
    // delay any more.
    EXPECT_EQ(text(23, 1, 9), "3000:0160");
    EXPECT_EQ(line(24), "");
    EXPECT_LT(sim::clock_us() - start_us, 2 * 1500000ull);
}

TEST_F(ViewerConventional, EachDumpStartsPagedAndItsKeyBarSaysSo) {
    // The first dump switched to continuous output; the next one waits at
    // the last row again, and its key bar offers continuous output.
    view(range("3000", "", "1E").end().type("x").answer("3000").answer("").answer("1E").type("\r"));
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(line(1), std::string(" Keys : \x19 PgDn End=Continuous output  0..9=Output delay  Esc=Exit"));
    EXPECT_EQ(text(23, 1, 9), "3000:0150");
    EXPECT_EQ(line(24), "");
    // The paged dump has no delay after its lines: only the first dump's
    // nine pauses went by.
    EXPECT_LT(sim::clock_us() - start_us, 10 * 1500000ull);
}

TEST_F(ViewerConventional, DigitKeysDuringOutputSetTheDelayAfterEachLine) {
    struct Case {
        std::vector<std::string> pressed;   // during the first, second... line
        uint64_t delay_us;
    } cases[] = {
        {{"5"}, 3 * 500000ull},
        {{"5", "x"}, 500000ull},
        {{"9"}, 3 * 900000ull},
        {{"0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressed[0]);
        viewertest::UserKeys keys = range("1000", "", "3");
        for (const std::string& k : c.pressed) keys.during_output(k);
        view(keys);
        ASSERT_TRUE(ran_out);
        EXPECT_EQ(text(4, 1, 9), "1000:0020");
        EXPECT_GE(sim::clock_us() - start_us, c.delay_us);
        EXPECT_LT(sim::clock_us() - start_us, c.delay_us + 100000);
    }
}

TEST_F(ViewerConventional, EscDuringOutputEndsTheDumpAtTheNextLine) {
    view(range("1000", "", "10").during_output("\x1b"));
    ASSERT_TRUE(ran_out);
    // The next pass's prompts, not the press-any-key bar.
    EXPECT_EQ(line(1), " DISPLAY RAM CONTENTS");
    EXPECT_EQ(line(2), SEGMENT_PROMPT);
    EXPECT_EQ(keys_left, 0u);
}

}  // namespace
