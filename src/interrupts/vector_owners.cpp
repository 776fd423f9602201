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
// passed over. The handler lies in the area when its paragraph (segment
// plus offset / 16) does: the area starts and ends on a paragraph, and the
// offset's low four bits never reach the next one. One subtraction and one
// compare: this runs for every vector of every area tested. Inlined, as a
// call would cost more than the test.
[[gnu::always_inline]] inline bool points_into(const AreaTest& a, uint16_t seg, uint16_t off) {
    return seg != 0 && off != 0 && (uint32_t)seg + (off >> 4) - a.start < a.paras;
}

// Whether the vector map has a bit in the 2 KB that the area touches.
bool map_touches(const AreaTest& a) {
    const uint32_t low = (uint32_t)a.start << 4;
    if (a.paras == 0 || low >= (uint32_t)VECTOR_MAP_BITS << VECTOR_MAP_SHIFT) return false;
    const uint16_t first = (uint16_t)(low >> VECTOR_MAP_SHIFT);
    const uint32_t top = (low + ((uint32_t)a.paras << 4) - 1) >> VECTOR_MAP_SHIFT;
    const uint16_t last = top < VECTOR_MAP_BITS ? (uint16_t)top : (uint16_t)(VECTOR_MAP_BITS - 1);
    for (uint16_t b = first; b <= last;) {
        if (b % 8 == 0 && last - b >= 7) {
            if (vector_map[b / 8] != 0) return true;
            b = (uint16_t)(b + 8);
        } else {
            if (vector_map[b / 8] & (1u << (b % 8))) return true;
            ++b;
        }
    }
    return false;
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
    fact_hex("area", a.start);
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
    t.start = start;
    t.paras = length;
    t.found = false;
    t.cpm_jump = false;
    if (table == LIVE_TABLE) {
        if (map_touches(t)) {
            for (uint16_t v = 0; v < VECTOR_COUNT; ++v) {
                if (points_into(t, cycle_vectors[v].seg, cycle_vectors[v].off)) {
                    t.found = true;
                    break;
                }
            }
        }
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
