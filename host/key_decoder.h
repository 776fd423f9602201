// Terminal input bytes to PC keys.
//
// A PC key is the BIOS word INT 16h returns: scan code in the high byte,
// character in the low byte (0 for the extended keys: cursor block, F keys).
// The decoder takes the bytes a terminal sends in raw mode: ordinary
// characters (UTF-8, mapped to code page 437), control characters, and the
// escape sequences of xterm, tmux/screen, rxvt and the Linux console for the
// cursor block and the function keys. Modifiers in a sequence are ignored.
// A lone ESC is a key only once no further byte followed it within a short
// time: the caller waits and then calls timeout().
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace host {

// BIOS key words of the extended keys (character 0).
const uint16_t PC_KEY_HOME = 0x4700, PC_KEY_UP = 0x4800, PC_KEY_PGUP = 0x4900,
               PC_KEY_LEFT = 0x4B00, PC_KEY_RIGHT = 0x4D00, PC_KEY_END = 0x4F00,
               PC_KEY_DOWN = 0x5000, PC_KEY_PGDN = 0x5100, PC_KEY_INS = 0x5200,
               PC_KEY_DEL = 0x5300;
// F1..F10: scan codes 3Bh..44h.
inline uint16_t pc_key_f(int n) { return (uint16_t)((0x3A + n) << 8); }

const uint16_t PC_KEY_ESC = 0x011B, PC_KEY_ENTER = 0x1C0D, PC_KEY_BACKSPACE = 0x0E08,
               PC_KEY_TAB = 0x0F09;

// The BIOS word of an ordinary key that gives the CP437 character c, with
// the scan code of its key on a US keyboard (0 for characters no key gives).
uint16_t pc_key_for_char(uint8_t c);

// The BIOS word of the key that types the byte c, control keys included
// (Enter 1C0Dh, Esc 011Bh, Backspace 0E08h, Tab 0F09h, Ctrl+letter).
uint16_t pc_key_for_byte(uint8_t c);

class KeyDecoder {
public:
    // Decodes one byte; complete keys are appended to the output.
    void feed(uint8_t byte);
    void feed(const std::string& bytes) {
        for (char c : bytes) feed((uint8_t)c);
    }
    // True while a sequence (or a lone ESC, or a UTF-8 character) is open.
    bool pending() const { return !buffer_.empty(); }
    // No byte followed within the escape timeout: a lone ESC becomes the Esc
    // key and the bytes after it count as ordinary keys; an unfinished UTF-8
    // character is dropped.
    void timeout();
    // The keys decoded so far, in order; the list is emptied.
    std::vector<uint16_t> take();

private:
    void finish_escape();
    void finish_utf8();
    void emit(uint16_t key) { keys_.push_back(key); }
    void emit_char(uint8_t c);

    std::string buffer_;
    std::vector<uint16_t> keys_;
};

}  // namespace host
