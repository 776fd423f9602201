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
    // The terminal's size; cells outside it are not drawn. A change forces a
    // full drawing.
    void set_terminal_size(int rows, int columns);
    // The next draw() repaints everything (after a resize, or when something
    // else may have written to the terminal).
    void invalidate() { valid_ = false; }
    // The escape sequences and glyphs that turn the terminal from the last
    // frame drawn into this one; empty when nothing changed.
    std::string draw(const Frame& frame);

private:
    void put_cell(std::string& out, const Frame& f, int row, int col);

    Frame last_;
    bool valid_ = false;
    int term_rows_ = 1000, term_cols_ = 1000;
    int attr_ = -1;            // attribute the terminal has now, -1 unknown
    bool mono_ = false;
    int at_row_ = 0, at_col_ = 0;  // where the terminal's cursor is, 0 unknown
};

}  // namespace host

namespace host {

// The frame as text: each row's glyphs in UTF-8, trailing blanks cut, rows
// ended with '\n'.
std::string frame_text(const Frame& frame);

}  // namespace host
