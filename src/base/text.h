// Text<N>: a text of at most N characters, stored as a length and the bytes.
// Every assignment and append cuts at N, so a report line can never grow
// past its field. Positions given to the *_at1 helpers count from 1, as the
// report layouts do ("characters 13 to 48").
#pragma once

#include <stdint.h>

// Asks for a text whose every byte is given (zero), so that a record of
// texts in static storage is set up by the compiler and needs no start-up
// code: the code of the walks is read from the program's file only when a
// report runs.
struct Zeroed {};

inline uint16_t cstr_length(const char* s) {
    uint16_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

// The work of Text<N>'s members, shared by every N: the members pass their
// length, bytes and capacity.
void text_append(uint8_t& len, char* ch, uint16_t cap, const char* s, uint16_t n);
void text_append_cstr(uint8_t& len, char* ch, uint16_t cap, const char* s);
bool text_equals(const char* ch, uint16_t len, const char* s, uint16_t n);
bool text_equals_cstr(const char* ch, uint16_t len, const char* s);
bool text_starts_with(const char* ch, uint16_t len, const char* s);
uint16_t text_find1(const char* ch, uint16_t len, const char* s);
void text_upper(char* ch, uint16_t len);

template <uint16_t N>
struct Text {
    static_assert(N <= 255, "texts are at most 255 characters");
    uint8_t len = 0;
    char ch[N];

    Text() = default;
    constexpr explicit Text(Zeroed) : len(0), ch{} {}
    // A text of another size converts, cut to N characters.
    template <uint16_t M>
    Text(const Text<M>& t) { assign(t); }
    Text(const char* s) { assign(s); }

    uint16_t length() const { return len; }
    bool empty() const { return len == 0; }
    static constexpr uint16_t capacity() { return N; }
    char at1(uint16_t pos) const { return (pos >= 1 && pos <= len) ? ch[pos - 1] : '\0'; }

    void clear() { len = 0; }
    Text& append(char c) {
        if (len < N) ch[len++] = c;
        return *this;
    }
    Text& append(const char* s, uint16_t n) {
        text_append(len, ch, N, s, n);
        return *this;
    }
    Text& append(const char* s) {
        text_append_cstr(len, ch, N, s);
        return *this;
    }
    template <uint16_t M>
    Text& append(const Text<M>& t) { return append(t.ch, t.len); }

    Text& assign(const char* s) { len = 0; return append(s); }
    Text& assign(const char* s, uint16_t n) { len = 0; return append(s, n); }
    template <uint16_t M>
    Text& assign(const Text<M>& t) { len = 0; return append(t.ch, t.len); }

    Text& operator=(const char* s) { return assign(s); }
    template <uint16_t M>
    Text& operator=(const Text<M>& t) { return assign(t); }
    Text& operator+=(const char* s) { return append(s); }
    Text& operator+=(char c) { return append(c); }
    template <uint16_t M>
    Text& operator+=(const Text<M>& t) { return append(t); }

    // Cuts the text to at most n characters.
    void truncate(uint16_t n) { if (len > n) len = (uint8_t)n; }

    bool equals(const char* s) const { return text_equals_cstr(ch, len, s); }
    template <uint16_t M>
    bool equals(const Text<M>& t) const { return text_equals(ch, len, t.ch, t.len); }
    bool starts_with(const char* s) const { return text_starts_with(ch, len, s); }
    // Position (from 1) of the first occurrence of s, 0 when absent.
    uint16_t find1(const char* s) const { return text_find1(ch, len, s); }
    bool contains(const char* s) const { return find1(s) != 0; }

    // Characters from..to (1-based, inclusive), cut to what the text holds.
    template <uint16_t M = N>
    Text<M> range1(uint16_t from, uint16_t to) const {
        Text<M> r;
        if (from < 1) from = 1;
        if (to > len) to = len;
        if (from <= to) r.append(ch + from - 1, (uint16_t)(to - from + 1));
        return r;
    }
    void upper() { text_upper(ch, len); }
    // Appends blanks until the text is n characters long (nothing when longer).
    void pad_to(uint16_t n) { while (len < n && len < N) ch[len++] = ' '; }
};

template <uint16_t N>
inline Text<N> text_of(const char* s) { Text<N> t; t.assign(s); return t; }

inline char upper_char(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

typedef Text<8> Text8;
typedef Text<30> Text30;
typedef Text<35> Text35;
typedef Text<79> Text79;
typedef Text<255> Text255;
