// Memory at and above 1 MB, read in 8 KB blocks with the BIOS block move:
// the extended viewer (a start megabyte and 64 KB segment to the end of
// that megabyte) and the view of a segment:offset range above 1 MB.
#include "dosaccess/services.h"
#include "report/format.h"
#include "console/console.h"
#include "viewer/block_move.h"
#include "ui/viewer_state.h"

namespace {

// The three prompts are each 32 characters long, so the answer stands right after them.
const uint8_t ECHO_COLUMN = 33;
// 8 blocks of 8192 bytes make up the 65536 bytes of one segment.
const uint16_t BLOCKS_PER_SEGMENT64 = 8;

// An extended key (0) or a control key such as Esc moves the cursor but writes nothing.
void echo_key(uint8_t row, char key) {
    goto_xy(ECHO_COLUMN, row);
    if (key >= ' ' && key <= '~') write_char(key);
}

// The buffer's lines from line 0 on, each addressed by its physical
// address (six hexadecimal digits). The address is counted in 32 bits, so
// a buffer that crosses a 64 KB boundary goes on at the next 64 KB.
void dump_block_buffer(uint8_t address_high, uint16_t base, uint16_t bytes_per_line, bool show_hex,
                       bool limited, int32_t last_line) {
    // 512 lines of 16 bytes with hexadecimal values, 128 lines of 64 without.
    const int32_t lines = MOVE_BYTES / bytes_per_line;
    // Sized for the longer line, the 64 bytes of a dump without hexadecimal values.
    uint8_t bytes[64];
    for (int32_t k = 0; k < lines; ++k) {
        uint32_t address = ((uint32_t)address_high << 16) + base + (uint32_t)k * bytes_per_line;
        goto_xy(1, where_y());
        clear_eol();
        text_colour(CYAN);
        write_text(hex_byte((uint8_t)(address >> 16)));
        write_text(hex_word((uint16_t)address));
        write_text("  ");
        move_buffer_read((uint16_t)(k * bytes_per_line), bytes, bytes_per_line);
        viewer.hex_text.clear();
        viewer.char_text.clear();
        for (uint16_t i = 0; i < bytes_per_line; ++i) {
            viewer.hex_text += hex_byte(bytes[i]);
            viewer.hex_text += ' ';
            viewer.char_text += (bytes[i] >= 0x20 && bytes[i] <= 0x7E) ? (char)bytes[i] : '.';
        }
        if (show_hex) {
            text_colour(LIGHT_GREY);
            write_text(viewer.hex_text);
            write_char(' ');
        }
        text_colour(WHITE);
        write_text(viewer.char_text);
        new_line();
        output_control();
        if (viewer.output_delay != 0) delay_ms(viewer.output_delay);
        // Tested after the line is written, so line last_line itself is still shown;
        // output_control sets stop on Esc.
        if (viewer.stop || (limited && k >= last_line)) break;
    }
    text_colour(LIGHT_GREY);
}

void show_message(const char* text) {
    text_colour(LIGHT_RED);
    write_text(text);
    new_line();
    text_colour(LIGHT_GREY);
}

// A hexadecimal digit above megabyte_count asks again: with a count of 3, '5' repeats the prompt.
// A key that is no hexadecimal digit, Enter included, sets extended_cancel, which ends the loop
// and makes the result false.
bool ask_start_megabyte() {
    show_cursor();
    char key;
    do {
        goto_xy(1, 2);
        clear_eol();
        write_text("Start at Megabyte      [0-");
        write_char(viewer.megabyte_digit);
        write_text("] => ");
        key = read_choice_key();
        if (is_hex_digit(key))
            viewer.start_megabyte = hex_digit_value(key);
        else
            viewer.extended_cancel = true;
    } while (viewer.start_megabyte > viewer.megabyte_count && !viewer.extended_cancel);
    echo_key(2, key);
    hide_cursor();
    return !viewer.extended_cancel;
}

// Unlike the megabyte prompt this one has no way out: Esc and other keys just ask again.
void ask_segment64() {
    show_cursor();
    char key;
    do {
        goto_xy(1, 3);
        clear_eol();
        write_text("Enter 64KB-segment     [0-F] => ");
        key = read_choice_key();
    } while (!is_hex_digit(key) && key != KEY_ENTER);
    // Enter takes segment 0, and shows it.
    if (key == KEY_ENTER) key = '0';
    viewer.start_segment64 = hex_digit_value(key);
    echo_key(3, key);
}

// Walks from the chosen segment to segment 15 of the megabyte, one block move and one buffer dump
// at a time. Once the buffer is taken, each way out has to release it, the failed move included.
void extended_dump() {
    if (!move_buffer_take()) {
        show_error_line(text_of<20>("Not enough memory"));
        return;
    }
    for (uint16_t s = viewer.start_segment64; s <= 15 && !viewer.stop; ++s) {
        // Address bits 16 to 23: megabyte 1, segment 2 gives 12h, so the dump starts at 120000h.
        uint8_t high = (uint8_t)(viewer.start_megabyte * 16 + s);
        for (uint16_t b = 0; b < BLOCKS_PER_SEGMENT64 && !viewer.stop; ++b) {
            uint16_t base = (uint16_t)(b * MOVE_LIMIT);
            const uint32_t source = ((uint32_t)high << 16) + base;
            uint8_t status = block_move(source);
            if (status != 0) {
                show_error_line(block_move_error_text(status, source));
                move_buffer_release();
                return;
            }
            // Without a limit the whole buffer is shown; stop set in there by Esc ends both loops.
            dump_block_buffer(high, base, viewer.bytes_per_line, viewer.show_hex, false, 0);
        }
    }
    move_buffer_release();
}

}  // namespace

// Each round resets the state and asks again, until the megabyte prompt is cancelled. Esc during a
// dump only sets stop, so it leads back to that prompt.
void extended_viewer() {
    do {
        viewer_reset();
        draw_ram_title();
        if (!ask_start_megabyte()) break;
        ask_segment64();
        char key = ask_key(4, "Show hexa-decimal      [y/N] => ");
        // Only 'Y' turns the hexadecimal values on; here Enter means no.
        viewer.show_hex = key == 'Y';
        echo_key(4, key);
        viewer.stop = false;
        start_output_window();
        // Has to be set before the dump, which divides the buffer into lines by it.
        viewer.bytes_per_line = viewer.show_hex ? 16 : 64;
        extended_dump();
        if (!viewer.stop) output_press_any_key();
    } while (!viewer.extended_cancel);
}

void above_1mb_view(uint16_t segment, uint16_t offset, uint16_t paragraphs) {
    // Added in 32 bits so that the carry past 1 MB is kept: FFFF:0010 gives 100000h.
    uint32_t lin = (uint32_t)segment * 16u + offset;
    if (!move_buffer_take()) {
        show_error_line(text_of<20>("Not enough memory"));
    } else {
        uint8_t status = block_move(lin);
        if (status == 0) {
            int32_t last_line;
            // A line holds one paragraph with hexadecimal values and four without, a partial line
            // counting as a whole one: 5 paragraphs give 2 lines, so last_line is 1.
            if (viewer.show_hex)
                last_line = (int32_t)paragraphs - 1;
            else
                last_line = (int32_t)(paragraphs / 4 + (paragraphs % 4 != 0 ? 1 : 0)) - 1;
            dump_block_buffer((uint8_t)(lin >> 16), (uint16_t)lin, viewer.bytes_per_line, viewer.show_hex, true,
                              last_line);
            // A single block is moved, so 512 paragraphs are the most that can be shown; 513 bring
            // up the message.
            if ((uint32_t)paragraphs * 16u > MOVE_BYTES && !viewer.stop) show_message("Max. 8 KB can be shown");
        } else {
            show_error_line(block_move_error_text(status, lin));
        }
        move_buffer_release();
    }
    if (viewer.stop) return;
    if (!viewer.show_hex) new_line();
    output_press_any_key();
}
