// Text<N>: a text of at most N characters, stored as a length and the bytes.
// Every assignment and append cuts at N, so a report line can never grow
// past its field. Positions given to the *_at1 helpers count from 1, as the
// report layouts do ("characters 13 to 48").
#pragma once

#include <stdint.h>

inline uint16_t cstr_length(const char* s) {
    uint16_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

template <uint16_t N>
struct Text {
    static_assert(N <= 255, "texts are at most 255 characters");
    uint8_t len = 0;
    char ch[N];

    Text() = default;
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
        for (uint16_t i = 0; i < n; ++i) append(s[i]);
        return *this;
    }
    Text& append(const char* s) {
        for (uint16_t i = 0; s[i] != 0; ++i) append(s[i]);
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

    bool equals(const char* s) const {
        uint16_t i = 0;
        for (; i < len; ++i) if (s[i] == 0 || s[i] != ch[i]) return false;
        return s[i] == 0;
    }
    template <uint16_t M>
    bool equals(const Text<M>& t) const {
        if (t.len != len) return false;
        for (uint16_t i = 0; i < len; ++i) if (t.ch[i] != ch[i]) return false;
        return true;
    }
    bool starts_with(const char* s) const {
        for (uint16_t i = 0; s[i] != 0; ++i) if (i >= len || ch[i] != s[i]) return false;
        return true;
    }
    // Position (from 1) of the first occurrence of s, 0 when absent.
    uint16_t find1(const char* s) const {
        uint16_t n = cstr_length(s);
        if (n == 0) return 1;
        for (uint16_t i = 0; i + n <= len; ++i) {
            uint16_t j = 0;
            while (j < n && ch[i + j] == s[j]) ++j;
            if (j == n) return (uint16_t)(i + 1);
        }
        return 0;
    }
    bool contains(const char* s) const { return find1(s) != 0; }

    // Characters from..to (1-based, inclusive), cut to what the text holds.
    template <uint16_t M = N>
    Text<M> range1(uint16_t from, uint16_t to) const {
        Text<M> r;
        r.len = 0;
        for (uint16_t p = from; p <= to && p <= len; ++p) if (p >= 1) r.append(ch[p - 1]);
        return r;
    }
    void upper() {
        for (uint16_t i = 0; i < len; ++i)
            if (ch[i] >= 'a' && ch[i] <= 'z') ch[i] = (char)(ch[i] - 'a' + 'A');
    }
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
