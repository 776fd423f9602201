#include "host/key_decoder.h"

#include "host/cp437.h"

namespace host {

namespace {

// Scan codes of the US keyboard for the printable ASCII characters 20h..7Eh.
const uint8_t ascii_scan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

// The key of "ESC [ n ~" sequences (vt220 style).
uint16_t tilde_key(int n) {
    switch (n) {
        case 1: case 7: return PC_KEY_HOME;
        case 2: return PC_KEY_INS;
        case 3: return PC_KEY_DEL;
        case 4: case 8: return PC_KEY_END;
        case 5: return PC_KEY_PGUP;
        case 6: return PC_KEY_PGDN;
        case 11: case 12: case 13: case 14: case 15: return pc_key_f(n - 10);
        case 17: case 18: case 19: case 20: case 21: return pc_key_f(n - 11);
        default: return 0;
    }
}

// The key of a final letter after "ESC [" or "ESC O".
uint16_t letter_key(char c) {
    switch (c) {
        case 'A': return PC_KEY_UP;
        case 'B': return PC_KEY_DOWN;
        case 'C': return PC_KEY_RIGHT;
        case 'D': return PC_KEY_LEFT;
        case 'H': return PC_KEY_HOME;
        case 'F': return PC_KEY_END;
        case 'P': return pc_key_f(1);
        case 'Q': return pc_key_f(2);
        case 'R': return pc_key_f(3);
        case 'S': return pc_key_f(4);
        default: return 0;
    }
}

bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

size_t utf8_length(uint8_t lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 0;
    if (lead >= 0xC2) return 2;
    return 0;
}

}  // namespace

uint16_t pc_key_for_char(uint8_t c) {
    if (c >= 0x20 && c <= 0x7E) return (uint16_t)((ascii_scan[c - 0x20] << 8) | c);
    return c;
}

uint16_t pc_key_for_byte(uint8_t c) {
    switch (c) {
        case 0x1B: return PC_KEY_ESC;
        case 0x0D: return PC_KEY_ENTER;
        case 0x08: return PC_KEY_BACKSPACE;
        case 0x09: return PC_KEY_TAB;
        default: break;
    }
    // Ctrl+letter: the letter's key, the control character.
    if (c >= 0x01 && c <= 0x1A) return (uint16_t)((ascii_scan['a' - 0x20 + c - 1] << 8) | c);
    return pc_key_for_char(c);
}

void KeyDecoder::emit_char(uint8_t c) {
    // Terminals send LF for Ctrl+Enter or Enter in some modes, DEL for
    // Backspace; Ctrl+Space (00h) has no PC key.
    if (c == 0x0A) c = 0x0D;
    if (c == 0x7F) c = 0x08;
    if (c == 0x00) return;
    emit(pc_key_for_byte(c));
}

void KeyDecoder::feed(uint8_t b) {
    if (buffer_.empty()) {
        if (b == 0x1B || b >= 0x80) {
            buffer_ += (char)b;
            if (b >= 0x80 && utf8_length(b) == 0) buffer_.clear();  // stray byte
            return;
        }
        emit_char(b);
        return;
    }
    uint8_t first = (uint8_t)buffer_[0];
    if (first != 0x1B) {
        // Inside a UTF-8 character.
        if ((b & 0xC0) != 0x80) {
            buffer_.clear();
            feed(b);
            return;
        }
        buffer_ += (char)b;
        if (buffer_.size() == utf8_length(first)) finish_utf8();
        return;
    }
    if (buffer_.size() == 1) {
        if (b == '[' || b == 'O') {
            buffer_ += (char)b;
            return;
        }
        // ESC followed by anything else: the Esc key, then that byte anew
        // (Alt+key has no meaning to the program).
        buffer_.clear();
        emit(PC_KEY_ESC);
        feed(b);
        return;
    }
    if (b < 0x20 || b > 0x7E) {
        // Not part of a sequence (another ESC, a control key): the open
        // sequence is dropped and the byte counts by itself.
        buffer_.clear();
        feed(b);
        return;
    }
    buffer_ += (char)b;
    if (buffer_[1] == 'O') {
        // SS3: one final byte, possibly after a modifier digit.
        if (b >= '0' && b <= '9') return;
        finish_escape();
        return;
    }
    // CSI. "ESC [ [ x" is the Linux console's F1..F5.
    if (buffer_.size() == 3 && b == '[') return;
    if (buffer_.size() == 4 && buffer_[2] == '[') {
        finish_escape();
        return;
    }
    if (is_final(b)) finish_escape();
    else if (buffer_.size() > 32) buffer_.clear();  // not a key sequence
}

void KeyDecoder::finish_escape() {
    std::string seq = buffer_;
    buffer_.clear();
    char final = seq.back();
    if (seq[1] == 'O') {
        uint16_t k = letter_key(final);
        if (k) emit(k);
        return;
    }
    if (seq.size() == 4 && seq[2] == '[') {
        if (final >= 'A' && final <= 'E') emit(pc_key_f(final - 'A' + 1));
        return;
    }
    // Parameters: the first number before ';' (modifiers after it ignored).
    // No key has a number above 99: a longer one stays at 1000 and names none.
    int first = -1;
    for (size_t i = 2; i + 1 < seq.size(); ++i) {
        char c = seq[i];
        if (c < '0' || c > '9') break;
        first = (first < 0 ? 0 : first) * 10 + (c - '0');
        if (first > 1000) first = 1000;
    }
    uint16_t k = 0;
    if (final == '~') k = tilde_key(first);
    else k = letter_key(final);
    if (k) emit(k);
}

void KeyDecoder::finish_utf8() {
    const uint8_t* p = (const uint8_t*)buffer_.data();
    char32_t c = 0;
    size_t n = buffer_.size();
    if (n == 2) c = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    else if (n == 3) c = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    else c = ((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    buffer_.clear();
    int b = unicode_to_cp437(c);
    if (b >= 0x80) emit((uint16_t)b);
}

void KeyDecoder::timeout() {
    if (buffer_.empty()) return;
    if ((uint8_t)buffer_[0] != 0x1B) {
        buffer_.clear();
        return;
    }
    std::string rest = buffer_.substr(1);
    buffer_.clear();
    emit(PC_KEY_ESC);
    feed(rest);
}

std::vector<uint16_t> KeyDecoder::take() {
    std::vector<uint16_t> out;
    out.swap(keys_);
    return out;
}

}  // namespace host
