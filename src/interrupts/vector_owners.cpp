// Which vectors point into an area: the live vector table and the saved
// table of watched vectors that changed since start are tested over the
// area, and their hits become "Interrupts " and "Saved irt  " lines.
#include "base/run_config.h"
#include "interrupts/interrupts.h"
#include "interrupts/vector_tables.h"
#include "report/facts.h"
#include "report/format.h"
#include "report/screen_array.h"

SavedVectors saved_vectors;
AreaTest live_test;
AreaTest saved_test;

namespace {

// A handler at offset 0 or in segment 0 is no program's: such an entry is
// passed over.
bool points_into(const AreaTest& a, uint16_t seg, uint16_t off) {
    if (seg == 0 || off == 0) return false;
    uint32_t lin = linear(seg, off);
    return lin >= a.low && lin < a.end;
}

// The lines of one table: the first under its label, four entries a line,
// the rest indented under the first entry.
struct VectorLineWriter {
    const char* label;
    bool first;
    uint16_t entries;
    Text<VECTOR_LINE_CHARS> line;
};

void flush_line(VectorLineWriter& w) {
    out_line = spaces(w.first ? 15 : 26);
    if (w.first) out_line += w.label;
    out_line += w.line;
    emit_line();
    w.first = false;
    w.line.clear();
}

void write_entry(VectorLineWriter& w, uint8_t number, uint16_t seg, uint16_t off) {
    w.line += hex_byte(number);
    w.line += '=';
    w.line += hex_address(seg, off);
    w.line += ' ';
    if (++w.entries % VECTORS_PER_LINE == 0) flush_line(w);
}

// The vector as a fact beside its line: the area it points into.
void vector_fact(const char* kind, const AreaTest& a, uint8_t number, uint16_t seg, uint16_t off) {
    if (!facts_wanted()) return;
    fact_item(kind);
    fact_number("number", number);
    fact_address("address", far_ptr(seg, off));
    fact_hex("area", (uint16_t)(a.low / 16u));
    fact_end();
}

void start_lines(VectorLineWriter& w, const char* label) {
    w.label = label;
    w.first = true;
    w.entries = 0;
    w.line.clear();
}

void end_lines(VectorLineWriter& w) {
    if (!w.line.empty()) flush_line(w);
}

}  // namespace

// A watched vector is listed only when its segment and its offset have both
// changed since start.
void collect_saved_vectors() {
    saved_vectors.last = -1;
    for (uint16_t i = 0; i < WATCHED_VECTORS; ++i) {
        FarPtr kept = startup_vectors[i];
        if (is_null(kept)) continue;
        FarPtr now = dos_vector(watched_vector_numbers[i]);
        if (kept.seg == now.seg || kept.off == now.off) continue;
        SavedVector& e = saved_vectors.entries[++saved_vectors.last];
        e.number = watched_vector_numbers[i];
        e.seg = kept.seg;
        e.off = kept.off;
    }
}

void test_vectors(VectorTable table, uint16_t start, uint16_t length) {
    AreaTest& t = table == LIVE_TABLE ? live_test : saved_test;
    t.low = (uint32_t)start * 16u;
    t.end = t.low + (uint32_t)length * 16u;
    t.found = false;
    t.cpm_jump = false;
    if (table == LIVE_TABLE) {
        for (uint16_t v = 0; v < VECTOR_COUNT && !t.found; ++v)
            t.found = points_into(t, cycle_vectors[v].seg, cycle_vectors[v].off);
        t.cpm_jump = cpm_jump_present && points_into(t, cpm_jump_target.seg, cpm_jump_target.off);
        if (t.cpm_jump) t.found = true;
    } else {
        for (int16_t i = 0; i <= saved_vectors.last && !t.found; ++i)
            t.found = points_into(t, saved_vectors.entries[i].seg, saved_vectors.entries[i].off);
    }
}

bool vectors_found() { return live_test.found || saved_test.found; }

void list_vectors() {
    if (!sel.sel_interrupts) return;
    VectorLineWriter w;
    if (live_test.found) {
        start_lines(w, "Interrupts ");
        for (uint16_t v = 0; v < VECTOR_COUNT; ++v) {
            const FarPtr p = cycle_vectors[v];
            if (!points_into(live_test, p.seg, p.off)) continue;
            vector_fact("vectors", live_test, (uint8_t)v, p.seg, p.off);
            write_entry(w, (uint8_t)v, p.seg, p.off);
        }
        end_lines(w);
        if (live_test.cpm_jump) {
            // The five bytes at 0000:00C0 are a jump, not vectors 30h, 31h.
            out_line = spaces(15);
            out_line += "CP/M call jump      ";
            out_line += hex_address(cpm_jump_target.seg, cpm_jump_target.off);
            out_line += " (0000:00C0, not vectors 30h-31h)";
            emit_line();
        }
    }
    if (saved_test.found) {
        start_lines(w, "Saved irt  ");
        for (int16_t i = 0; i <= saved_vectors.last; ++i) {
            const SavedVector& e = saved_vectors.entries[i];
            if (!points_into(saved_test, e.seg, e.off)) continue;
            vector_fact("saved_vectors", saved_test, e.number, e.seg, e.off);
            write_entry(w, e.number, e.seg, e.off);
        }
        end_lines(w);
    }
}

void area_vector_lines(uint16_t start, uint16_t length) {
    if (!sel.sel_interrupts) return;
    test_vectors(LIVE_TABLE, start, length);
    test_vectors(SAVED_TABLE, start, length);
    list_vectors();
}
