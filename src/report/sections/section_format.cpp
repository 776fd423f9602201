// The report store's and the formatting's calls that only the report's
// sections make (declared in report/screen_array.h and report/format.h):
// their code is read from the program's file with the sections.
#include "report/format.h"
#include "report/screen_array.h"

void emit_continued(const char* text, uint16_t n, uint16_t indent) {
    uint16_t pos = 0;
    do {
        uint16_t room = (uint16_t)(79 - (pos == 0 ? 0 : indent));
        uint16_t take = (uint16_t)(n - pos);
        if (take > room) {
            take = room;
            while (take > 0 && text[pos + take] != ' ') --take;
            while (take > 0 && text[pos + take - 1] == ' ') --take;
            if (take == 0) take = room;
        }
        out_line = spaces((int16_t)(pos == 0 ? 0 : indent));
        out_line.append(text + pos, take);
        emit_line();
        pos = (uint16_t)(pos + take);
        if (pos < n) while (pos < n && text[pos] == ' ') ++pos;
    } while (pos < n);
}

void emit_field(const char* label, uint16_t label_length, const char* value, uint16_t value_length) {
    bool indented = label_length >= 3 && label[0] == ' ' && label[1] == ' ' && label[2] == ' ';
    uint16_t width = indented ? 49 : 24;
    // A value too long for the line goes on under itself on the lines
    // after, broken at a blank where it has one: no line is cut.
    const uint16_t room = (uint16_t)(79 - width - 2);
    uint16_t pos = 0;
    do {
        uint16_t n = (uint16_t)(value_length - pos);
        if (n > room) {
            n = room;
            while (n > 0 && value[pos + n] != ' ') --n;
            if (n == 0) n = room;
        }
        if (pos == 0) {
            out_line.assign(label, label_length);
            out_line += spaces((int16_t)(width - label_length));
            out_line += ": ";
        } else {
            out_line = spaces((int16_t)(width + 2));
        }
        out_line.append(value + pos, n);
        emit_line();
        pos = (uint16_t)(pos + n);
        while (pos < value_length && value[pos] == ' ') ++pos;
    } while (pos < value_length);
}

Text<21> size_text(uint16_t size) {
    Text<21> t;
    t.append(" (Size = ").append(hex_word(size)).append("h Bytes)");
    return t;
}

Text<20> dec_right(uint32_t value, uint16_t width) {
    Text<10> d = dec_text(value);
    Text<20> t;
    for (uint16_t i = d.length(); i < width; ++i) t.append(' ');
    t.append(d);
    return t;
}
