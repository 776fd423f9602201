// Video: the adapter kinds, INT 10h, the BIOS data area's video fields, and
// the screen as the front end and tests read it.
#include <cstring>

#include "dosaccess/layout/vbe_info.h"
#include "sim/sim_internal.h"

namespace sim {

bool is_mono(Adapter a) {
    return a == Adapter::mda || a == Adapter::hercules || a == Adapter::ega_mono;
}
bool is_ega(Adapter a) {
    return a == Adapter::ega_color || a == Adapter::ega_mono || a == Adapter::ega_64k;
}
const char* adapter_name(Adapter a) {
    switch (a) {
    case Adapter::mda: return "MDA";
    case Adapter::hercules: return "Hercules";
    case Adapter::cga: return "CGA";
    case Adapter::ega_color: return "EGA";
    case Adapter::ega_mono: return "EGA mono";
    case Adapter::ega_64k: return "EGA 64K";
    case Adapter::vga: return "VGA";
    case Adapter::mcga: return "MCGA";
    }
    return "?";
}

namespace {

Adapter adapter() { return st().hw.adapter; }
bool ega_vga() { return is_ega(adapter()) || adapter() == Adapter::vga; }
// Adapters whose BIOS keeps the rows and character height in the BDA.
bool keeps_rows() { return ega_vga() || adapter() == Adapter::mcga; }

uint8_t bda8(uint16_t off) { return mem8(BDA_SEGMENT, off); }
uint16_t bda16(uint16_t off) { return mem16(BDA_SEGMENT, off); }
void set_bda8(uint16_t off, uint8_t v) { set_mem8(BDA_SEGMENT, off, v); }
void set_bda16(uint16_t off, uint16_t v) { set_mem16(BDA_SEGMENT, off, v); }

uint16_t default_char_height() {
    switch (adapter()) {
    case Adapter::vga:
    case Adapter::mcga: return 16;
    case Adapter::ega_color:
    case Adapter::ega_mono:
    case Adapter::ega_64k: return 14;
    default: return 8;
    }
}

// Bits 5 and 6 hold the adapter's memory size code and bit 1 is set for a monochrome display: 60h
// is code 3 (256 KB) in colour, 62h the same in mono, 00h is 64 KB. v_alternate takes it apart
// again.
uint8_t ega_info_byte() {
    switch (adapter()) {
    case Adapter::ega_color:
    case Adapter::vga: return 0x60;
    case Adapter::ega_mono: return 0x62;
    case Adapter::ega_64k: return 0x00;
    default: return 0x00;
    }
}

// Scan lines of the display: fixes the rows a font gives.
uint16_t scan_lines() { return adapter() == Adapter::vga || adapter() == Adapter::mcga ? 400 : 350; }

// A zero field counts as 80, so code that divides by columns() cannot divide by zero.
uint16_t columns() { return bda16(BDA(columns)) ? bda16(BDA(columns)) : 80; }
// The BDA holds the last row's number: 24 means 25 rows. Zero, or an adapter that does not keep
// the field, also gives 25.
uint16_t rows() { return keeps_rows() && bda8(BDA(rows_minus_1)) ? (uint16_t)(bda8(BDA(rows_minus_1)) + 1) : 25; }

// Linear address of a character byte; its attribute follows at + 1. Page 1, row 2, column 3 in an
// 80-column colour mode: B8000h + 1000h + (2 * 80 + 3) * 2 = B9146h. Nothing is clipped here.
uint32_t cell_address(uint8_t page, uint16_t row, uint16_t col) {
    uint16_t page_size = bda16(BDA(page_size)) ? bda16(BDA(page_size)) : 0x1000;
    return linear(video_segment(), 0) + (uint32_t)page * page_size + ((uint32_t)row * columns() + col) * 2;
}

// attr is an int so that -1 can mean "keep the attribute already there".
void put_cell(uint8_t page, uint16_t row, uint16_t col, uint8_t ch, int attr) {
    uint32_t a = cell_address(page, row, col);
    write_linear(a, ch);
    if (attr >= 0) write_linear(a + 1, (uint8_t)attr);
}

// One BDA word for each of eight pages, row in the high byte and column in the low byte, both from
// 0. The mask keeps the index inside those eight words.
void get_cursor(uint8_t page, uint16_t& row, uint16_t& col) {
    uint16_t w = bda16((uint16_t)(BDA(cursor) + (page & 7) * 2));
    row = hi(w);
    col = lo(w);
}
void set_cursor(uint8_t page, uint16_t row, uint16_t col) {
    set_bda16((uint16_t)(BDA(cursor) + (page & 7) * 2), make_word((uint8_t)row, (uint8_t)col));
}

// Moves a window of the active page in place; the corners are inclusive.
void scroll(bool up, uint8_t lines, uint8_t attr, uint16_t top, uint16_t left, uint16_t bottom,
            uint16_t right) {
    uint8_t page = bda8(BDA(active_page));
    uint16_t last_row = (uint16_t)(rows() - 1), last_col = (uint16_t)(columns() - 1);
    if (bottom > last_row) bottom = last_row;
    if (right > last_col) right = last_col;
    // Tested after the clipping, since a window wholly off the screen turns inside out there and
    // height would wrap.
    if (top > bottom || left > right) return;
    uint16_t height = (uint16_t)(bottom - top + 1);
    // Zero lines, or as many as the window is high, blank the whole window; both are folded into
    // 0, which from_inside tests.
    if (lines == 0 || lines >= height) lines = 0;
    for (uint16_t i = 0; i < height; ++i) {
        // Scrolling up works from the top row down and scrolling down from the bottom row up, so
        // each source row is read before it is overwritten.
        uint16_t row = up ? (uint16_t)(top + i) : (uint16_t)(bottom - i);
        for (uint16_t col = left; col <= right; ++col) {
            bool from_inside = lines != 0 && i + lines < height;
            if (from_inside) {
                uint16_t src = up ? (uint16_t)(row + lines) : (uint16_t)(row - lines);
                uint32_t s = cell_address(page, src, col);
                put_cell(page, row, col, read_linear(s), read_linear(s + 1));
            } else {
                put_cell(page, row, col, ' ', attr);
            }
        }
    }
}

// ----- services

void v_set_mode(Registers& r) {
    // Bit 7 of AL is not part of the mode but asks to keep the screen: 83h sets mode 3 without
    // clearing.
    uint8_t mode = lo(r.ax) & 0x7F;
    bool clear = (lo(r.ax) & 0x80) == 0;
    bool mono = is_mono(adapter());
    // Mono adapters take mode 7 alone, the others 0 to 3, and the VGA 7 as well. A refused mode
    // leaves the BDA unchanged, so the caller sees the old mode when it asks.
    bool ok = mono ? mode == 7 : (mode <= 3 || (mode == 7 && adapter() == Adapter::vga));
    if (!ok) return;  // graphics modes and modes the adapter lacks are not simulated
    video_bda_for_mode(mode, clear);
}

// Stored with its upper bits, because screen() reads the hidden cursor from bits 5 and 6 of CH.
void v_cursor_shape(Registers& r) { set_bda16(BDA(cursor_shape), r.cx); }

void v_set_cursor(Registers& r) { set_cursor(hi(r.bx), hi(r.dx), lo(r.dx)); }

void v_get_cursor(Registers& r) {
    uint16_t row, col;
    get_cursor(hi(r.bx), row, col);
    r.dx = make_word((uint8_t)row, (uint8_t)col);
    r.cx = bda16(BDA(cursor_shape));
    r.ax = 0;
}

// Only the BDA changes; no cells move. With a page size of 1000h, page 2 gets offset 2000h.
void v_set_page(Registers& r) {
    uint8_t page = lo(r.ax) & 7;
    set_bda8(BDA(active_page), page);
    set_bda16(BDA(page_offset), (uint16_t)(page * (bda16(BDA(page_size)) ? bda16(BDA(page_size)) : 0x1000)));
}

// BH is the attribute for the blanked rows, CX the upper left corner and DX the lower right, row
// in the high byte.
void v_scroll_up(Registers& r) { scroll(true, lo(r.ax), hi(r.bx), hi(r.cx), lo(r.cx), hi(r.dx), lo(r.dx)); }
void v_scroll_down(Registers& r) { scroll(false, lo(r.ax), hi(r.bx), hi(r.cx), lo(r.cx), hi(r.dx), lo(r.dx)); }

void v_read_cell(Registers& r) {
    uint16_t row, col;
    get_cursor(hi(r.bx), row, col);
    uint32_t a = cell_address(hi(r.bx), row, col);
    r.ax = make_word(read_linear(a + 1), read_linear(a));
}

// Writes CX copies from the cursor on and leaves the cursor where it was.
void write_chars(Registers& r, bool with_attr) {
    uint8_t page = hi(r.bx);
    uint16_t row, col;
    get_cursor(page, row, col);
    // Counting cells from the page's start lets a run continue on the next row and stop at the
    // last cell. On 80x25, row 24 column 78 is 1998 of 2000, so CX = 5 writes two cells.
    uint32_t pos = (uint32_t)row * columns() + col;
    uint32_t end = (uint32_t)rows() * columns();
    for (uint16_t i = 0; i < r.cx && pos < end; ++i, ++pos)
        put_cell(page, (uint16_t)(pos / columns()), (uint16_t)(pos % columns()), lo(r.ax),
                 with_attr ? lo(r.bx) : -1);
}
void v_write_char_attr(Registers& r) { write_chars(r, true); }
void v_write_char(Registers& r) { write_chars(r, false); }

// Writes to the active page whatever BH says, and keeps the attribute of the cell it overwrites.
// Bell, backspace, line feed and carriage return store no character.
void v_teletype(Registers& r) {
    uint8_t page = bda8(BDA(active_page));
    uint16_t row, col;
    get_cursor(page, row, col);
    uint8_t c = lo(r.ax);
    switch (c) {
    case 7: break;
    // Moves left without erasing and stops at column 0.
    case 8: if (col > 0) --col; break;
    case 10: ++row; break;
    case 13: col = 0; break;
    default:
        put_cell(page, row, col, c, -1);
        if (++col >= columns()) {
            col = 0;
            ++row;
        }
    }
    // Reached by a line feed or by wrapping on the last row. The new row takes the attribute of
    // the last row's first cell, which is read before the scroll moves it.
    if (row >= rows()) {
        uint32_t a = cell_address(page, (uint16_t)(rows() - 1), 0);
        scroll(true, 1, read_linear(a + 1), 0, 0, (uint16_t)(rows() - 1), (uint16_t)(columns() - 1));
        row = (uint16_t)(rows() - 1);
    }
    set_cursor(page, row, col);
}

void v_get_mode(Registers& r) {
    r.ax = make_word((uint8_t)columns(), bda8(BDA(video_mode)));
    set_hi(r.bx, bda8(BDA(active_page)));
}

// Derives the text geometry from the font: 400 lines give 50 rows at height 8 and 25 at 16; 350
// lines give 43 at 8 and 25 at 14. The screen contents stay.
void set_font_height(uint16_t height) {
    if (!keeps_rows()) return;
    uint16_t n = (uint16_t)(scan_lines() / height);
    set_bda8(BDA(rows_minus_1), (uint8_t)(n - 1));
    set_bda16(BDA(char_height), height);
    // Rounded up to a multiple of 100h: 50 rows of 80 columns are 1F40h bytes and become 2000h.
    set_bda16(BDA(page_size), (uint16_t)((n * columns() * 2 + 0xFF) & 0xFF00));
    // Puts the cursor on the last two lines of the new cell, 0607h for height 8, since the old
    // shape could lie outside it.
    set_bda16(BDA(cursor_shape), make_word((uint8_t)(height - 2), (uint8_t)(height - 1)));
}

// Choices 0 and 1 follow the current vectors 1Fh and 43h, so a font a program installed there is
// reported; the rest are fixed places in the video ROM's segment.
FarPtr font_address(uint8_t which) {
    uint16_t seg = adapter() == Adapter::mcga ? 0xF000 : 0xC000;
    switch (which) {
    case 0: return get_vector(0x1F);
    case 1: return get_vector(0x43);
    case 2: return far_ptr(seg, 0x4A00);   // 8x14
    case 3: return far_ptr(seg, 0x4200);   // 8x8
    case 4: return far_ptr(seg, 0x4600);   // 8x8, upper half
    case 5: return far_ptr(seg, 0x5800);   // 9x14 alternates
    case 6: return far_ptr(seg, 0x5A00);   // 8x16
    default: return far_ptr(seg, 0x6A00);  // 9x16 alternates
    }
}

void v_font(Registers& r) {  // AH=11h
    uint8_t al = lo(r.ax);
    // The query for a font's address. CX and DL describe the font in use, not the one chosen by
    // BH.
    if (al == 0x30) {
        if (!keeps_rows()) return;
        FarPtr f = font_address(hi(r.bx));
        r.es = f.seg;
        r.bp = f.off;
        r.cx = bda16(BDA(char_height));
        set_lo(r.dx, bda8(BDA(rows_minus_1)));
        return;
    }
    if (!ega_vga()) return;  // the MCGA's font loads keep 25 rows here
    switch (al) {
    // The 0xh and 1xh forms are treated alike here: both recompute the rows.
    case 0x01: case 0x11: set_font_height(14); return;
    case 0x02: case 0x12: set_font_height(8); return;
    case 0x04: case 0x14:
        // The 16-line font is the VGA's; an EGA ignores the call.
        if (adapter() == Adapter::vga) set_font_height(16);
        return;
    default: return;
    }
}

void v_alternate(Registers& r) {  // AH=12h
    // On other adapters the registers stay as passed, and a caller that preset BL to 10h takes the
    // unchanged value as "no EGA or VGA".
    if (lo(r.bx) != 0x10 || !ega_vga()) return;
    // The BIOS answers from the adapter it drives; the BDA byte it set at
    // start agrees unless someone changed it since.
    uint8_t info = ega_info_byte();
    // 60h gives BH = 0 and BL = 3: colour, 256 KB.
    set_hi(r.bx, (info & 0x02) ? 1 : 0);
    set_lo(r.bx, (uint8_t)((info >> 5) & 3));
    r.cx = make_word(0, is_mono(adapter()) ? 0x0B : 0x09);
}

void v_display_combination(Registers& r) {  // AH=1Ah
    // Without AL = 1Ah in the answer a caller concludes that the function is missing, so older
    // adapters must leave AX alone.
    if (adapter() != Adapter::vga && adapter() != Adapter::mcga) return;
    if (lo(r.ax) > 1) return;
    // BL is the active display, 08h for a colour VGA and 0Ch for a colour MCGA; BH = 0 means no
    // second one.
    if (lo(r.ax) == 0) r.bx = adapter() == Adapter::vga ? 0x0008 : 0x000C;
    set_lo(r.ax, 0x1A);
}

// The VESA BIOS extension, when the hardware has one: AX=4F00h fills the
// controller information block at ES:DI and answers AX=004Fh. The maker's
// text and the (empty) mode list sit in the block's own free part, as
// VBE 2 BIOSes place them.
void v_vesa(Registers& r) {  // AH=4Fh
    const Hardware& hw = st().hw;
    if (hw.vesa_version == 0 || lo(r.ax) != 0x00) return;
    // Both lie behind the part that v fills, and the casts let the offsets wrap within the segment
    // as real-mode addresses do.
    const uint16_t text = (uint16_t)(r.di + 0x100), modes = (uint16_t)(r.di + 0x180);
    VbeInfo v{};
    std::memcpy(v.signature, "VESA", 4);
    v.version = hw.vesa_version;
    v.oem_text = far_ptr(r.es, text);
    v.mode_list = far_ptr(r.es, modes);
    v.memory_64k = hw.vesa_memory_64k;
    for (size_t i = 0; i < sizeof v; ++i) set_mem8(r.es, (uint16_t)(r.di + i), ((const uint8_t*)&v)[i]);
    // Running to i == size writes the closing zero; the 7Fh limit keeps the text short of the mode
    // list 80h further on.
    for (size_t i = 0; i <= hw.vesa_oem.size() && i < 0x7F; ++i)
        set_mem8(r.es, (uint16_t)(text + i), i < hw.vesa_oem.size() ? (uint8_t)hw.vesa_oem[i] : 0);
    // FFFFh ends a mode list, so as the first entry it makes the list empty.
    set_mem16(r.es, modes, 0xFFFF);
    r.ax = 0x004F;
}

const ServiceEntry INT10[] = {
    {0x00, v_set_mode},      {0x01, v_cursor_shape},    {0x02, v_set_cursor},
    {0x03, v_get_cursor},    {0x05, v_set_page},        {0x06, v_scroll_up},
    {0x07, v_scroll_down},   {0x08, v_read_cell},       {0x09, v_write_char_attr},
    {0x0A, v_write_char},    {0x0E, v_teletype},        {0x0F, v_get_mode},
    {0x11, v_font},          {0x12, v_alternate},       {0x1A, v_display_combination},
    {0x4F, v_vesa},
};

}  // namespace

void int10(Registers& r) { dispatch(INT10, sizeof INT10 / sizeof INT10[0], hi(r.ax), r); }

// Follows the mode byte in the BDA, so a change of that byte moves every later cell access.
uint16_t video_segment() { return bda8(BDA(video_mode)) == 7 ? 0xB000 : 0xB800; }

// Brings the BDA to the state after a mode set, including 25 rows and the default character
// height, which undoes an earlier 43 or 50 row font.
void video_bda_for_mode(uint8_t mode, bool clear) {
    uint16_t cols = mode <= 1 ? 40 : 80;
    set_bda8(BDA(video_mode), mode);
    set_bda16(BDA(columns), cols);
    set_bda16(BDA(page_size), cols == 40 ? 0x0800 : 0x1000);
    set_bda16(BDA(page_offset), 0);
    for (int p = 0; p < 8; ++p) set_bda16((uint16_t)(BDA(cursor) + p * 2), 0);
    set_bda16(BDA(cursor_shape), mode == 7 ? 0x0B0C : 0x0607);
    set_bda8(BDA(active_page), 0);
    set_bda16(BDA(crtc_base), mode == 7 ? 0x3B4 : 0x3D4);
    // The 40-column modes differ by bit 0, the 80-column bit.
    set_bda8(BDA(mode_control), mode == 7 ? 0x29 : (mode <= 1 ? 0x28 : 0x29));
    set_bda8(BDA(palette), 0x30);
    if (keeps_rows()) {
        set_bda8(BDA(rows_minus_1), 24);
        set_bda16(BDA(char_height), default_char_height());
    }
    if (ega_vga()) {
        set_bda8(BDA(ega_info), ega_info_byte());
        set_bda8(BDA(ega_switches), is_mono(adapter()) ? 0x0B : 0x09);
    }
    if (adapter() == Adapter::vga) set_bda8(BDA(vga_flags), 0x11);
    if (clear) {
        uint16_t seg = mode == 7 ? 0xB000 : 0xB800;
        // An MDA has 4 KB of text memory, one page. Elsewhere 8000h bytes cover eight pages of
        // 1000h.
        uint32_t bytes = mode == 7 && (adapter() == Adapter::mda) ? 0x1000 : 0x8000;
        uint8_t* v = st().image.data() + linear(seg, 0);
        // The fill goes straight into the image and not through write_linear, so the watcher and
        // the dirty marks must be told by hand; the watcher is called before the bytes change.
        if (st().write_watch) st().write_watch(linear(seg, 0), bytes, st().writer);
        mark_dirty(linear(seg, 0), bytes);
        for (uint32_t i = 0; i < bytes; i += 2) {
            v[i] = ' ';
            v[i + 1] = 0x07;
        }
    }
}

// ---------------------------------------------------------------------------
// The screen for the front end and tests

Screen screen() {
    Screen s;
    s.mode = bda8(BDA(video_mode));
    s.columns = columns();
    s.rows = rows();
    uint8_t page = bda8(BDA(active_page));
    uint16_t row, col;
    get_cursor(page, row, col);
    // The BDA counts from 0, Screen from 1.
    s.cursor_row = (uint8_t)(row + 1);
    s.cursor_col = (uint8_t)(col + 1);
    uint16_t shape = bda16(BDA(cursor_shape));
    s.cursor_start = hi(shape);
    s.cursor_end = lo(shape);
    // Bits 5 and 6 of the start line equal to 01 hide the cursor: CH = 20h or 26h does, 06h does
    // not.
    s.cursor_hidden = (s.cursor_start & 0x60) == 0x20;
    s.cells.resize((size_t)s.rows * s.columns * 2);
    for (uint16_t r = 0; r < s.rows; ++r)
        for (uint16_t c = 0; c < s.columns; ++c) {
            uint32_t a = cell_address(page, r, c);
            size_t i = ((size_t)r * s.columns + c) * 2;
            s.cells[i] = read_linear(a);
            s.cells[i + 1] = read_linear(a + 1);
        }
    return s;
}

// Column first, then row, both from 1; a place off the screen gives 0. On 80 columns, column 3 of
// row 2 is at (80 + 2) * 2 = 164, its attribute at 165.
char Screen::ch(int col, int row) const {
    if (row < 1 || row > rows || col < 1 || col > columns) return 0;
    return (char)cells[((size_t)(row - 1) * columns + (col - 1)) * 2];
}

uint8_t Screen::attr(int col, int row) const {
    if (row < 1 || row > rows || col < 1 || col > columns) return 0;
    return cells[((size_t)(row - 1) * columns + (col - 1)) * 2 + 1];
}

std::string Screen::row_text(int row) const { return text(row, 1, columns); }

// col_to is included. Columns off the screen add zero characters, so the length is still col_to -
// col_from + 1.
std::string Screen::text(int row, int col_from, int col_to) const {
    std::string out;
    for (int c = col_from; c <= col_to; ++c) out += ch(c, row);
    return out;
}

// Trailing spaces are cut from each row but blank rows stay as empty lines, so line numbers match
// screen rows. 25 rows give 24 line breaks, none after the last.
std::string Screen::all_text() const {
    std::string out;
    for (int r = 1; r <= rows; ++r) {
        std::string line = row_text(r);
        size_t end = line.find_last_not_of(' ');
        line = end == std::string::npos ? "" : line.substr(0, end + 1);
        out += line;
        if (r < rows) out += '\n';
    }
    return out;
}

}  // namespace sim
