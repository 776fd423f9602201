// Draws a text screen (character and attribute cells) on a terminal,
// sending only the cells that changed since the last drawing.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace host {

// One picture of the PC's text screen.
struct Frame {
    int rows = 25, columns = 80;
    bool monochrome = false;          // mode 7: MDA attributes
    std::vector<uint8_t> cells;       // rows * columns * 2: character, attribute
    bool cursor_visible = true;
    int cursor_row = 1, cursor_col = 1;  // from 1

    uint8_t ch(int row, int col) const { return cells[((row - 1) * columns + col - 1) * 2]; }
    uint8_t attr(int row, int col) const { return cells[((row - 1) * columns + col - 1) * 2 + 1]; }
};

class Renderer {
public:
    // The terminal's size. A change forces a full drawing. A terminal one
    // row short of the frame shows it without its first row (that row goes
    // to the window title), or without its last while the cursor is in the
    // first; a terminal smaller than that gets a notice that says so
    // instead of the screen, until it is large enough again.
    void set_terminal_size(int rows, int columns);
    // Glyphs as ASCII stand-ins (a terminal without UTF-8) instead of UTF-8.
    void set_ascii(bool ascii) {
        if (ascii != ascii_) valid_ = false;
        ascii_ = ascii;
    }
    // False while the last frame drawn did not fit the terminal (the notice
    // is shown).
    bool frame_fits() const { return !too_small_; }
    // The next draw() repaints everything (after a resize, or when something
    // else may have written to the terminal).
    void invalidate() { valid_ = false; }
    // The escape sequences and glyphs that turn the terminal from the last
    // frame drawn into this one; empty when nothing changed.
    std::string draw(const Frame& frame);

private:
    // row is the terminal's: the frame's row less offset_.
    void put_cell(std::string& out, const Frame& f, int row, int col);
    int offset_for(const Frame& f) const;
    std::string title_of(const Frame& f) const;
    std::string draw_too_small(const Frame& f);

    Frame last_;
    bool valid_ = false;
    int term_rows_ = 1000, term_cols_ = 1000;
    int attr_ = -1;            // attribute the terminal has now, -1 unknown
    bool mono_ = false;
    int at_row_ = 0, at_col_ = 0;  // where the terminal's cursor is, 0 unknown
    bool ascii_ = false;
    bool too_small_ = false;
    int offset_ = 0;           // frame rows above the terminal's first row
    std::string title_;        // the window title last set (the frame's row 1)
};

// The notice for a terminal smaller than the screen, one line a string.
std::vector<std::string> too_small_notice(int frame_rows, int frame_columns, int rows, int columns);

}  // namespace host

namespace host {

// The frame as text: each row's glyphs in UTF-8, trailing blanks cut, rows
// ended with '\n'.
std::string frame_text(const Frame& frame);
// The same without the blank rows above and below the text (empty for a
// blank screen): the message a program leaves on the screen as it ends.
std::string frame_message(const Frame& frame);

}  // namespace host
