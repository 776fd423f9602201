// The prompt for four-digit hexadecimal values and the checks of
// four-digit hexadecimal texts.
#include "dosaccess/services.h"
#include "report/format.h"
#include "console/console.h"
#include "ui/viewer_state.h"

namespace {

const uint8_t ANSWER_COLUMN = 39;
const uint16_t LABEL_WIDTH = 15;

// A line of at most 255 characters, echoed as typed; Backspace takes the
// last character back, Enter ends. Extended and other control keys are
// not part of an answer.
void read_answer(Text255& answer) {
    answer.clear();
    for (;;) {
        uint8_t key = read_key();
        if (key == 0) {
            // An extended key arrives as 0 followed by its scan code. The second read discards the
            // scan code, which would otherwise be taken as a typed character.
            read_key();
            continue;
        }
        if (key == KEY_ENTER) return;
        if (key == KEY_BACKSPACE) {
            if (answer.empty()) continue;
            answer.truncate((uint16_t)(answer.length() - 1));
            uint8_t col = where_x();
            uint8_t row = where_y();
            // A long answer can wrap onto the next row, so from column 1 the step back goes to
            // column 80 of the row above.
            if (col > 1)
                --col;
            else if (row > 1) {
                col = 80;
                --row;
            }
            goto_xy(col, row);
            write_char(' ');
            goto_xy(col, row);
            continue;
        }
        // A full answer ignores further characters, while Enter and Backspace still work because
        // they are handled above.
        if (key < ' ' || answer.length() >= Text255::capacity()) continue;
        answer.append((char)key);
        write_char((char)key);
    }
}

}  // namespace

bool is_hex4(const Text<4>& t) {
    if (t.length() != 4) return false;
    for (uint16_t i = 0; i < 4; ++i)
        if (!is_hex_digit(t.ch[i])) return false;
    return true;
}

// Weights count from the left, so the text must have all four digits: "01A0" gives 256 + 160 =
// 416, but "1A" would give 4096 + 2560. A character that is no hex digit adds nothing; callers
// that care test is_hex4 first.
uint16_t hex4_value(const Text<4>& t) {
    uint32_t v = 0;
    for (uint16_t i = 0; i < t.length(); ++i)
        if (is_hex_digit(t.ch[i])) v += hex_digit_value(t.ch[i]) * powers_of_16[i];
    return (uint16_t)v;
}

Text<4> bytes_to_paragraphs(const Text<4>& t) {
    if (!is_hex4(t)) return "FFFF";
    uint16_t v = hex4_value(t);
    // A started paragraph counts as a whole one: "0010" gives "0001", "0011" gives "0002", and
    // "FFFF" gives "1000".
    return hex_word((uint16_t)(v / 16 + (v % 16 != 0 ? 1 : 0)));
}

// Asks again until the answer is valid. A result of 0 is ambiguous, so viewer.cancel tells an
// abandoned prompt from a typed 0000.
uint16_t prompt_hex_word(uint8_t row, const Text<22>& label, const Text<4>& default_text) {
    Text255 answer;
    for (;;) {
        if (viewer.preset) {
            // The default came from a checked report line.
            answer = default_text;
        } else {
            do {
                goto_xy(1, row);
                clear_eol();
                show_cursor();
                write_text("Enter ");
                write_text(label);
                for (uint16_t i = label.length(); i < LABEL_WIDTH; ++i) write_char(' ');
                write_char('[');
                write_text(default_text);
                write_text("] => ");
                read_answer(answer);
                hide_cursor();
                if (answer.empty()) {
                    if (default_text.equals("none")) {
                        viewer.cancel = true;
                        return 0;
                    }
                    answer = default_text;
                }
                // Short answers are filled with zeros on the left, so "1F" becomes "001F". Longer
                // ones fail the loop condition and are asked for again.
                if (answer.length() < 4) {
                    Text255 filled;
                    for (uint16_t i = answer.length(); i < 4; ++i) filled.append('0');
                    filled.append(answer);
                    answer = filled;
                }
            } while (answer.length() != 4);
        }
        Text<4> digits = answer;
        // A preset value returns before the check below; if it failed there, the loop would repeat
        // for ever with no key read.
        if (viewer.preset) return hex4_value(digits);
        digits.upper();
        goto_xy(ANSWER_COLUMN, row);
        write_text(digits);
        if (is_hex4(digits)) return hex4_value(digits);
    }
}
