/*
 * Draws the ASCII table on a simulated 80-column screen and checks it cell by cell, both
 * characters and attributes. Each test builds a machine first, then show() clears the screen,
 * starts the table and feeds it the given keys. With no keys the run stops at the key prompt with
 * the table still on the screen to be read; with a key the viewer returns and leaves the screen
 * blank.
 */
#include "viewers_fixture.h"

#include "viewer/ascii_table.h"

namespace {

using viewers_test::padded;
using viewers_test::PLAIN;
using viewers_test::TITLE;

// Light yellow on black, expected on the rows with an odd high digit.
const uint8_t YELLOW_ROW = 0x0E;

class AsciiTable : public viewers_test::ViewerTest {
protected:
    int show(const std::string& keys) {
        return run(keys, [] {
            whole_screen();
            clear_screen();
            ascii_table();
        });
    }
};

TEST_F(AsciiTable, HeadingsAndTheKeyPrompt) {
    build(5, 0);
    EXPECT_EQ(show(""), 4);
    EXPECT_EQ(row(1), padded(" ORVANTIS - ASCII TABLE"));
    EXPECT_EQ(cell_attr(1, 1), TITLE);
    EXPECT_EQ(cell_attr(80, 1), TITLE);
    EXPECT_EQ(row(2), padded(""));
    EXPECT_EQ(row(3), padded(std::string(26, ' ') + "LSB"));
    EXPECT_EQ(cell_attr(27, 3), PLAIN);
    // Five blanks put the digit 0 in column 6; with three columns a digit, F stands in column 6 +
    // 3 x 15 = 51.
    EXPECT_EQ(row(4), padded("     0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F"));
    EXPECT_EQ(row(5), padded(""));
    EXPECT_EQ(row(22), padded(""));
    EXPECT_EQ(row(24), padded(" Press any key . . ."));
    EXPECT_EQ(cell_attr(1, 24), TITLE);
}

// Every code stands as its glyph at row 6 + high digit, column 6 + 3 x low
// digit, in the row's colour; nothing else is on the grid rows.
TEST_F(AsciiTable, EveryCodeAtItsPlaceInItsRowsColour) {
    build(5, 0);
    EXPECT_EQ(show(""), 4);
    for (int h = 0; h < 16; ++h) {
        int r = 6 + h;
        uint8_t colour = h % 2 == 0 ? PLAIN : YELLOW_ROW;
        SCOPED_TRACE(r);
        EXPECT_EQ(cell_char(1, r), "0123456789ABCDEF"[h]);
        EXPECT_EQ(cell_attr(1, r), colour);
        for (int col = 2; col <= 80; ++col) {
            if (col >= 6 && col <= 51 && (col - 6) % 3 == 0) {
                // Row 10, column 9 gives h = 4 and a low digit of 1, so code 65, 'A'.
                int code = h * 16 + (col - 6) / 3;
                // Where char is signed, codes from 128 up would compare as negative numbers
                // without the cast.
                EXPECT_EQ((uint8_t)cell_char(col, r), code);
                EXPECT_EQ(cell_attr(col, r), colour);
            } else {
                EXPECT_EQ(cell_char(col, r), ' ') << col;
            }
        }
    }
    // Bell, backspace, line feed and carriage return are only glyphs.
    EXPECT_EQ(sim::beep_count(), 0u);
    EXPECT_EQ(cell_char(6 + 3 * 7, 6), 7);
    EXPECT_EQ(cell_char(6 + 3 * 13, 6), 13);
    EXPECT_EQ(cell_char(6, 10), '@');
    EXPECT_EQ((uint8_t)cell_char(51, 21), 255);
}

TEST_F(AsciiTable, AKeyClearsTheScreenAndReturns) {
    build(5, 0);
    EXPECT_EQ(show("x"), -1);
    EXPECT_EQ(screen.all_text(), std::string(24, '\n'));
}

}  // namespace
