/*
 * Hands each fact to the matching function pointer of the current sink, turning words and far
 * addresses into hexadecimal text first.
 */
#include "report/facts.h"
#include "report/format.h"

const FactSink* fact_sink;

void fact_item_out(const char* kind) {
    if (fact_sink) fact_sink->item(kind);
}

void fact_object_out(const char* kind) {
    if (fact_sink) fact_sink->object(kind);
}

void fact_end_out() {
    if (fact_sink) fact_sink->end();
}

void fact_number_out(const char* key, uint32_t value) {
    if (fact_sink) fact_sink->number(key, value);
}

void fact_hex_out(const char* key, uint16_t value) {
    if (!fact_sink) return;
    Text<4> t = hex_word(value);
    // The characters live in a local, so a sink that keeps them past this call must copy them.
    fact_sink->text(key, t.ch, t.length());
}

void fact_address_out(const char* key, FarPtr p) {
    if (!fact_sink) return;
    Text<9> t = hex_address(p.seg, p.off);
    fact_sink->text(key, t.ch, t.length());
}

void fact_text_out(const char* key, const char* s, uint16_t n) {
    if (fact_sink) fact_sink->text(key, s, n);
}

void fact_flag_out(const char* key, bool value) {
    if (fact_sink) fact_sink->flag(key, value);
}

void fact_error_line_out(const char* s, uint16_t n) {
    // The prefix is 9 characters, so shorter lines drop out first; the sink gets the line with its
    // prefix.
    if (fact_sink && n >= 9 && text_starts_with(s, n, "ERROR => ")) fact_sink->error_line(s, n);
}
