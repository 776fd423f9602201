// The terminal side of the screen: CP437 glyphs, colours as SGR sequences,
// and drawing only what changed.
#include <gtest/gtest.h>

#include <string>

#include "host/cp437.h"
#include "host/printer.h"
#include "host/renderer.h"
#include "host/sgr.h"

using namespace host;

TEST(Cp437, GlyphsOfTheCharacterSet) {
    struct Case {
        uint8_t byte;
        char32_t unicode;
    } cases[] = {
        {0x00, U' '},     {0x01, U'\u263A'}, {0x10, U'\u25BA'}, {0x1F, U'\u25BC'},
        {'A', U'A'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0xB0, U'\u2591'},
        {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xBB, U'\u2557'}, {0xC8, U'\u255A'},
        {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xBC, U'\u255D'}, {0xDB, U'\u2588'},
        {0xE1, U'\u00DF'}, {0xE3, U'\u03C0'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases) EXPECT_EQ((uint32_t)cp437_to_unicode(c.byte), (uint32_t)c.unicode)
        << "byte " << (int)c.byte;
    // C9h is U+2554, whose sixteen bits split 4, 6 and 6 into the three UTF-8 bytes E2 95 94.
    EXPECT_EQ(cp437_utf8(0xC9), "\xe2\x95\x94");
    // Every glyph but the blank of 00h maps back to its byte.
    for (int b = 1; b < 256; ++b) EXPECT_EQ(unicode_to_cp437(cp437_to_unicode((uint8_t)b)), b);
}

TEST(Sgr, ColourAttributes) {
    // PC colour order is BGR, ANSI is RGB: red (4) is ANSI 1, cyan (3) is 6.
    EXPECT_EQ(sgr_for_attribute(0x07, false), "\x1b[0;37;40m");   // light grey on black
    // 74h splits into background 7, giving 47, and foreground 4, whose red bit moves to ANSI 1,
    // giving 31.
    EXPECT_EQ(sgr_for_attribute(0x74, false), "\x1b[0;31;47m");   // red on light grey
    // Bit 3 of the foreground selects the bright range: Fh is 7 plus intensity, so 97 instead of
    // 37.
    EXPECT_EQ(sgr_for_attribute(0x1F, false), "\x1b[0;97;44m");   // white on blue
    EXPECT_EQ(sgr_for_attribute(0x0E, false), "\x1b[0;93;40m");   // yellow
    EXPECT_EQ(sgr_for_attribute(0x06, false), "\x1b[0;33;40m");   // brown
    EXPECT_EQ(sgr_for_attribute(0x03, false), "\x1b[0;36;40m");   // cyan
    EXPECT_EQ(sgr_for_attribute(0x08, false), "\x1b[0;90;40m");   // dark grey
    EXPECT_EQ(sgr_for_attribute(0x70, false), "\x1b[0;30;47m");   // black on light grey
    // Bit 7 is blink and not a bright background: 9Ch leaves background 1 (44), foreground Ch (91)
    // and appends 5.
    EXPECT_EQ(sgr_for_attribute(0x9C, false), "\x1b[0;91;44;5m"); // blinking light red on blue
}

TEST(Sgr, MonochromeAttributes) {
    EXPECT_EQ(sgr_for_attribute(0x07, true), "\x1b[0;37;40m");
    EXPECT_EQ(sgr_for_attribute(0x0F, true), "\x1b[0;97;40m");
    // Foreground 1 is no blue here: it keeps the normal 37;40 and adds 4.
    EXPECT_EQ(sgr_for_attribute(0x01, true), "\x1b[0;37;40;4m");   // underline
    EXPECT_EQ(sgr_for_attribute(0x70, true), "\x1b[0;30;47m");     // reverse
    EXPECT_EQ(sgr_for_attribute(0x87, true), "\x1b[0;37;40;5m");
    EXPECT_EQ(sgr_for_attribute(0x00, true), "\x1b[0;30;40m");     // not shown
    // Intensity and blink bits do not bring back a hidden cell: neither 90 nor 5 appears.
    EXPECT_EQ(sgr_for_attribute(0x88, true), "\x1b[0;30;40m");
}

namespace {

// A cell is two bytes, character then attribute; filling with blanks in 07h keeps 00h cells out of
// the expected output.
Frame blank_frame(int rows = 25) {
    Frame f;
    f.rows = rows;
    f.columns = 80;
    f.cells.assign((size_t)rows * 80 * 2, 0);
    for (size_t i = 0; i < f.cells.size(); i += 2) {
        f.cells[i] = ' ';
        f.cells[i + 1] = 0x07;
    }
    return f;
}

// Row and column count from 1, so row 3, column 10 starts at byte (2 * 80 + 9) * 2 = 338. There is
// no bounds check: text must end inside the frame, and past column 80 it runs on into the next
// row.
void put(Frame& f, int row, int col, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
        size_t at = ((size_t)(row - 1) * f.columns + col - 1 + i) * 2;
        f.cells[at] = (uint8_t)text[i];
        f.cells[at + 1] = attr;
    }
}

}  // namespace

TEST(Renderer, FirstDrawingIsCompleteThenOnlyChanges) {
    Renderer r;
    r.set_terminal_size(50, 120);
    Frame f = blank_frame();
    f.cursor_visible = false;
    put(f, 1, 1, "\xC9\xCD", 0x1F);
    std::string first = r.draw(f);
    // rfind with position 0 can match only at the start, so this demands the prefix: hide cursor,
    // reset colours, clear.
    EXPECT_EQ(first.rfind("\x1b[?25l\x1b[0m\x1b[2J", 0), 0u);
    EXPECT_NE(first.find("\x1b[0;97;44m\xe2\x95\x94\xe2\x95\x90"), std::string::npos);
    // Nothing changed: nothing to send.
    EXPECT_EQ(r.draw(f), "");

    // One cell changes: the cursor goes there, the colour is set, one glyph.
    put(f, 3, 10, "Q", 0x0E);
    // The hide sequence comes before changed cells even though the cursor was already hidden.
    EXPECT_EQ(r.draw(f), "\x1b[?25l\x1b[3;10H\x1b[0;93;40mQ");
    // Cells that follow where the terminal's cursor stands are written
    // without moving it; the colour is set again only where it changes.
    put(f, 3, 11, "UA", 0x0E);
    put(f, 3, 13, "R", 0x07);
    put(f, 4, 1, "S", 0x07);
    // Q left the terminal's cursor at column 11 in colour 0Eh, so UA needs neither a move nor a
    // colour. R changes the colour, and S needs only the move to row 4.
    EXPECT_EQ(r.draw(f), "\x1b[?25lUA\x1b[0;37;40mR\x1b[4;1HS");
}

TEST(Renderer, HardwareCursorFollowsTheFrame) {
    Renderer r;
    r.set_terminal_size(25, 80);
    Frame f = blank_frame();
    f.cursor_visible = true;
    f.cursor_row = 5;
    f.cursor_col = 7;
    std::string first = r.draw(f);
    // Both closing sequences are six characters long, hence 12: the cursor is placed first and
    // shown last.
    EXPECT_EQ(first.substr(first.size() - 12), "\x1b[5;7H\x1b[?25h");
    f.cursor_col = 8;
    // With no cell changed the cursor moves without being hidden first.
    EXPECT_EQ(r.draw(f), "\x1b[5;8H\x1b[?25h");
    f.cursor_visible = false;
    EXPECT_EQ(r.draw(f), "\x1b[?25l");
    EXPECT_EQ(r.draw(f), "");
}

TEST(Renderer, NewHeightRedrawsAndSmallTerminalGetsANotice) {
    Renderer r;
    r.set_terminal_size(50, 80);
    Frame f = blank_frame(25);
    r.draw(f);
    Frame tall = blank_frame(50);
    put(tall, 50, 1, "Z", 0x07);
    std::string out = r.draw(tall);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(out.find("Z"), std::string::npos);
    EXPECT_TRUE(r.frame_fits());

    // Two rows short: the notice alone, centred, once.
    r.set_terminal_size(48, 80);
    out = r.draw(tall);
    EXPECT_FALSE(r.frame_fits());
    EXPECT_EQ(out, "\x1b[?25l\x1b[0m\x1b[2J"
                   "\x1b[23;1HThe program's screen is 80x50, this terminal 80x48."
                   "\x1b[24;1HMake the window at least 80x50 and the screen comes back."
                   "\x1b[25;1HKeys typed meanwhile are ignored; Ctrl-C leaves quarn.");
    EXPECT_EQ(r.draw(tall), "");
    // Narrower still: the notice again, cut to the width.
    r.set_terminal_size(3, 20);
    EXPECT_EQ(r.draw(tall), "\x1b[?25l\x1b[0m\x1b[2J\x1b[1;1HThe program's screen"
                            "\x1b[2;1HMake the window at l\x1b[3;1HKeys typed meanwhile");
    // Large enough again: the whole screen at once.
    r.set_terminal_size(50, 80);
    out = r.draw(tall);
    EXPECT_TRUE(r.frame_fits());
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(out.find("\x1b[50;1HZ"), std::string::npos);
}

// 80x24 for the 25-row screen: rows 2 to 25 on the terminal's 24 (the key
// row stays in sight), row 1 in the window title; while the cursor is in
// row 1, rows 1 to 24.
TEST(Renderer, OneRowShortShowsTheRowsBelowTheTitle) {
    Renderer r;
    r.set_terminal_size(24, 80);
    Frame f = blank_frame(25);
    f.cursor_visible = false;
    put(f, 1, 1, " ORVANTIS", 0x74);
    put(f, 2, 1, "B", 0x07);
    put(f, 25, 1, "Keys", 0x0E);
    std::string out = r.draw(f);
    EXPECT_TRUE(r.frame_fits());
    EXPECT_EQ(out.rfind("\x1b]2;ORVANTIS\x07", 0), 0u);
    EXPECT_NE(out.find("\x1b[1;1H\x1b[0;37;40mB"), std::string::npos);
    EXPECT_NE(out.find("\x1b[24;1H\x1b[0;93;40mKeys"), std::string::npos);
    EXPECT_EQ(out.find("ORVANTIS", 10), std::string::npos);
    // A change in row 1 changes only the title.
    put(f, 1, 2, "X", 0x74);
    EXPECT_EQ(r.draw(f), "\x1b]2;XRVANTIS\x07");
    // The cursor in row 25 is in the terminal's row 24.
    f.cursor_visible = true;
    f.cursor_row = 25;
    f.cursor_col = 3;
    EXPECT_EQ(r.draw(f), "\x1b[24;3H\x1b[?25h");
    // In row 1: the screen's first 24 rows, all drawn again.
    f.cursor_row = 1;
    out = r.draw(f);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(out.find("XRVANTIS"), std::string::npos);
    EXPECT_EQ(out.find("Keys"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 12), "\x1b[1;3H\x1b[?25h");
}

TEST(Renderer, AsciiStandInsWithoutUtf8) {
    Renderer r;
    r.set_terminal_size(25, 80);
    r.set_ascii(true);
    Frame f = blank_frame();
    f.cursor_visible = false;
    put(f, 1, 1, "\xC9\xCD\xBB\xB3\x18\x19\xDB\x81", 0x1F);
    std::string out = r.draw(f);
    EXPECT_NE(out.find("+=+|^v#u"), std::string::npos);
    // E2h leads the UTF-8 form of the box and block glyphs used here, so its absence shows none
    // slipped through.
    EXPECT_EQ(out.find('\xe2'), std::string::npos);
}

TEST(Cp437, AsciiStandInsArePrintable) {
    for (int b = 0; b < 256; ++b) {
        char c = cp437_to_ascii((uint8_t)b);
        // The two bounds also reject bytes from 80h up, whether char is signed or unsigned.
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << b;
        if (b >= 0x20 && b < 0x7F) {
            EXPECT_EQ(c, (char)b);
        }
    }
    struct Case {
        uint8_t byte;
        char ascii;
    } cases[] = {{0xC4, '-'}, {0xCD, '='}, {0xBA, '|'}, {0xDA, '+'}, {0xC5, '+'}, {0xB0, '.'},
                 {0xB1, ':'}, {0xB2, '#'}, {0x1A, '>'}, {0x1B, '<'}, {0x10, '>'}, {0x11, '<'},
                 {0x8E, 'A'}, {0x99, 'O'}, {0xE1, 'B'}, {0xF8, 'o'}, {0xFF, ' '}, {0x00, ' '}};
    for (const Case& c : cases) EXPECT_EQ(cp437_to_ascii(c.byte), c.ascii) << "byte " << (int)c.byte;
}

TEST(Renderer, MessageLeftOnTheScreen) {
    Frame f = blank_frame(25);
    EXPECT_EQ(frame_message(f), "");
    put(f, 3, 1, "Error => Check disk, listfile cannot be opened", 0x0F);
    put(f, 5, 2, "x", 0x07);
    // Blank rows before the first text and after the last are dropped, while row 4 between them
    // stays as an empty line. Leading blanks stay too, as before the x, but trailing ones go.
    EXPECT_EQ(frame_message(f), "Error => Check disk, listfile cannot be opened\n\n x\n");
}

TEST(Printer, PagesPrinted) {
    struct Case {
        std::string bytes;
        int pages;
    } cases[] = {{"", 0}, {"\r\n", 0}, {"a\r\n", 1}, {"a\r\n\f\r\n", 1},
                 {"a\f\r\nb\r\n\f\r\n", 2}, {"a\fb", 2}, {"\f\f", 2}};
    // A form feed ends a page even when nothing was printed on it, so two alone give 2. Text after
    // the last form feed counts as one more page, but a bare CR LF there does not.
    for (const Case& c : cases) EXPECT_EQ(printed_pages(c.bytes), c.pages) << c.bytes;
    EXPECT_EQ(printer_note(""), "");
    EXPECT_EQ(printer_note("a\f\r\nb\f"),
              "quarn: the program printed 2 pages on the simulated printer (quarn --printer FILE keeps them)\n");
}

TEST(Renderer, FrameTextForScreenDumps) {
    Frame f = blank_frame(2);
    put(f, 1, 3, "\xC9\xCD ok", 0x07);
    // Unlike frame_message, the dump keeps the blank last row as an empty line, so a frame gives
    // one line per row.
    EXPECT_EQ(frame_text(f), "  \xe2\x95\x94\xe2\x95\x90 ok\n\n");
}
