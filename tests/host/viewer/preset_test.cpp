/*
 * Drives the conventional memory viewer as if Enter had been pressed on a report line, and checks
 * which address range it takes from that line. A test sets the report selections in sel, then
 * enter_on() stores the lines, puts the bar on one of them and runs the viewer with the preset on.
 * Assertions read the screen as it stood when the program waited for a key beyond those supplied,
 * which is why most tests first require ran_out.
 */
#include "viewer_fixture.h"

namespace {

using viewertest::attr;
using viewertest::PRESS_ANY_KEY;
using viewertest::SEGMENT_PROMPT;
using viewertest::user;

const char PSP_LINE[] = "PSP  0AB0 = COMMAND";
const char MCB_LINE[] = "0AAF 0AB0 0010 0AB0 0AC0:0018 0014 ---- ---- 0AB0:0000 0AB0:0000 0AB0:0000 0AB0";

// A driver line under a block: the header address in characters 36-44 and
// a byte count in 54-57.
std::string driver_line(const std::string& bytes) {
    std::string s = std::string(15, ' ') + "Dev.driver " + "CON     " + " " + "0070:0023";
    // Pads to 53 characters so that bytes starts at character 54. The text so far is 15 + 11 + 8 +
    // 1 + 9 = 44 long, which ends the address at character 44.
    s += std::string(53 - s.size(), ' ');
    return s + bytes + " (ANSI)";
}

class ViewerPreset : public viewertest::ViewerTest {
protected:
    // The pager's Enter on report line n.
    int enter_on(const std::vector<std::string>& lines, int n, const viewertest::UserKeys& keys) {
        // Lines are numbered from 1, so n = 2 puts the bar on the second string. The selections
        // must be set before this call because the viewer runs inside it.
        report(lines);
        bar_line = (int16_t)n;
        return run(keys, [] {
            set_viewer_preset(true);
            conventional_viewer();
        });
    }
    int dump_rows() const {
        int n = 0;
        // Tells dump rows from headings and prompts by layout: a colon in column 5, as in
        // 0AAF:0000, and two blanks in columns 10 and 11.
        for (int r = 2; r <= 24; ++r)
            if (text(r, 5, 5) == ":" && text(r, 10, 11) == "  ") ++n;
        return n;
    }
};

TEST_F(ViewerPreset, TheSelectedLineGivesTheRangeAndOnlyTheHexQuestionIsAsked) {
    sel.sel_ram_details = true;
    // With no keys supplied, the run stops at the first question, so the screen shows what is
    // asked before any answer.
    enter_on({PSP_LINE, MCB_LINE}, 2, user());
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(line(1), " DISPLAY RAM CONTENTS");
    EXPECT_EQ(line(2), "Show hexa-decimal values     [Y/n] =>");
    for (int r = 3; r <= 5; ++r) EXPECT_EQ(line(r), "") << r;
}

TEST_F(ViewerPreset, RangesFromBlockSubBlockAndDriverLines) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int n;
        bool ram_details, device_drivers, drivers_alone;
        const char* first;   // address of the first dump line
        int lines_shown;     // on the first page (22 at most)
    } cases[] = {
        // The MCB line under its PSP line: one paragraph more, the MCB's.
        {"MCB line", {PSP_LINE, MCB_LINE}, 2, true, false, false, "0AAF:0000", 0x11},
        {"sub-block", {"0B00 0008 0100 Environment", "0B01      0004 FILES=30"}, 2, true, false, false,
         "0B01:0000", 5},
        {"sub-block first in the report", {"0B01      0004 FILES=30"}, 1, true, false, false, "0B01:0000", 4},
        {"stacks sub-block", {"", "0C00      0010 STACKS=9,128"}, 2, true, false, false, "0C00:0000", 0x11},
        {"blank size", {"", "C800           remark"}, 2, true, false, false, "C800:0000", 22},
        {"driver under a block", {driver_line("0012")}, 1, false, true, false, "0070:0023", 2},
        {"driver without a size", {driver_line("n/a ")}, 1, false, true, false, "0070:0023", 22},
        {"stand-alone driver list", {"CON        0070:0023   8013   0043   004E   STDIN"}, 1, false, true, true,
         "0070:0023", 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's lines, so that n counts within this case's own report.
        screen_array_reset();
        sel.sel_ram_details = c.ram_details;
        // A stand-alone list sets drivers_alone only, although its table entry has device_drivers
        // true as well.
        sel.sel_device_drivers = c.device_drivers && !c.drivers_alone;
        sel.drivers_alone = c.drivers_alone;
        enter_on(c.lines, c.n, user().enter());
        ASSERT_TRUE(ran_out);
        int first = row_starting(c.first);
        ASSERT_NE(first, 0) << screen.all_text();
        // Sizes are hexadecimal: 0012 bytes are 18, giving one row of 16 and one of 2. Size 0010
        // on the MCB line gives 16 paragraphs plus one, or 0x11 rows.
        EXPECT_EQ(dump_rows(), c.lines_shown) << screen.all_text();
    }
}

TEST_F(ViewerPreset, TheMcbLineDumpIsHeadedByItsPspLineAndMadeOnce) {
    sel.sel_ram_details = true;
    sel.sel_memory_contents = true;
    enter_on({PSP_LINE, MCB_LINE}, 2, user().enter());
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(line(2), PSP_LINE);
    EXPECT_EQ(cell_attr(1, 2), attr(WHITE));
    EXPECT_EQ(cell_attr(6, 2), attr(LIGHT_RED));
    EXPECT_EQ(text(3, 1, 9), "0AAF:0000");
    // Row 3 shows offset 0000 and each row adds 0x10, so the 17th and last paragraph, at offset
    // 0100, falls on row 19.
    EXPECT_EQ(text(19, 1, 9), "0AAF:0100");
    EXPECT_EQ(line(20), "");
    EXPECT_EQ(line(24), PRESS_ANY_KEY);

    // A key ends the bar and the viewer returns to the pager.
    screen_array_reset();
    EXPECT_EQ(enter_on({PSP_LINE, MCB_LINE}, 2, user().enter().type("x")), -1);
}

TEST_F(ViewerPreset, ALineWithoutAnAddressLeavesTheChoiceToThePrompts) {
    struct Case {
        std::vector<std::string> lines;
        int n;
    } cases[] = {
        {{"", "Valid MCB/PSP    USER RAM"}, 2},
        {{PSP_LINE, MCB_LINE}, 1},
        {{"0AAF 0AB0 00Z0 Environment"}, 1},
    };
    for (const Case& c : cases) {
        // The bar line itself names the case; n counts from 1 and the vector from 0.
        SCOPED_TRACE(c.lines[c.n - 1]);
        screen_array_reset();
        sel.sel_ram_details = true;
        enter_on(c.lines, c.n, user());
        ASSERT_TRUE(ran_out);
        EXPECT_EQ(line(2), SEGMENT_PROMPT);
        EXPECT_EQ(line(3), "");
    }
}

}  // namespace
