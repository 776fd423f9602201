// The keyboard: a queue of BIOS key words for console mode, a file of key
// bytes for redirected mode, INT 16h, and the end of input.
#include <cctype>

#include "sim/sim_internal.h"

namespace sim {

namespace {

// Consecutive key-waiting tests that found nothing, with no idle hook and no
// time read in between, after which a test's program counts as stuck waiting
// for a key that will never come.
const uint64_t POLL_LIMIT = 1000000;

// Keys in a row have consecutive scan codes, so the code is the row's first plus the index: 'd' is
// 1Eh + 2 = 20h. Capitals share the code of their small letter; characters found in neither table,
// such as '!', give 0.
uint8_t scan_for(char c) {
    static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
    static const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2C};
    char l = (char)std::tolower((unsigned char)c);
    for (int r = 0; r < 4; ++r)
        for (int i = 0; rows[r][i]; ++i)
            if (rows[r][i] == l) return (uint8_t)(first[r] + i);
    switch (c) {
    case 27: return 0x01;
    case 8: return 0x0E;
    case 9: return 0x0F;
    case 13: return 0x1C;
    case ' ': return 0x39;
    default: return 0;
    }
}

}  // namespace

void set_key_mode(KeyMode m) { st().key_mode = m; }
KeyMode key_mode() { return st().key_mode; }

// A new key also restarts the count of fruitless polls that key_available_poll keeps.
void push_key(uint16_t bios_key) {
    st().keys.push_back(bios_key);
    st().empty_polls = 0;
}

void push_chars(std::string_view chars) {
    for (char c : chars) push_key(make_word(scan_for(c), (uint8_t)c));
}

void push_extended(uint8_t scan) { push_key(make_word(scan, 0)); }

size_t keys_waiting() { return st().keys.size(); }

void type(std::string_view key_bytes) {
    if (st().key_mode == KeyMode::redirected) {
        st().key_file.append(key_bytes);
        return;
    }
    for (size_t i = 0; i < key_bytes.size(); ++i) {
        // A zero byte announces an extended key, whose scan code is the next byte: 0 then 72
        // queues 4800h. A zero at the very end has no partner and is queued as an ordinary
        // character.
        if (key_bytes[i] == 0 && i + 1 < key_bytes.size()) {
            push_extended((uint8_t)key_bytes[++i]);
        } else {
            push_chars(key_bytes.substr(i, 1));
        }
    }
}

std::string ext(uint8_t scan) {
    // Built by count, because a string made from the literal "\0" would be empty.
    std::string s(1, '\0');
    s += (char)scan;
    return s;
}

const std::string KEY_ESC = "\x1B", KEY_ENTER = "\r", KEY_UP = ext(72), KEY_DOWN = ext(80),
                  KEY_LEFT = ext(75), KEY_RIGHT = ext(77), KEY_PGUP = ext(73), KEY_PGDN = ext(81),
                  KEY_HOME = ext(71), KEY_END = ext(79), KEY_DEL = ext(83), KEY_F1 = ext(59),
                  KEY_F2 = ext(60), KEY_F3 = ext(61);

// Replaces the key file and rewinds it, whereas type only appends to it in this mode.
void redirect_keys(std::string_view bytes) {
    State& s = st();
    s.key_mode = KeyMode::redirected;
    s.key_file.assign(bytes);
    s.key_pos = 0;
}

size_t redirected_bytes_read() { return st().key_pos; }

void set_shift_flags(uint8_t flags) { set_mem8(BDA_SEGMENT, BDA(shift_flags), flags); }

bool key_available_poll() {
    State& s = st();
    if (!s.keys.empty()) return true;
    // The hook gets one chance to push a key, and polls made while a hook is set do not count
    // towards the limit.
    if (s.hooks.idle) {
        s.hooks.idle(Idle::polling);
        return !s.keys.empty();
    }
    // The first 1,000,000 empty polls return false; the next one ends the program.
    if (++s.empty_polls > POLL_LIMIT) {
        note_input_ran_out();
        end_program(EXIT_KEYS_EXHAUSTED);
    }
    return false;
}

// Takes the oldest key off the queue. With an idle hook there is no limit on the waiting, so the
// hook must in time push a key or end the program. Without one, an empty queue ends the program at
// once.
uint16_t wait_key() {
    State& s = st();
    for (;;) {
        if (!s.keys.empty()) {
            uint16_t k = s.keys.front();
            s.keys.pop_front();
            s.empty_polls = 0;
            return k;
        }
        if (!s.hooks.idle) {
            note_input_ran_out();
            end_program(EXIT_KEYS_EXHAUSTED);
        }
        s.hooks.idle(Idle::waiting_for_key);
    }
}

namespace {

void k_read(Registers& r) { r.ax = wait_key(); }

// Only looks at the front key, so the next k_read returns the same word. AX is left alone when no
// key waits.
void k_status(Registers& r) {
    if (key_available_poll()) {
        r.ax = st().keys.front();
        clear_zero(r);
    } else {
        set_zero(r);
    }
}

void k_shift(Registers& r) { set_lo(r.ax, mem8(BDA_SEGMENT, BDA(shift_flags))); }

// The queue grows as needed, so there is no full-buffer case to report and AL is 0.
void k_store(Registers& r) {
    push_key(r.cx);
    set_lo(r.ax, 0);
}

// Functions 10h to 12h share the handlers of 00h to 02h, so both sets return the same key words.
const ServiceEntry INT16[] = {
    {0x00, k_read}, {0x01, k_status}, {0x02, k_shift}, {0x05, k_store},
    {0x10, k_read}, {0x11, k_status}, {0x12, k_shift},
};

}  // namespace

// The result of dispatch is ignored, so an unlisted function gets no error code here, unlike in
// int67.
void int16(Registers& r) { dispatch(INT16, sizeof INT16 / sizeof INT16[0], hi(r.ax), r); }

}  // namespace sim
