#include "viewer_fixture.h"

#include "ui/viewer_state.h"

namespace {

using viewertest::attr;
using viewertest::PRESS_ANY_KEY;
using viewertest::user;

const char HANDLE_PROMPT[] = "Enter Handle number, 0-0002 [none] =>";

Registers ems_call(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
    Registers r{};
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    call_interrupt(0x67, r);
    return r;
}

class ViewerExpanded : public viewertest::ViewerTest {
protected:
    // Three open handles of 4, 8 and 2 pages; the frame at E000h.
    void SetUp() override { fresh(); }
    // A run that ends while a page is mapped leaves the map saved: the next
    // run starts on a new machine.
    void fresh() {
        sim::MachineOptions o;
        o.ems = true;
        o.ems_handles = {{4, ""}, {8, ""}, {2, ""}};
        build(o);
        ems_present = true;
    }
    int view(const viewertest::UserKeys& keys) { return run(keys, [] { expanded_viewer(); }); }
};

TEST_F(ViewerExpanded, PromptsShowTheHandleAndPageBounds) {
    view(user());
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(line(1), " DISPLAY EMS CONTENTS");
    EXPECT_EQ(cell_attr(1, 1), 0x70);
    EXPECT_EQ(line(2), HANDLE_PROMPT);

    view(user().answer("1"));
    EXPECT_EQ(line(2), "Enter Handle number, 0-0002 [none] => 0001");
    EXPECT_EQ(line(3), "Enter Logical page,  0-0007 [0000] =>");

    view(user().answer("1").answer("3"));
    EXPECT_EQ(line(4), "Show hexa-decimal values     [Y/n] =>");

    // An empty handle prompt ends the viewer.
    EXPECT_EQ(view(user().enter()), -1);
}

// The prompts offer what a user can enter: up to the highest open handle
// (AH=4Dh's list, which shows a freed handle's gap), "only 0" when handle 0
// is all there is, "none" when the manager has nothing; the answer stays
// in its column whatever the bound says.
TEST_F(ViewerExpanded, PromptsOfferTheHandlesAndPagesThatExist) {
    struct Case {
        const char* name;
        std::vector<sim::EmsHandleInfo> handles;
        int freed;  // a handle freed before the viewer starts, -1 none
        const char* answer;
        const char* handle_line;
        const char* page_line;
    } cases[] = {
        {"handle 0 alone (DOSBox, Jemm)", {{8, ""}}, -1, "0",
         "Enter Handle number, only 0 [none] => 0000", "Enter Logical page,  0-0007 [0000] =>"},
        {"handle 1 freed: 0 and 2 open", {{4, ""}, {8, ""}, {2, ""}}, 1, "2",
         "Enter Handle number, 0-0002 [none] => 0002", "Enter Logical page,  0-0001 [0000] =>"},
        {"no handle open", {}, -1, "0",
         "Enter Handle number, none   [none] => 0000", "Enter Logical page,  none   [0000] =>"},
        {"a handle of one page", {{0, ""}, {1, ""}}, -1, "1",
         "Enter Handle number, 0-0001 [none] => 0001", "Enter Logical page,  only 0 [0000] =>"},
        {"a handle of no pages", {{0, ""}, {1, ""}}, -1, "0",
         "Enter Handle number, 0-0001 [none] => 0000", "Enter Logical page,  none   [0000] =>"},
        {"a handle the manager does not know", {{8, ""}, {1, ""}}, -1, "7",
         "Enter Handle number, 0-0001 [none] => 0007", "Enter Logical page,  none   [0000] =>"},
        // More handles than the transfer buffer's list holds: the count.
        {"200 handles", std::vector<sim::EmsHandleInfo>(200, sim::EmsHandleInfo{1, ""}), -1, "C7",
         "Enter Handle number, 0-00C7 [none] => 00C7", "Enter Logical page,  only 0 [0000] =>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::MachineOptions o;
        o.ems = true;
        o.ems_pages = 256;
        o.ems_handles = c.handles;
        build(o);
        ems_present = true;
        if (c.freed >= 0) {
            ASSERT_EQ(hi(ems_call(0x4500, 0, (uint16_t)c.freed).ax), 0);
        }
        view(user().answer(c.answer));
        ASSERT_TRUE(ran_out);
        EXPECT_EQ(line(2), c.handle_line);
        EXPECT_EQ(line(3), c.page_line);
    }
}

TEST_F(ViewerExpanded, TheLogicalPageIsDumpedFromThePageFrame) {
    view(user().answer("1").answer("3").enter());
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(line(1).substr(0, 21), " Keys : \x19 PgDn End=Co");
    EXPECT_EQ(line(2), "E000:0000  01 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00   ................");
    EXPECT_EQ(text(23, 1, 9), "E000:0150");

    fresh();
    // The whole page: 1024 lines, the last at 3FF0.
    view(user().answer("1").answer("3").enter().end());
    EXPECT_EQ(text(23, 1, 9), "E000:3FF0");
    EXPECT_EQ(line(24), PRESS_ANY_KEY);
}

TEST_F(ViewerExpanded, WithoutHexOnlyThePagesPrintableBytesAreShown) {
    std::vector<uint8_t>& page = sim::ems_page(2, 1);
    const std::string words = "EMS page text";
    std::copy(words.begin(), words.end(), page.begin() + 0x10);
    view(user().answer("2").answer("1").type("n"));
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(line(2), "E000:4000  EMS page text");
    EXPECT_EQ(cell_attr(12, 2), attr(WHITE));
    EXPECT_EQ(line(24), PRESS_ANY_KEY);
}

TEST_F(ViewerExpanded, TheFrameHoldsItsFormerPageAfterTheDump) {
    ASSERT_EQ(hi(ems_call(0x4400, 2, 0).ax), 0);   // handle 0 page 2 in physical page 0
    sim::poke_bytes(0xE000, 0x100, "owner's data");
    struct Case {
        const char* name;
        viewertest::UserKeys keys;
    } cases[] = {
        {"dump to its end", user().answer("1").answer("3").enter().end().type("x")},
        {"dump ended with Esc", user().answer("1").answer("3").enter().esc()},
        {"page the manager rejects", user().answer("1").answer("20").enter()},
        {"handle the manager rejects", user().answer("9").answer("0").enter()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view(c.keys);
        ASSERT_TRUE(ran_out);
        // Back at the handle prompt, nothing else on the screen.
        EXPECT_EQ(line(1), " DISPLAY EMS CONTENTS");
        EXPECT_EQ(line(2), HANDLE_PROMPT);
        EXPECT_EQ(line(3), "");
        sim::EmsMapping m = sim::ems_mapping(0);
        EXPECT_EQ(m.handle, 0);
        EXPECT_EQ(m.page, 2);
        EXPECT_EQ(sim::peek_bytes(0xE000, 0, 4), std::string("\x00\x00\x02\x00", 4));
        EXPECT_EQ(sim::peek_bytes(0xE000, 0x100, 12), "owner's data");
        // No map is left in the manager's save area of a handle: its owner
        // can save its own map and free its pages.
        for (uint16_t h : {0, 1}) {
            EXPECT_EQ(hi(ems_call(0x4700, 0, h).ax), 0) << h;
            EXPECT_EQ(hi(ems_call(0x4800, 0, h).ax), 0) << h;
        }
    }
}

TEST_F(ViewerExpanded, AMapTheHandlesOwnerSavedIsLeftAlone) {
    // The owner of handle 1 has saved the map with handle 0 page 2 in it.
    ASSERT_EQ(hi(ems_call(0x4400, 2, 0).ax), 0);
    ASSERT_EQ(hi(ems_call(0x4700, 0, 1).ax), 0);
    ASSERT_EQ(hi(ems_call(0x4400, 1, 0).ax), 0);   // then mapped page 1
    view(user().answer("1").answer("3").enter());
    ASSERT_TRUE(ran_out);
    // No dump: the save was refused, so nothing is mapped over the frame.
    EXPECT_EQ(line(2), HANDLE_PROMPT);
    sim::EmsMapping m = sim::ems_mapping(0);
    EXPECT_EQ(m.handle, 0);
    EXPECT_EQ(m.page, 1);
    // The owner's restore still brings back its own map.
    ASSERT_EQ(hi(ems_call(0x4800, 0, 1).ax), 0);
    EXPECT_EQ(sim::ems_mapping(0).page, 2);
}

}  // namespace
