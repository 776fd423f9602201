// Which vectors point into an area: the live table and the saved table of
// watched vectors that changed since start, listed under the area.
#include "interrupts_fixture.h"

namespace interrupts_test {
namespace {

const std::string IN15(15, ' ');
const std::string IN26(26, ' ');

class VectorOwners : public InterruptsTest {
protected:
    void SetUp() override {
        start();
        sel.sel_interrupts = true;
    }
    // The vectors read as a report starts, both tables over the area, then
    // the lines, as the sections call them.
    std::vector<std::string> area_lines(uint16_t seg, uint16_t paras) {
        screen_array_reset();
        read_cycle_vectors();
        test_vectors(LIVE_TABLE, seg, paras);
        test_vectors(SAVED_TABLE, seg, paras);
        list_vectors();
        return report();
    }
};

TEST_F(VectorOwners, FiveVectorsGiveAFullLineAndAContinuationUnderTheFirstEntry) {
    sim::set_vector(0x60, far_ptr(0x6000, 0x0010));
    sim::set_vector(0x61, far_ptr(0x6001, 0x0020));
    sim::set_vector(0x62, far_ptr(0x6080, 0x0100));
    sim::set_vector(0x63, far_ptr(0x6000, 0x0FF0));
    sim::set_vector(0xF1, far_ptr(0x60FF, 0x000F));
    keep_startup_vectors();
    collect_saved_vectors();
    EXPECT_EQ(joined(area_lines(0x6000, 0x100)),
              joined({IN15 + "Interrupts 60=6000:0010 61=6001:0020 62=6080:0100 63=6000:0FF0 ",
                      IN26 + "F1=60FF:000F "}));
}

// Attribution goes by linear address; a handler at offset 0 or in segment 0
// belongs to no area.
TEST_F(VectorOwners, AreaBoundsAndHandlersAtOffsetOrSegmentZero) {
    struct Case {
        FarPtr vector;
        uint16_t seg, paras;
        bool attributed;
    };
    const Case cases[] = {
        {far_ptr(0x6000, 0x0001), 0x6000, 0x100, true},   // first paragraph
        {far_ptr(0x60FF, 0x000F), 0x6000, 0x100, true},   // last byte
        {far_ptr(0x60FF, 0x0010), 0x6000, 0x100, false},  // first byte after the area
        {far_ptr(0x6100, 0x0001), 0x6000, 0x100, false},  // paragraph after it
        {far_ptr(0x5FFF, 0x000F), 0x6000, 0x100, false},  // byte before it
        {far_ptr(0x5FFF, 0x0015), 0x6000, 0x100, true},   // segment - 1 form
        {far_ptr(0x6001, 0x0000), 0x6000, 0x100, false},  // offset 0000
        {far_ptr(0x0000, 0x1010), 0x0100, 0x010, false},  // segment 0000
        {far_ptr(0x00FF, 0x0011), 0x0100, 0x010, true},
        {far_ptr(0x0000, 0x0010), 0x0000, 0x000, false},  // an area of no paragraphs
        // The 2 KB that hold a handler are no area's: 6000:0810 is 60810h.
        {far_ptr(0x6000, 0x0810), 0x6000, 0x081, false},
        {far_ptr(0x6000, 0x0810), 0x6081, 0x001, true},
        {far_ptr(0x6000, 0x0810), 0x6082, 0x07E, false},
        {far_ptr(0x8FFF, 0x000F), 0x1000, 0x8000, true},  // last byte of a large area
        // The HMA, up to FFFF:FFFF (10FFEFh), and areas that run past it.
        {far_ptr(0xFFFF, 0x0010), 0xFFFF, 0x001, false},
        {far_ptr(0xFFFF, 0x0010), 0xFFFF, 0x002, true},
        {far_ptr(0xFFFF, 0xFFFF), 0xFFFF, 0x1000, true},
        {far_ptr(0xFFFF, 0xFFFF), 0xFFFF, 0xFFF, false},
        {far_ptr(0xF000, 0xFFFF), 0xFFF0, 0xFFFF, true},
        {far_ptr(0xFFFF, 0xFFFF), 0xF000, 0xFFFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(address(c.vector) + " in " + hex4(c.seg) + "/" + hex4(c.paras));
        sim::set_vector(0x60, c.vector);
        std::vector<std::string> lines = area_lines(c.seg, c.paras);
        std::string entry = "60=" + address(c.vector) + " ";
        bool shown = joined(lines).find(entry) != std::string::npos;
        EXPECT_EQ(shown, c.attributed) << joined(lines);
    }
}

// The five bytes at 0000:00C0 (where vectors 30h and 31h would be) are the
// far jump EAh oooo ssss of the CP/M-style call entry: the area it leads
// into says so, and neither 30h nor 31h is taken for a vector of any area.
// Without EAh there, they are vectors like any other.
TEST_F(VectorOwners, TheCpmJumpAt00C0IsNoVectors) {
    struct Case {
        uint8_t opcode;
        uint16_t area;
        std::vector<std::string> lines;
    } cases[] = {
        {0xEA, 0x6300, {IN15 + "CP/M call jump      6012:3456 (0000:00C0, not vectors 30h-31h)"}},
        // The jump's bytes read as vectors: 30h = 1234:56EA (bytes EA 56 34
        // 12), 31h = 3412:0060 (bytes 60 00 12 34).
        {0xEA, 0x1794, {}},
        {0xEA, 0x3418, {}},
        {0x00, 0x1794, {IN15 + "Interrupts 30=1234:5600 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex4(c.area));
        sim::put_byte(far_ptr(0, 0xC0), c.opcode);
        sim::put_word(far_ptr(0, 0xC1), 0x3456);
        sim::put_word(far_ptr(0, 0xC3), 0x6012);
        sim::put_byte(far_ptr(0, 0xC5), 0x00);
        sim::put_word(far_ptr(0, 0xC6), 0x3412);
        EXPECT_EQ(joined(area_lines(c.area, 0x100)), joined(c.lines));
    }
}

// Watched vectors are saved only when segment and offset both changed; the
// saved line shows the start-up value under the area it points into.
TEST_F(VectorOwners, SavedTableHoldsWatchedVectorsWhoseSegmentAndOffsetChanged) {
    sim::set_vector(0x00, far_ptr(0, 0));
    sim::set_vector(0x02, far_ptr(0x6000, 0x0500));
    sim::set_vector(0x1B, far_ptr(0x5000, 0x0010));
    sim::set_vector(0x23, far_ptr(0x6000, 0x0100));
    sim::set_vector(0x24, far_ptr(0x6000, 0x0200));
    sim::set_vector(0x3F, far_ptr(0x6000, 0x0300));
    sim::set_vector(0x75, far_ptr(0x6000, 0x0400));
    sim::set_vector(0x60, far_ptr(0x6000, 0x0600));
    keep_startup_vectors();

    sim::set_vector(0x00, far_ptr(0x7000, 0x0120));  // nothing kept at start
    sim::set_vector(0x02, far_ptr(0x7000, 0x0130));  // both changed
    sim::set_vector(0x1B, far_ptr(0x7000, 0x0140));  // both changed
    sim::set_vector(0x23, far_ptr(0x7000, 0x0110));  // both changed
    sim::set_vector(0x3F, far_ptr(0x7000, 0x0300));  // offset kept
    sim::set_vector(0x75, far_ptr(0x6000, 0x0410));  // segment kept
    sim::set_vector(0x60, far_ptr(0x7000, 0x0150));  // not watched
    collect_saved_vectors();

    EXPECT_EQ(joined(area_lines(0x6000, 0x100)),
              joined({IN15 + "Interrupts 24=6000:0200 75=6000:0410 ",
                      IN15 + "Saved irt  02=6000:0500 23=6000:0100 "}));
    EXPECT_EQ(joined(area_lines(0x7000, 0x100)),
              joined({IN15 + "Interrupts 00=7000:0120 02=7000:0130 1B=7000:0140 23=7000:0110 ",
                      IN26 + "3F=7000:0300 60=7000:0150 "}));
    EXPECT_EQ(joined(area_lines(0x5000, 0x100)), joined({IN15 + "Saved irt  1B=5000:0010 "}));
}

// A resident that takes over INT 21h and chains to DOS: DOS's handler is
// the saved owner, the resident the live one.
TEST_F(VectorOwners, ResidentHookingDosShowsDosAsTheSavedOwner) {
    FarPtr dos21 = sim::get_vector(0x21);
    keep_startup_vectors();
    sim::install_resident(0x21, far_ptr(0x6000, 0x0040), [](Registers&) { return false; });
    collect_saved_vectors();
    EXPECT_EQ(joined(area_lines(0x6000, 0x100)), joined({IN15 + "Interrupts 21=6000:0040 "}));
    uint16_t para = (uint16_t)(dos21.seg + dos21.off / 16);
    std::vector<std::string> dos_lines = area_lines(para, 1);
    ASSERT_FALSE(dos_lines.empty());
    EXPECT_EQ(dos_lines.back(), IN15 + "Saved irt  21=" + address(dos21) + " ");
}

TEST_F(VectorOwners, NothingIsListedWithoutInterruptsSelected) {
    sim::set_vector(0x60, far_ptr(0x6000, 0x0010));
    keep_startup_vectors();
    collect_saved_vectors();
    test_vectors(LIVE_TABLE, 0x6000, 0x100);
    test_vectors(SAVED_TABLE, 0x6000, 0x100);
    sel.sel_interrupts = false;
    list_vectors();
    EXPECT_EQ(screen_ix, 0);
}

// More vectors than 22 lines of four point into one area: every one is
// listed.
TEST_F(VectorOwners, AnAreaOwningHundredVectorsListsThemAll) {
    for (unsigned v = 0x80; v < 0x80 + 100; ++v) sim::set_vector((uint8_t)v, far_ptr(0x6000, (uint16_t)(v * 2)));
    keep_startup_vectors();
    collect_saved_vectors();
    std::vector<std::string> lines = area_lines(0x6000, 0x100);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], IN15 + "Interrupts 80=6000:0100 81=6000:0102 82=6000:0104 83=6000:0106 ");
    EXPECT_EQ(lines[24], IN26 + "E0=6000:01C0 E1=6000:01C2 E2=6000:01C4 E3=6000:01C6 ");
}

// Each test refills the lines: a second area does not show the first's.
TEST_F(VectorOwners, EachTestStartsAfresh) {
    for (unsigned v = 0x80; v < 0x86; ++v) sim::set_vector((uint8_t)v, far_ptr(0x6000, (uint16_t)(v * 2)));
    sim::set_vector(0x90, far_ptr(0x7000, 0x0010));
    keep_startup_vectors();
    collect_saved_vectors();
    area_lines(0x6000, 0x100);
    EXPECT_EQ(joined(area_lines(0x7000, 0x100)), joined({IN15 + "Interrupts 90=7000:0010 "}));
    EXPECT_EQ(joined(area_lines(0x4000, 0x100)), "");
}

}  // namespace
}  // namespace interrupts_test
