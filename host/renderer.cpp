/*
 * Compares each frame with a copy of the last one and returns the escape sequences and glyphs that
 * bring the terminal up to date. It writes nothing itself, so every returned string has to reach
 * the terminal in order, or the remembered position, attribute and cells no longer match it. draw
 * chooses between the too-small notice and the cells, and put_cell leaves out moves and colours
 * the terminal already has. frame_text and frame_message use none of this state.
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

// Moves the cursor only when the cell does not follow the one just written, so a run of
// neighbouring changed cells costs one move. offset_ has to be set for this frame beforehand.
void Renderer::put_cell(std::string& out, const Frame& f, int row, int col) {
    int frame_row = row + offset_;
    if (at_row_ != row || at_col_ != col) {
        out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
    }
    uint8_t a = f.attr(frame_row, col);
    // attr_ is -1 after a clear, which no byte equals, so the first cell then sends its attribute.
    if (a != attr_ || f.monochrome != mono_) {
        out += sgr_for_attribute(a, f.monochrome);
        attr_ = a;
        mono_ = f.monochrome;
    }
    if (ascii_) out += cp437_to_ascii(f.ch(frame_row, col));
    else append_utf8(out, cp437_to_unicode(f.ch(frame_row, col)));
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
    // Has to be worked out before last_ and the flags are overwritten. Only the frame's size
    // counts, since the notice does not show its contents; a new terminal size has already cleared
    // valid_.
    bool same = too_small_ && valid_ && last_.rows == f.rows && last_.columns == f.columns;
    last_ = f;
    too_small_ = true;
    valid_ = true;
    if (same) return "";
    std::vector<std::string> lines = too_small_notice(f.rows, f.columns, term_rows_, term_cols_);
    std::string out = "\x1b[?25l\x1b[0m\x1b[2J";
    // Centres the notice: 24 rows and 3 lines give (24 - 3) / 2 + 1 = row 11. With no rows to
    // spare it starts at row 1, and lines that do not fit are dropped.
    int row = term_rows_ > (int)lines.size() ? (term_rows_ - (int)lines.size()) / 2 + 1 : 1;
    for (const std::string& l : lines) {
        if (row > term_rows_) break;
        out += "\x1b[" + std::to_string(row++) + ";1H" + l.substr(0, (size_t)term_cols_);
    }
    attr_ = -1;
    at_row_ = at_col_ = 0;
    return out;
}

// A terminal one row short of the screen (80x24, the default of most
// terminal programs, for the 25-row screen) shows the rows below the first,
// where the status and key rows are, unless the cursor is in the first row;
// the first row then goes to the window's title.
int Renderer::offset_for(const Frame& f) const {
    if (f.rows != term_rows_ + 1) return 0;
    return f.cursor_visible && f.cursor_row == 1 ? 0 : 1;
}

std::string Renderer::title_of(const Frame& f) const {
    std::string t;
    for (int c = 1; c <= f.columns; ++c) t += cp437_to_ascii(f.ch(1, c));
    size_t first = t.find_first_not_of(' ');
    size_t last = t.find_last_not_of(' ');
    t = first == std::string::npos ? "" : t.substr(first, last - first + 1);
    // The title is sent inside a sequence that ends with 07h, so a control character in it could
    // end the sequence early.
    for (char& c : t)
        if ((unsigned char)c < 0x20 || c == 0x7F) c = ' ';
    return t;
}

std::string Renderer::draw(const Frame& f) {
    if (f.rows > term_rows_ + 1 || f.columns > term_cols_) return draw_too_small(f);
    // The notice has replaced the picture, so the cells in last_ are not on the terminal and all
    // must be drawn again.
    if (too_small_) {
        too_small_ = false;
        valid_ = false;
    }
    int offset = offset_for(f);
    // A new offset moves every row, so comparing cell by cell would leave old rows standing.
    if (offset != offset_) valid_ = false;
    offset_ = offset;
    std::string title;
    if (offset_) {
        std::string t = title_of(f);
        if (!valid_ || t != title_) title = "\x1b]2;" + t + "\x07";
        title_ = t;
    }
    std::string cells;
    // The sizes are part of the test because the loop below indexes last_.cells with this frame's
    // positions; only equal sizes keep that index in range and on the same cell.
    bool full = !valid_ || last_.rows != f.rows || last_.columns != f.columns ||
                last_.monochrome != f.monochrome || last_.cells.size() != f.cells.size();
    if (full) {
        attr_ = -1;
        cells += "\x1b[0m\x1b[2J";
        at_row_ = at_col_ = 0;
    }
    int rows = f.rows - offset_ < term_rows_ ? f.rows - offset_ : term_rows_;
    int cols = f.columns < term_cols_ ? f.columns : term_cols_;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            // Two bytes a cell: with offset 1 and 80 columns, the terminal's row 1, column 1 is
            // byte (1 * 80 + 0) * 2 = 160, the start of the frame's second row.
            size_t i = ((size_t)(r + offset_ - 1) * f.columns + (c - 1)) * 2;
            if (!full && last_.cells[i] == f.cells[i] && last_.cells[i + 1] == f.cells[i + 1])
                continue;
            put_cell(cells, f, r, c);
        }
    }
    int cursor_row = f.cursor_row - offset_, last_cursor_row = last_.cursor_row - offset_;
    bool cursor_shown = f.cursor_visible && cursor_row >= 1 && cursor_row <= rows &&
                        f.cursor_col >= 1 && f.cursor_col <= cols;
    bool last_shown = valid_ && last_.cursor_visible && last_cursor_row >= 1 &&
                      last_cursor_row <= rows && last_.cursor_col >= 1 && last_.cursor_col <= cols;
    bool cursor_changed = full || cursor_shown != last_shown ||
                          (cursor_shown && (f.cursor_row != last_.cursor_row ||
                                            f.cursor_col != last_.cursor_col));
    std::string out = title;
    if (!cells.empty() || cursor_changed) {
        // The cursor is hidden while cells are drawn, so it does not flicker
        // across the screen.
        if (!cells.empty()) out += "\x1b[?25l";
        out += cells;
        if (cursor_shown) {
            out += "\x1b[" + std::to_string(cursor_row) + ";" + std::to_string(f.cursor_col) + "H";
            out += "\x1b[?25h";
            // Showing the cursor moved it, so the next put_cell must not assume it still stands
            // after the last cell drawn.
            at_row_ = cursor_row;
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
            // Codes 0, 20h and FFh all look blank. keep is a length in bytes taken after a whole
            // glyph, so the cut never splits a UTF-8 sequence.
            if (ch != ' ' && ch != 0 && ch != 0xFF) keep = line.size();
        }
        line.resize(keep);
        out += line;
        out += '\n';
    }
    return out;
}

// Blank rows are empty lines here because frame_text has cut their blanks, so looking for '\n' is
// enough. The first line keeps its indent.
std::string frame_message(const Frame& f) {
    std::string text = frame_text(f);
    size_t first = text.find_first_not_of('\n');
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of('\n');
    return text.substr(first, last - first + 1) + "\n";
}

}  // namespace host
