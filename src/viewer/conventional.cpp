// The viewer's entry screen and the conventional memory viewer: prompts for
// segment, offset and paragraphs, and the dump of the first megabyte read
// directly.
#include "devices/driver_state.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/probes.h"
#include "dosaccess/services.h"
#include "base/run_config.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "console/console.h"
#include "ui/furniture.h"
#include "ui/pager.h"
#include "viewer/viewer.h"
#include "ui/viewer_state.h"

namespace {

const uint32_t ONE_MEGABYTE = 0x100000;
const uint32_t LAST_CONVENTIONAL_BYTE = 0xFFFFF;

// Where the line being built starts. The segment is kept with the offset,
// so that a line that crosses into the next 64 KB segment is still shown
// at the address of its first byte.
uint16_t line_segment, line_offset;

void start_line() {
    viewer.hex_text.clear();
    viewer.char_text.clear();
    viewer.char_count = -1;
    viewer.line_start_pending = true;
}

void write_dump_line() {
    goto_xy(1, where_y());
    clear_eol();
    text_colour(CYAN);
    write_text(hex_address(line_segment, line_offset));
    write_text("  ");
    if (!memory_held(linear(line_segment, line_offset))) {
        text_colour(LIGHT_RED);
        write_text("not in the snapshot");
        new_line();
        return;
    }
    if (viewer.show_hex) {
        text_colour(LIGHT_GREY);
        write_text(viewer.hex_text);
        write_text("  ");
    }
    text_colour(WHITE);
    write_text(viewer.char_text);
    new_line();
}

void pause_after_line() {
    if (viewer.output_delay != 0) delay_ms(viewer.output_delay);
}

const char HEX_DIGITS[] = "0123456789ABCDEF";

// The byte's two digits and a blank, as three appends would add them, in
// one step where they fit: a page of the dump is hundreds of bytes.
void append_hex(Text79& t, uint8_t b) {
    if (t.len + 3u > Text79::capacity()) {
        t.append(HEX_DIGITS[b >> 4]);
        t.append(HEX_DIGITS[b & 15]);
        t.append(' ');
        return;
    }
    char* p = t.ch + t.len;
    p[0] = HEX_DIGITS[b >> 4];
    p[1] = HEX_DIGITS[b & 15];
    p[2] = ' ';
    t.len = (uint8_t)(t.len + 3);
}

// The bytes of the dump line being built, read as one block up to the end
// of their 64 KB segment (the dump steps into the next segment itself): one
// far read a line, not one a byte. Nothing reaches the screen between the
// bytes of a line with hex values, so they read as they would one by one;
// without hex values each byte's address is shown as it is read, and bytes
// are read singly. The block is dropped when a line is written.
struct DumpAhead {
    uint16_t seg, off;     // where bytes[0] came from
    uint16_t count;
    uint8_t bytes[16];
};
DumpAhead ahead;

uint8_t next_dump_byte(uint16_t s, uint16_t o) {
    const uint16_t i = (uint16_t)(o - ahead.off);
    if (ahead.count != 0 && s == ahead.seg && o >= ahead.off && i < ahead.count) return ahead.bytes[i];
    uint16_t n = viewer.show_hex ? (uint16_t)sizeof ahead.bytes : 1;
    if ((uint32_t)o + n > 0x10000u) n = (uint16_t)(0x10000u - o);
    peek_block(s, o, ahead.bytes, n);
    ahead.seg = s;
    ahead.off = o;
    ahead.count = n;
    return ahead.bytes[0];
}

// A dump line with hexadecimal values: the address, two blanks, each byte's
// two digits and a blank, two blanks, the bytes as characters; what stays
// of the row is blank in the colour the line was cleared with.
const uint16_t ROW_CELLS = 80;
const uint16_t HEX_BYTES = 16;
const uint16_t HEX_COLUMN = 11;
const uint16_t CHAR_COLUMN = HEX_COLUMN + 3 * HEX_BYTES + 2;

// True when the line of 16 bytes from s:o can be shown in one step: with
// hexadecimal values, at the start of a line, inside one 64 KB segment and
// the range, short of the last byte of conventional memory (the end of the
// dump), in the viewer's full-width window.
bool whole_line_ahead(uint16_t s, uint16_t o, uint32_t end) {
    const uint32_t at = linear(s, o);
    return viewer.show_hex && viewer.line_start_pending && o <= 0x10000u - HEX_BYTES &&
           at + HEX_BYTES <= end && at + HEX_BYTES - 1 < LAST_CONVENTIONAL_BYTE &&
           window_columns() == ROW_CELLS;
}

void put_hex_cells(uint16_t* cells, uint16_t value, uint16_t digits, uint16_t attr) {
    for (uint16_t i = digits; i-- > 0; value = (uint16_t)(value >> 4))
        cells[i] = (uint16_t)(attr | (uint8_t)HEX_DIGITS[value & 15]);
}

// The cells write_dump_line gives for a line of HEX_BYTES bytes, built in
// one pass and stored as one row.
void write_hex_row(const uint8_t* bytes) {
    uint16_t cells[ROW_CELLS];
    const uint8_t cleared = text_attribute();
    const uint8_t background = (uint8_t)(cleared & 0x70);
    const uint16_t blank = make_word(cleared, ' ');
    const uint16_t address_attr = make_word((uint8_t)(background | CYAN), 0);
    const uint16_t hex_attr = make_word((uint8_t)(background | LIGHT_GREY), 0);
    const uint16_t char_attr = make_word((uint8_t)(background | WHITE), 0);
    put_hex_cells(cells, line_segment, 4, address_attr);
    cells[4] = (uint16_t)(address_attr | ':');
    put_hex_cells(cells + 5, line_offset, 4, address_attr);
    cells[9] = cells[10] = (uint16_t)(address_attr | ' ');
    uint16_t* hex = cells + HEX_COLUMN;
    uint16_t* chars = cells + CHAR_COLUMN;
    for (uint16_t i = 0; i < HEX_BYTES; ++i, hex += 3) {
        const uint8_t b = bytes[i];
        hex[0] = (uint16_t)(hex_attr | (uint8_t)HEX_DIGITS[b >> 4]);
        hex[1] = (uint16_t)(hex_attr | (uint8_t)HEX_DIGITS[b & 15]);
        hex[2] = (uint16_t)(hex_attr | ' ');
        chars[i] = (uint16_t)(char_attr | (b >= 0x20 && b <= 0x7E ? b : '.'));
    }
    hex[0] = hex[1] = (uint16_t)(hex_attr | ' ');
    for (uint16_t i = CHAR_COLUMN + HEX_BYTES; i < ROW_CELLS; ++i) cells[i] = blank;
    text_colour(WHITE);
    write_row(cells);
}

// Shows the line of HEX_BYTES bytes from s:o (whole_line_ahead holds) as
// the byte-by-byte loop would, and steps s:o past it.
void dump_whole_line(uint16_t& s, uint16_t& o) {
    line_segment = s;
    line_offset = o;
    uint8_t bytes[HEX_BYTES];
    peek_block(s, o, bytes, HEX_BYTES);
    ahead.count = 0;
    if (memory_held(linear(s, o))) {
        goto_xy(1, where_y());
        write_hex_row(bytes);
    } else {
        write_dump_line();
    }
    output_control();
    start_line();
    pause_after_line();
    if (o == 0x10000u - HEX_BYTES) {
        s = (uint16_t)(s + 0x1000);
        o = 0;
    } else {
        o = (uint16_t)(o + HEX_BYTES);
    }
}

void show_progress(uint16_t s, uint16_t o) {
    goto_xy(1, where_y());
    text_colour(LIGHT_RED);
    write_text(hex_address(s, o));
}

void ask_conventional_range() {
    flush_keys();
    viewer.segment = prompt_hex_word(2, "Segment address       ", viewer.segment_default);
    if (viewer.cancel) return;
    flush_keys();
    viewer.offset = prompt_hex_word(3, "Offset address        ", viewer.offset_default);
    flush_keys();
    viewer.paragraphs = prompt_hex_word(4, "No. of paragraphs     ", viewer.paragraphs_default);
    char key = ask_key(viewer.preset ? 2 : 5, "Show hexa-decimal values     [Y/n] => ");
    viewer.show_hex = key != 'N';
    start_output_window();
    viewer.bytes_per_line = viewer.show_hex ? 16 : 64;
}

bool offered(const Text<3>& choices, char key) {
    for (uint16_t i = 0; i < choices.length(); ++i)
        if (choices.ch[i] == key) return true;
    return false;
}

}  // namespace

bool expanded_memory_offered() {
    return ems_present && ems_status() == 0 && ems_page_frame() != 0xFFFF;
}

void dump_direct(uint16_t segment, uint16_t offset, uint16_t paragraphs) {
    start_line();
    // Memory may have changed since the last dump (a released environment).
    ahead.count = 0;
    // A range taken from an MCB line: its "PSP" line heads the dump.
    if (hex_word(segment).equals(viewer.segment_default) && hex_word(offset).equals(viewer.offset_default)) {
        Text79 above = read_slot((int16_t)(bar_line - 1));
        if (above.starts_with("PSP")) {
            goto_xy(1, where_y());
            draw_report_line(above);
            new_line();
        }
    }
    uint32_t end = ((uint32_t)segment + paragraphs) * 16u + offset;
    uint16_t s = segment;
    uint16_t o = offset;
    const int16_t last_column = (int16_t)(viewer.bytes_per_line - 1);
    while (linear(s, o) < end && !viewer.stop) {
        if (whole_line_ahead(s, o, end)) {
            dump_whole_line(s, o);
            continue;
        }
        if (viewer.line_start_pending) {
            line_segment = s;
            line_offset = o;
            viewer.line_start_pending = false;
        }
        uint8_t b = next_dump_byte(s, o);
        append_hex(viewer.hex_text, b);
        if (b >= 0x20 && b <= 0x7E) {
            viewer.char_text += (char)b;
            ++viewer.char_count;
        } else if (viewer.show_hex) {
            viewer.char_text += '.';
            ++viewer.char_count;
        }
        if (viewer.char_count == last_column) {
            ahead.count = 0;
            write_dump_line();
            output_control();
            start_line();
            pause_after_line();
        }
        if (o == 0xFFFF && s != 0xF000) {
            s = (uint16_t)(s + 0x1000);
            o = 0;
        } else if (linear(s, o) == LAST_CONVENTIONAL_BYTE) {
            if (viewer.char_count != -1) write_dump_line();
            new_line();
            text_colour(LIGHT_RED);
            write_text("<End-of-Conventional-Memory>");
            new_line();
            output_press_any_key();
            viewer.stop = true;
        } else {
            ++o;
        }
        if (!viewer.show_hex && !viewer.stop) {
            show_progress(s, o);
            poll_output_keys();
        }
    }
    if (viewer.stop) return;
    if (!viewer.show_hex) {
        if (!viewer.char_text.empty()) {
            text_colour(WHITE);
            write_text("  ");
            write_text(viewer.char_text);
            new_line();
        }
        new_line();
    }
    text_colour(LIGHT_GREY);
    output_press_any_key();
}

void conventional_viewer() {
    viewer_reset();
    preset_from_report_line();
    do {
        // Each dump starts paged; the mode is set before the range prompts
        // draw the key bar, so that the bar offers what End will do.
        start_paged_output();
        draw_ram_title();
        ask_conventional_range();
        if (viewer.cancel) break;
        viewer.stop = false;
        if (linear(viewer.segment, viewer.offset) < ONE_MEGABYTE)
            dump_direct(viewer.segment, viewer.offset, viewer.paragraphs);
        else
            above_1mb_view(viewer.segment, viewer.offset, viewer.paragraphs);
        viewer.segment_default = "none";
        viewer.paragraphs_default = "FFFF";
        if (viewer.preset) viewer.cancel = true;
    } while (!viewer.cancel && sel.sel_memory_contents);
}

void select_memory_type() {
    Text<3> choices = "C";
    if (at_class_machine() && cmos_extended_kb() != 0) choices += 'X';
    if (expanded_memory_offered()) choices += 'E';
    if (choices.length() == 1) {
        conventional_viewer();
        return;
    }
    for (;;) {
        draw_ram_title();
        goto_xy(1, 2);
        write_line("Select memory type to display");
        new_line();
        write_line("C - Conventional memory");
        if (offered(choices, 'X')) write_line("X - Extended memory");
        if (offered(choices, 'E')) write_line("E - Expanded memory");
        char key;
        do {
            key = ask_key(8, "Enter => ");
        } while (key != KEY_ENTER && (key == 0 || !offered(choices, key)));
        switch (key) {
        case 'C': conventional_viewer(); break;
        case 'X': extended_viewer(); break;
        case 'E': expanded_viewer(); break;
        default: return;
        }
    }
}
