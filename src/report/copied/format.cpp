// The text formatting every section calls for every line: copied into
// every code group (tools/groups.txt), so that its calls are near calls
// everywhere. A copied file holds code only: the digits are worked out,
// not looked up.
#include "report/format.h"
#include "base/run_config.h"

namespace {

char hex_digit(uint8_t d) { return (char)(d < 10 ? '0' + d : 'A' + d - 10); }

}  // namespace

Text<4> hex_word(uint16_t value) {
    Text<4> t;
    uint8_t high = (uint8_t)(value >> 8);
    uint8_t low = (uint8_t)value;
    t.append(hex_digit((uint8_t)(high / 16))).append(hex_digit((uint8_t)(high % 16)));
    t.append(hex_digit((uint8_t)(low / 16))).append(hex_digit((uint8_t)(low % 16)));
    return t;
}

Text<2> hex_byte(uint8_t value) {
    Text<2> t;
    t.append(hex_digit((uint8_t)(value / 16))).append(hex_digit((uint8_t)(value % 16)));
    return t;
}

Text<9> hex_address(uint16_t seg, uint16_t off) {
    Text<9> t;
    t.append(hex_word(seg)).append(':').append(hex_word(off));
    return t;
}

// One block fill: every column of every report line is lined up with these.
Text255 spaces(int16_t n) {
    Text255 t;
    if (n > 255) n = 255;
    if (n > 0) {
        __builtin_memset(t.ch, ' ', (uint16_t)n);
        t.len = (uint8_t)n;
    }
    return t;
}

Text<10> dec_text(uint32_t value) {
    char digits[10];
    uint16_t n = 0;
    do {
        digits[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    Text<10> t;
    while (n > 0) t.append(digits[--n]);
    return t;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

uint8_t hex_digit_value(char c) { return (uint8_t)(c <= '9' ? c - '0' : c - 'A' + 10); }

Text<10> dec_2(uint32_t value) {
    Text<10> t;
    if (value < 10) t.append('0');
    t.append(dec_text(value));
    return t;
}

// A character that is not an upper-case hexadecimal digit (or a missing
// one) counts as 0 and sets hex_error, which only the command line's parse
// clears.
uint16_t hex_value(const char* s, uint16_t n) {
    uint16_t sum = 0;
    for (uint16_t i = 0; i < 4; ++i) {
        uint8_t d = 0;
        if (i < n && is_hex_digit(s[i]))
            d = hex_digit_value(s[i]);
        else
            run_config.hex_error = true;
        sum = (uint16_t)(sum * 16 + d);
    }
    return sum;
}

bool file_name_char(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_'; }
