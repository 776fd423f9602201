/*
 * Checks what the report pager shows and how it answers keys, by giving it ready-made lines and a
 * key script and reading back the screen, the beeps and memory. The fixture's page() stores the
 * lines, draws the status and key rows, then alternates draw_page() and pager_key() until
 * pager_done. When the script runs out first, the run ends inside that loop and the screen
 * examined is the one the last key left. The pager works on global state (sel, geometry,
 * report_lines, top_line), which page() sets before the first drawing.
 */
#include "ui_fixture.h"

#include "base/run_config.h"
#include "memmap/memmap.h"
#include "ui/furniture.h"

namespace {

using uitest::attr;

const uint8_t BLINK_YELLOW = 0x8E;
const uint8_t YELLOW_ON_BLACK = 0x0E;
const uint8_t BAR = 0x70;  // black on light grey

std::vector<std::string> numbered(int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i) v.push_back("line " + std::to_string(i));
    return v;
}

class Pager : public uitest::UiTest {
protected:
    // The report goes to the screen: footer, free memory, then the pager's
    // loop until Esc, as the report cycle runs it.
    int page(const std::vector<std::string>& lines, const std::string& keys, bool ram_details = true) {
        return run(keys, [&] {
            sel.sel_ram_details = ram_details;
            // Without the RAM details the page begins at row 2 instead of 5 and takes the three
            // rows gained: 19 + 3 = 22 rows, 2 to 23.
            if (!ram_details) geometry.page_rows = (int16_t)(geometry.page_rows + 3);
            emit_lines(lines);
            report_lines = screen_ix;
            whole_screen();
            text_background(BLACK);
            text_colour(LIGHT_GREY);
            clear_screen();
            draw_footer();
            draw_free_memory();
            top_line = 1;
            do {
                draw_page();
                pager_key();
            } while (!pager_done);
        });
    }
};

struct MoveCase {
    const char* name;
    int lines;
    bool ram_details;
    std::string keys;
    std::string first_row;   // the first page row
    int last_row;            // a later screen row and what it shows
    std::string last_text;
    size_t beeps;
    bool home_blinks, end_blinks;
};

TEST_F(Pager, MovementKeysScrollOrBeepAtTheLimits) {
    const MoveCase cases[] = {
        {"one line: every movement beeps", 1, true,
         keys().down().up().pgdn().pgup().home().end(), "line 1", 6, "", 6, true, true},
        {"shorter than a page", 10, true, keys().down().pgdn().end(), "line 1", 14, "line 10", 3, true, true},
        {"PgDn lands on a full last page", 45, true, keys().pgdn().pgdn(), "line 27", 23, "line 45", 0, false, true},
        {"PgUp from line 5 goes to the top", 45, true, keys().down().times(3, keys().down()).pgup(), "line 1", 23,
         "line 19", 0, true, false},
        {"PgUp on the top beeps", 45, true, keys().down().pgup().pgup(), "line 1", 23, "line 19", 1, true, false},
        {"End then Up", 45, true, keys().end().up(), "line 26", 23, "line 44", 0, false, false},
        {"Home after End", 45, true, keys().end().home(), "line 1", 23, "line 19", 0, true, false},
        {"without RAM details the page is 22 rows from row 2", 45, false, keys().pgdn(), "line 23", 23, "line 44", 0,
         false, false},
        {"Space is PgDn", 45, true, keys().ch(' ').ch(' ').ch(' '), "line 27", 23, "line 45", 1, false, true},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase fresh(*this);
        EXPECT_EQ(page(numbered(c.lines), c.keys, c.ram_details), 4);
        int first = c.ram_details ? 5 : 2;
        EXPECT_EQ(text(first, 1, 80), c.first_row + std::string(80 - c.first_row.size(), ' '));
        EXPECT_EQ(text(c.last_row, 1, (int)c.last_text.size()), c.last_text);
        // For an empty last_text the comparison above covers no columns, so the blank row needs
        // its own check.
        if (c.last_text.empty()) {
            EXPECT_EQ(text(c.last_row, 1, 80), std::string(80, ' '));
        }
        EXPECT_EQ(sim::beep_count(), c.beeps);
        EXPECT_EQ(text(25, 12, 15), "Home");
        EXPECT_EQ(cell_attr(12, 25), c.home_blinks ? BLINK_YELLOW : YELLOW_ON_BLACK);
        EXPECT_EQ(text(25, 17, 19), "End");
        EXPECT_EQ(cell_attr(17, 25), c.end_blinks ? BLINK_YELLOW : YELLOW_ON_BLACK);
    }
}

// The seven lines land on rows 5 to 11. Lines with "PSP" change colour after its last letter, so
// they are probed on both sides of it: columns 3 and 4 on row 8, 5 and 6 on row 9.
TEST_F(Pager, LineColours) {
    page({"SYSTEM AREA", "ERROR => MCB chain broken", "  Conventional memory", "PSP  0123 = COMMAND", "xxPSPyy zz",
          "0118 0118 0010 Interrupts 08", "T-DRIVE"},
         "");
    EXPECT_EQ(cell_attr(1, 5), attr(14));          // section title: yellow
    EXPECT_EQ(cell_attr(1, 6), attr(12 | 128));    // error line: blinking light red
    EXPECT_EQ(cell_attr(3, 7), attr(12));          // sub-heading: light red
    EXPECT_EQ(cell_attr(3, 8), attr(15));          // up to "PSP" in white
    EXPECT_EQ(cell_attr(4, 8), attr(12));          //   the rest in light red
    EXPECT_EQ(cell_attr(5, 9), attr(15));          // "xxPSP"
    EXPECT_EQ(cell_attr(6, 9), attr(12));
    EXPECT_EQ(cell_attr(1, 10), attr(7));          // ordinary line
    EXPECT_EQ(cell_attr(1, 11), attr(14));         // "T-DR" straddles "SYST-DRIV"
}

// The amounts are paragraphs of 16 bytes: 1000h gives the 65536 bytes not allocated, and the free
// memory adds own_paragraphs, 100h or 4096 bytes, to make 69632.
TEST_F(Pager, FurnitureRows) {
    own_paragraphs = 0x100;
    unallocated_paragraphs = 0x1000;
    page({"line"}, "");
    EXPECT_EQ(row(24), "DOS reports : 640 KB   Free memory : 69632 Bytes  Not allocated : 65536 Bytes   ");
    EXPECT_EQ(cell_attr(1, 24), attr(4, 7));
    EXPECT_EQ(cell_attr(80, 24), attr(4, 7));
    EXPECT_EQ(text(25, 1, 52), "Keys : \x18 \x19 Home End PgUp PgDn Enter=Memory Esc=Exit ");
    EXPECT_EQ(cell_attr(1, 25), attr(14));
}

TEST_F(Pager, LoadingShowsBlinkingWhileBuilding) {
    run("", [] {
        report_loading = true;
        draw_footer();
    });
    EXPECT_EQ(text(24, 1, 31), "DOS reports : 640 KB   Loading ");
    EXPECT_EQ(cell_attr(22, 24), attr(4 | 128, 7));
}

TEST_F(Pager, KeysWithoutAViewerAreIgnoredSilently) {
    // Resident software alone: no line carries an address to open; without
    // a help file F1 opens nothing.
    sel.sel_resident_software = true;
    // The characters ; < = have the codes 3Bh, 3Ch and 3Dh, which are also the scan codes of F1,
    // F2 and F3. Typed as plain characters they must not open a viewer, so the pager has to keep
    // extended keys apart from ordinary ones.
    page(numbered(3), keys().ch(';').ch('<').ch('=').enter().f1().ch('x'), false);
    EXPECT_EQ(sim::beep_count(), 0u);
    EXPECT_EQ(text(2, 1, 6), "line 1");
    EXPECT_EQ(cell_attr(1, 2), attr(7));
    EXPECT_EQ(text(25, 1, 52), "Keys : \x18 \x19 Home End PgUp PgDn Esc=Exit F2=ASC F3=SFT");
}

// page() raises page_rows from 19 to 22 here, and leaving the pager must put the 19 back. The 24
// line ends with nothing between them are 25 blank rows.
TEST_F(Pager, EscClosesTheOutputAndRestoresThePageHeight) {
    EXPECT_EQ(page(numbered(3), keys().esc(), false), -1);
    EXPECT_TRUE(pager_done);
    EXPECT_EQ(geometry.page_rows, 19);
    EXPECT_FALSE(channel_is_open());
    EXPECT_EQ(screen.all_text(), std::string(24, '\n'));
}

TEST_F(Pager, QLeavesAsEscDoes) {
    EXPECT_EQ(page(numbered(3), keys().ch('q'), false), -1);
    EXPECT_TRUE(pager_done);
    EXPECT_FALSE(channel_is_open());
    EXPECT_EQ(screen.all_text(), std::string(24, '\n'));
}

// / asks for a text on the status row and puts the first line from the
// top of the page that holds it (either case) on top, black on cyan; n and
// N find the next one below and above; nothing found beeps and keeps the
// page.
TEST_F(Pager, SearchPutsTheLineFoundOnTopHighlighted) {
    std::vector<std::string> lines = numbered(45);
    lines[9] = "the Alpha one";
    lines[29] = "ALPHA again";
    const uint8_t FOUND = 0x30;
    struct Case {
        const char* name;
        KeyScript keys;
        std::string first_row;   // row 5
        int found_row;           // the highlighted row, 0: none
        size_t beeps;
    } cases[] = {
        {"found from the top", keys().ch('/').text("alpha").enter(), "the Alpha one", 5, 0},
        {"n: the next one; the last page is full, so it is not on top",
         keys().ch('/').text("alpha").enter().ch('n'), "line 27", 8, 0},
        {"N: back to the one above", keys().ch('/').text("alpha").enter().ch('n').ch('N'), "the Alpha one", 5, 0},
        {"N above the first: a beep, the page stays", keys().ch('/').text("alpha").enter().ch('N'), "the Alpha one", 5, 1},
        {"Enter alone searches for the last text again", keys().ch('/').text("alpha").enter().ch('/').enter(),
         "line 27", 8, 0},
        {"not found", keys().ch('/').text("omega").enter(), "line 1", 0, 1},
        {"n with nothing searched yet", keys().ch('n'), "line 1", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase fresh(*this);
        page(lines, c.keys);
        EXPECT_EQ(text(5, 1, (int)c.first_row.size()), c.first_row);
        for (int row = 5; row <= 23; ++row) {
            EXPECT_EQ(cell_attr(1, row) == FOUND, row == c.found_row) << row;
        }
        if (c.found_row) {
            EXPECT_EQ(cell_attr(80, c.found_row), FOUND);
        }
        EXPECT_EQ(sim::beep_count(), c.beeps);
        // The status row is back after the prompt.
        EXPECT_EQ(text(24, 1, 13), "DOS reports :");
    }
}

TEST_F(Pager, SelectionStartsBelowAnEmptyLineUnlessItIsTheLastOnThePage) {
    struct Case {
        std::vector<std::string> lines;
        int bar_row;
    } cases[] = {{{"", "second", "third"}, 6}, {{""}, 5}};
    for (const Case& c : cases) {
        FreshCase fresh(*this);
        page(c.lines, keys().enter());
        EXPECT_EQ(cell_attr(1, c.bar_row), BAR);
        EXPECT_EQ(cell_attr(80, c.bar_row), BAR);   // the bar spans the row
        // Looks at the other candidate row, 5 when the bar is on 6 and 6 when it is on 5, so a
        // second bar would show.
        EXPECT_EQ(background(1, c.bar_row == 5 ? 6 : 5), BLACK);
        EXPECT_EQ(text(25, 1, 76),
                  "Keys : \x18 \x19 Home=Topline End=Bottomline Enter=Select Del=Release env Esc=Exit");
    }
}

TEST_F(Pager, SelectionMovesWithinThePageOnly) {
    page(numbered(45), keys().pgdn().enter().end().down().up().up());
    // The page shows lines 20..38; the bar went to 38, stayed, then up twice.
    EXPECT_EQ(text(5, 1, 7), "line 20");
    EXPECT_EQ(cell_attr(1, 21), BAR);
    EXPECT_EQ(text(21, 1, 7), "line 36");
    EXPECT_EQ(background(1, 23), BLACK);
    EXPECT_EQ(text(25, 8, 23), "\x18 \x19 Home=Topline");
    EXPECT_EQ(sim::beep_count(), 0u);
}

// An MCB keeps its owner's PSP in the word at offset 1, and 0 there marks the block free. Del is
// pressed on all three lines in turn, but only the environment line has its block released,
// although the third line names the same owner. Esc then ends the selection, not the pager.
TEST_F(Pager, DelOnAnEnvironmentLineReleasesTheBlock) {
    const std::string env_line = "5000 1234 0010 Environment         5001 0040";
    const std::string other = "5002 1234 0100 1234 --------- ---- ---- ---- 0000:0000";
    sim::write_mcb(0x5000, 'M', 0x1234, 0x0010);
    sim::write_mcb(0x5002, 'M', 0x1234, 0x0100);
    page({"PSP  1234 = TSR", env_line, other}, keys().enter().del().down().del().down().del().esc());
    EXPECT_EQ(peek_word(0x5000, 1), 0x0000);
    EXPECT_EQ(peek_word(0x5002, 1), 0x1234);
    // Back to browsing: the page drawn from the report lines again, the
    // rewritten one without the bar, the key row as before.
    EXPECT_EQ(text(5, 1, 16), "PSP  1234 = TSR ");
    EXPECT_EQ(text(6, 1, 46), "5000 1234 0010 Environment released           ");
    EXPECT_EQ(text(7, 1, 55), other + " ");
    EXPECT_EQ(cell_attr(1, 6), attr(7));
    EXPECT_EQ(cell_attr(1, 7), attr(7));
    EXPECT_EQ(text(25, 1, 52), "Keys : \x18 \x19 Home End PgUp PgDn Enter=Memory Esc=Exit ");
}

// Del writes to an MCB whose segment is read from the text of the line, so a false match would
// free a block still in use. Here the word stands one column too far right in the first line, and
// a G spoils the segment number in the second; memory and both lines must stay as they were.
TEST_F(Pager, ReleaseIgnoresLinesThatOnlyLookLikeEnvironmentLines) {
    sim::write_mcb(0x5000, 'M', 0x1234, 0x0010);
    const std::string shifted = "5000 1234 0010  Environment        5001 0040";
    const std::string not_hex = "50G0 1234 0010 Environment         5001 0040";
    page({shifted, not_hex}, keys().enter().del().down().del().esc());
    EXPECT_EQ(peek_word(0x5000, 1), 0x1234);
    EXPECT_EQ(text(5, 1, 44), shifted);
    EXPECT_EQ(text(6, 1, 44), not_hex);
}

}  // namespace
