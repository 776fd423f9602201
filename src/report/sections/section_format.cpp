// The report store's and the formatting's calls that only the report's
// sections make (declared in report/screen_array.h and report/format.h):
// their code is read from the program's file with the sections.
#include "report/format.h"
#include "report/screen_array.h"

void emit_field(const char* label, uint16_t label_length, const char* value, uint16_t value_length) {
    bool indented = label_length >= 3 && label[0] == ' ' && label[1] == ' ' && label[2] == ' ';
    uint16_t width = indented ? 49 : 24;
    out_line.assign(label, label_length);
    out_line += spaces((int16_t)(width - label_length));
    out_line += ": ";
    out_line.append(value, value_length);
    emit_line();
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
