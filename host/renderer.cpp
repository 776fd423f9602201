/*
 * Turns each new frame into the escape sequences that bring the terminal up to date, by comparing
 * it with a copy of the last one. draw picks the cells to send and put_cell writes them, leaving
 * out cursor moves and attributes the terminal already has; a frame that does not fit goes to
 * draw_too_small instead. This rests on remembered state, so each returned string has to reach the
 * terminal, in order, or invalidate must be called. frame_text and frame_message use none of that
 * state and give a frame as plain text.
 */
#include "host/renderer.h"

#include "host/cp437.h"
#include "host/sgr.h"

namespace host {

void Renderer::set_terminal_size(int rows, int columns) {
    if (rows != term_rows_ || columns != term_cols_) valid_ = false;
    term_rows_ = rows;
    term_cols_ = columns;
}

void Renderer::put_cell(std::string& out, const Frame& f, int row, int col) {
    // Neighbouring cells need no move, since writing a glyph advances the cursor. Rows and columns
    // start at 1, so an unknown position of 0 matches no cell and forces the move.
    if (at_row_ != row || at_col_ != col) {
        out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
    }
    uint8_t a = f.attr(row, col);
    // attr_ is an int so that -1 can differ from every attribute byte and force a fresh sequence.
    if (a != attr_ || f.monochrome != mono_) {
        out += sgr_for_attribute(a, f.monochrome);
        attr_ = a;
        mono_ = f.monochrome;
    }
    if (ascii_) out += cp437_to_ascii(f.ch(row, col));
    else append_utf8(out, cp437_to_unicode(f.ch(row, col)));
    at_row_ = row;
    // After the last column the terminal waits to wrap: its position is
    // not the next cell, so the next cell moves there explicitly.
    at_col_ = col + 1 <= f.columns && col < term_cols_ ? col + 1 : 0;
}

std::vector<std::string> too_small_notice(int frame_rows, int frame_columns, int rows, int columns) {
    std::string need = std::to_string(frame_columns) + "x" + std::to_string(frame_rows);
    std::string have = std::to_string(columns) + "x" + std::to_string(rows);
    return {"The program's screen is " + need + ", this terminal " + have + ".",
            "Make the window at least " + need + " and the screen comes back.",
            "Keys typed meanwhile are ignored; Ctrl-C leaves quarn."};
}

// The notice alone on a cleared terminal, each line cut to its width; sent
// again only when the size changes.
std::string Renderer::draw_too_small(const Frame& f) {
    // valid_ goes false when the terminal's size changes, so only the frame's size is compared
    // here. Changed cells do not bring the notice again.
    bool same = too_small_ && valid_ && last_.rows == f.rows && last_.columns == f.columns;
    last_ = f;
    too_small_ = true;
    valid_ = true;
    if (same) return "";
    std::vector<std::string> lines = too_small_notice(f.rows, f.columns, term_rows_, term_cols_);
    std::string out = "\x1b[?25l\x1b[0m\x1b[2J";
    // Centres the notice: 24 rows and 3 lines give (24 - 3) / 2 + 1 = row 11. A terminal with no
    // row to spare starts at row 1, and the loop stops at its last row.
    int row = term_rows_ > (int)lines.size() ? (term_rows_ - (int)lines.size()) / 2 + 1 : 1;
    for (const std::string& l : lines) {
        if (row > term_rows_) break;
        out += "\x1b[" + std::to_string(row++) + ";1H" + l.substr(0, (size_t)term_cols_);
    }
    // The notice was written without put_cell, so the remembered attribute and position no longer
    // hold.
    attr_ = -1;
    at_row_ = at_col_ = 0;
    return out;
}

std::string Renderer::draw(const Frame& f) {
    if (f.rows > term_rows_ || f.columns > term_cols_) return draw_too_small(f);
    // last_ holds a frame that was measured for the notice but not painted, so comparing with it
    // would leave cells out.
    if (too_small_) {
        too_small_ = false;
        valid_ = false;
    }
    std::string cells;
    // Equal sizes are also what makes the index into last_.cells valid in the loop below.
    bool full = !valid_ || last_.rows != f.rows || last_.columns != f.columns ||
                last_.monochrome != f.monochrome || last_.cells.size() != f.cells.size();
    if (full) {
        attr_ = -1;
        // The attribute is reset before the clear, because many terminals erase with the current
        // background colour.
        cells += "\x1b[0m\x1b[2J";
        at_row_ = at_col_ = 0;
    }
    int rows = f.rows < term_rows_ ? f.rows : term_rows_;
    int cols = f.columns < term_cols_ ? f.columns : term_cols_;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            // Two bytes a cell, counted from 0: row 2, column 3 of 80 columns is (80 + 2) * 2 =
            // 164.
            size_t i = ((size_t)(r - 1) * f.columns + (c - 1)) * 2;
            if (!full && last_.cells[i] == f.cells[i] && last_.cells[i + 1] == f.cells[i + 1])
                continue;
            put_cell(cells, f, r, c);
        }
    }
    // A cursor placed outside the frame, such as row 26 of 25, counts as hidden.
    bool cursor_shown = f.cursor_visible && f.cursor_row >= 1 && f.cursor_row <= rows &&
                        f.cursor_col >= 1 && f.cursor_col <= cols;
    bool last_shown = valid_ && last_.cursor_visible && last_.cursor_row >= 1 &&
                      last_.cursor_row <= rows && last_.cursor_col >= 1 && last_.cursor_col <= cols;
    bool cursor_changed = full || cursor_shown != last_shown ||
                          (cursor_shown && (f.cursor_row != last_.cursor_row ||
                                            f.cursor_col != last_.cursor_col));
    std::string out;
    if (!cells.empty() || cursor_changed) {
        // The cursor is hidden while cells are drawn, so it does not flicker
        // across the screen.
        if (!cells.empty()) out += "\x1b[?25l";
        out += cells;
        // Drawing cells hid the cursor, so it is put back and shown even when it has not moved
        // itself.
        if (cursor_shown) {
            out += "\x1b[" + std::to_string(f.cursor_row) + ";" + std::to_string(f.cursor_col) + "H";
            out += "\x1b[?25h";
            at_row_ = f.cursor_row;
            at_col_ = f.cursor_col;
        } else if (cells.empty()) {
            out += "\x1b[?25l";
        }
    }
    last_ = f;
    valid_ = true;
    return out;
}

}  // namespace host

namespace host {

std::string frame_text(const Frame& f) {
    std::string out;
    for (int r = 1; r <= f.rows; ++r) {
        std::string line;
        size_t keep = 0;
        for (int c = 1; c <= f.columns; ++c) {
            uint8_t ch = f.ch(r, c);
            append_utf8(line, cp437_to_unicode(ch));
            // keep is a length in bytes, not columns, as one glyph may take several in UTF-8. 00h,
            // blank and FFh count as blanks, so resize cuts them at the end of the row but not
            // between glyphs.
            if (ch != ' ' && ch != 0 && ch != 0xFF) keep = line.size();
        }
        line.resize(keep);
        out += line;
        out += '\n';
    }
    return out;
}

std::string frame_message(const Frame& f) {
    std::string text = frame_text(f);
    // frame_text leaves a blank row as a bare '\n', so looking for other characters finds the
    // text. "\n\nHi\n\nBye\n\n" becomes "Hi\n\nBye\n": blank rows inside stay.
    size_t first = text.find_first_not_of('\n');
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of('\n');
    return text.substr(first, last - first + 1) + "\n";
}

}  // namespace host
