/*
 * Splits one line of a start-up file into its parts without changing it. The results hold 1-based
 * columns into the line as given, so edited_line can put a new command in front and copy the rest
 * from that column on; a column of 0 means nothing is there. Keywords and names come out in upper
 * case, ready for plain comparison.
 */
#include "plan/plan_lines.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

uint16_t skip_blanks(const Text<128>& line, uint16_t at) {
    while (at <= line.length() && blank(line.at1(at))) ++at;
    return at;
}

// Only the line's side is folded, so word must be given in upper case. A blank or the line's end
// must follow: "LHX" is not LH.
bool word_is(const Text<128>& line, uint16_t at, const char* word) {
    uint16_t n = cstr_length(word);
    for (uint16_t i = 0; i < n; ++i)
        if (upper_char(line.at1((uint16_t)(at + i))) != word[i]) return false;
    char after = line.at1((uint16_t)(at + n));
    return after == 0 || blank(after);
}

}  // namespace

ConfigLine split_config_line(const Text<128>& line) {
    ConfigLine c = ConfigLine();
    uint16_t at = skip_blanks(line, 1);
    if (line.at1(at) == '[') {
        c.section = true;
        for (uint16_t k = (uint16_t)(at + 1); k <= line.length() && line.at1(k) != ']'; ++k)
            c.section_name.append(upper_char(line.at1(k)));
        return c;
    }
    // FreeDOS: "1?DEVICE=..." and "12?DEVICE=..." belong to menu choices.
    uint16_t k = at;
    while (line.at1(k) >= '0' && line.at1(k) <= '9') ++k;
    // Digits without a '?' are not skipped: at stays on them and the keyword comes out empty.
    if (k > at && line.at1(k) == '?') {
        c.menu = true;
        at = (uint16_t)(k + 1);
    }
    while (at <= line.length()) {
        char ch = upper_char(line.at1(at));
        // A '?' stays in the keyword, so "INSTALL?=" does not compare equal to INSTALL.
        if (!((ch >= 'A' && ch <= 'Z') || ch == '?')) break;
        c.keyword.append(ch);
        ++at;
    }
    at = skip_blanks(line, at);
    // DEVICEHIGH /L:1,200=...: its switches come before the '='.
    while (line.at1(at) == '/')
        while (at <= line.length() && line.at1(at) != '=') ++at;
    if (line.at1(at) != '=') return c;
    c.value_at = skip_blanks(line, (uint16_t)(at + 1));
    if (c.value_at > line.length()) c.value_at = 0;
    return c;
}

BatchLine split_batch_line(const Text<128>& line) {
    BatchLine b = BatchLine();
    uint16_t at = skip_blanks(line, 1);
    if (line.at1(at) == '@') {
        b.at_sign = true;
        at = skip_blanks(line, (uint16_t)(at + 1));
    }
    if (word_is(line, at, "LH") || word_is(line, at, "LOADHIGH")) {
        b.loadhigh = true;
        // For "@LH /L:1 FOO", at goes from 2 to 4, then past the switch to command_at 10.
        at = (uint16_t)(at + (word_is(line, at, "LH") ? 2 : 8));
        at = skip_blanks(line, at);
        // Its switches: /L:..., /S.
        while (line.at1(at) == '/') {
            while (at <= line.length() && !blank(line.at1(at))) ++at;
            at = skip_blanks(line, at);
        }
    }
    b.command_at = at <= line.length() ? at : 0;
    return b;
}

Text<64> word_at(const Text<128>& line, uint16_t from) {
    Text<64> w;
    for (uint16_t k = from; k <= line.length(); ++k) {
        char c = line.at1(k);
        // A '/' ends the word except in first place: "MEM/C" gives "MEM".
        if (blank(c) || (c == '/' && k > from)) break;
        w.append(c);
    }
    return w;
}

Text8 path_name(const Text<64>& path) {
    uint16_t start = 1;
    // The last separator wins: "C:\DOS\ANSI.SYS" starts at 8 and gives "ANSI".
    for (uint16_t i = 1; i <= path.length(); ++i)
        if (path.at1(i) == '\\' || path.at1(i) == ':') start = (uint16_t)(i + 1);
    Text8 n;
    for (uint16_t i = start; i <= path.length() && path.at1(i) != '.'; ++i) n.append(upper_char(path.at1(i)));
    return n;
}
