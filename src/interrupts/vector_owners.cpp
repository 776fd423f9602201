// Which vectors point into an area: the live vector table and the saved
// table of watched vectors that changed since start are tested over the
// area, and their hits become "Interrupts " and "Saved irt  " lines.
#include "base/run_config.h"
#include "interrupts/interrupts.h"
#include "interrupts/vector_tables.h"
#include "report/format.h"
#include "report/screen_array.h"

const uint8_t watched_vector_numbers[WATCHED_VECTORS] = {
    0x00, 0x02, 0x1B, 0x21, 0x23, 0x24, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x75,
};
FarPtr startup_vectors[WATCHED_VECTORS];
SavedVectors saved_vectors;
VectorLines<LIVE_LINE_ROOM> live_lines;
VectorLines<SAVED_LINE_ROOM> saved_lines;

namespace {

// The area's linear addresses low .. end - 1; an area of no paragraphs
// holds none.
struct Area {
    uint32_t low, end;
};

template <int16_t ROOM>
void start_test(VectorLines<ROOM>& t) {
    t.found = false;
    t.clear_limit = (int16_t)(ROOM - 1);
    for (int16_t i = 0; i <= t.clear_limit; ++i) t.lines[i].clear();
    t.hits = -1;
}

// A handler at offset 0 or in segment 0 is no program's: such an entry is
// passed over.
template <int16_t ROOM>
void test_entry(VectorLines<ROOM>& t, const Area& a, uint8_t number, uint16_t seg, uint16_t off) {
    if (seg == 0 || off == 0) return;
    uint32_t lin = linear(seg, off);
    if (lin < a.low || lin >= a.end) return;
    ++t.hits;
    int16_t line = (int16_t)(t.hits / (int16_t)VECTORS_PER_LINE);
    // Both stores have room for every entry their table can have; the
    // guard only keeps a store from being overrun.
    if (line < ROOM) {
        t.lines[line] += hex_byte(number);
        t.lines[line] += '=';
        t.lines[line] += hex_address(seg, off);
        t.lines[line] += ' ';
    }
    t.found = true;
}

template <int16_t ROOM>
void end_test(VectorLines<ROOM>& t) {
    int16_t last = (int16_t)(t.hits / (int16_t)VECTORS_PER_LINE);
    t.last_line = last < ROOM ? last : (int16_t)(ROOM - 1);
}

template <int16_t ROOM>
void emit_table(const VectorLines<ROOM>& t, const char* label) {
    if (!t.found) return;
    out_line = spaces(15);
    out_line += label;
    out_line += t.lines[0];
    emit_line();
    for (int16_t i = 1; i <= t.last_line; ++i) {
        out_line = spaces(26);
        out_line += t.lines[i];
        emit_line();
    }
}

}  // namespace

void keep_startup_vectors() {
    for (uint16_t i = 0; i < WATCHED_VECTORS; ++i) startup_vectors[i] = dos_vector(watched_vector_numbers[i]);
}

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
    Area a;
    a.low = (uint32_t)start * 16u;
    a.end = a.low + (uint32_t)length * 16u;
    if (table == LIVE_TABLE) {
        start_test(live_lines);
        for (uint16_t v = 0; v < VECTOR_COUNT; ++v) {
            const FarPtr p = cycle_vectors[v];
            test_entry(live_lines, a, (uint8_t)v, p.seg, p.off);
        }
        end_test(live_lines);
    } else {
        start_test(saved_lines);
        for (int16_t i = 0; i <= saved_vectors.last; ++i) {
            const SavedVector& e = saved_vectors.entries[i];
            test_entry(saved_lines, a, e.number, e.seg, e.off);
        }
        end_test(saved_lines);
    }
}

void list_vectors() {
    if (!sel.sel_interrupts) return;
    emit_table(live_lines, "Interrupts ");
    emit_table(saved_lines, "Saved irt  ");
}

void area_vector_lines(uint16_t start, uint16_t length) {
    if (!sel.sel_interrupts) return;
    test_vectors(LIVE_TABLE, start, length);
    test_vectors(SAVED_TABLE, start, length);
    list_vectors();
}
