// The members of Text<N> that do more than a step, once for every N.
#include "base/text.h"

// One block move (string instructions in QUARN.EXE) rather than a step per
// character: every line of a report is put together from such pieces.
void text_append(uint8_t& len, char* ch, uint16_t cap, const char* s, uint16_t n) {
    const uint16_t l = len;
    if (l >= cap) return;
    if (n > cap - l) n = (uint16_t)(cap - l);
    __builtin_memcpy(ch + l, s, n);
    len = (uint8_t)(l + n);
}

void text_append_cstr(uint8_t& len, char* ch, uint16_t cap, const char* s) {
    uint16_t l = len;
    for (; *s != 0 && l < cap; ++s) ch[l++] = *s;
    len = (uint8_t)l;
}

bool text_equals(const char* ch, uint16_t len, const char* s, uint16_t n) {
    if (n != len) return false;
    for (uint16_t i = 0; i < len; ++i) if (s[i] != ch[i]) return false;
    return true;
}

bool text_equals_cstr(const char* ch, uint16_t len, const char* s) {
    uint16_t i = 0;
    // The zero test comes first so that a shorter s is never read past its end.
    for (; i < len; ++i) if (s[i] == 0 || s[i] != ch[i]) return false;
    // Text "AB" against s "ABC" passes the loop and fails here.
    return s[i] == 0;
}

bool text_starts_with(const char* ch, uint16_t len, const char* s) {
    for (uint16_t i = 0; s[i] != 0; ++i) if (i >= len || ch[i] != s[i]) return false;
    return true;
}

uint16_t text_find1(const char* ch, uint16_t len, const char* s) {
    uint16_t n = cstr_length(s);
    if (n == 0) return 1;
    // Adding n to i, not subtracting it from len, avoids a wrap when s is longer than the text;
    // the loop then never runs.
    for (uint16_t i = 0; i + n <= len; ++i) {
        uint16_t j = 0;
        while (j < n && ch[i + j] == s[j]) ++j;
        if (j == n) return (uint16_t)(i + 1);
    }
    return 0;
}

void text_upper(char* ch, uint16_t len) {
    for (uint16_t i = 0; i < len; ++i)
        if (ch[i] >= 'a' && ch[i] <= 'z') ch[i] = (char)(ch[i] - 'a' + 'A');
}
