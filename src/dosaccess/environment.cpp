#include "dosaccess/environment.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "dosaccess/layout/psp.h"
#include "dosaccess/snapshot.h"

namespace {

// AH=51h rather than AH=62h: DOS 2 has only the former, and there the
// latter returns nothing.
uint16_t own_psp() { return get_current_psp(); }

bool is_separator(char c) { return (unsigned char)c <= ' '; }

}  // namespace

Text255 environment_value(const char* name) {
    Text255 value;
    uint16_t env = peek_word(own_psp(), offsetof(PspHeader, environment_segment));
    if (env == 0) return value;
    uint16_t n = cstr_length(name);
    uint16_t off = 0;
    // An environment is at most 32 KB of NAME=value strings ending with an empty one.
    while (off < 0x8000 && peek_byte(env, off) != 0) {
        bool match = true;
        for (uint16_t i = 0; i < n; ++i)
            if (upper_char((char)peek_byte(env, (uint16_t)(off + i))) != upper_char(name[i])) match = false;
        if (match && peek_byte(env, (uint16_t)(off + n)) == '=') {
            uint16_t p = (uint16_t)(off + n + 1);
            while (p < 0x8000 && peek_byte(env, p) != 0) value.append((char)peek_byte(env, p++));
            return value;
        }
        while (off < 0x8000 && peek_byte(env, off) != 0) ++off;
        ++off;
    }
    return value;
}

Text255 own_program_folder() {
    Text255 folder;
    if (snapshot.dos_major < 3) return folder;
    uint16_t env = peek_word(own_psp(), offsetof(PspHeader, environment_segment));
    if (env == 0) return folder;
    uint16_t off = 0;
    while (off < 0x8000 && (peek_byte(env, off) != 0 || peek_byte(env, (uint16_t)(off + 1)) != 0)) ++off;
    if (off >= 0x8000 || peek_word(env, (uint16_t)(off + 2)) != 1) return folder;
    // The path up to its last backslash; a path too long for the text is
    // not taken.
    uint16_t last = 0;
    for (uint16_t p = (uint16_t)(off + 4); p < 0x8000 && peek_byte(env, p) != 0; ++p) {
        if (folder.length() == folder.capacity()) return Text255();
        folder.append((char)peek_byte(env, p));
        if (folder.at1(folder.length()) == '\\') last = folder.length();
    }
    // A full path: a drive letter, a colon and a backslash before the name.
    if (folder.length() < 3 || folder.at1(2) != ':' || last < 3) return Text255();
    folder.truncate(last);
    return folder;
}

Text<127> command_tail_text() {
    Text<127> t;
    uint16_t psp = own_psp();
    uint8_t n = peek_byte(psp, offsetof(Psp, tail_length));
    if (n > 127) n = 127;
    for (uint8_t i = 0; i < n; ++i) {
        char c = (char)peek_byte(psp, (uint16_t)(offsetof(Psp, tail) + i));
        if (c == '\r') break;
        t.append(c);
    }
    return t;
}

// Walks the words of the command tail; copies word number index (from 1)
// into word when it is there, and returns the number of words.
static uint16_t scan_parameters(uint16_t index, Text<127>& word) {
    Text<127> tail = command_tail_text();
    uint16_t count = 0;
    bool in_word = false;
    for (uint16_t i = 0; i < tail.length(); ++i) {
        bool sep = is_separator(tail.ch[i]);
        if (!sep && !in_word) ++count;
        in_word = !sep;
        if (in_word && count == index) word.append(tail.ch[i]);
    }
    return count;
}

uint16_t parameter_count() {
    Text<127> unused;
    return scan_parameters(0, unused);
}

Text<127> parameter(uint16_t index) {
    Text<127> word;
    scan_parameters(index, word);
    return word;
}
