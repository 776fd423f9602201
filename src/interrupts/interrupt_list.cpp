// The INTERRUPTS section (every vector that is set) and the OTHER
// INTERRUPTS section (vectors that point where no memory is).
#include "report/facts.h"
#include "dosaccess/probes.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "interrupts/interrupts.h"
#include "interrupts/vector_tables.h"
#include "report/format.h"
#include "report/screen_array.h"

namespace {

const uint32_t ADAPTER_START = 0xA0000;
const uint32_t FIRST_MB_END = 0xFFFFF;

void emit(const char* text) {
    out_line = text;
    emit_line();
}

}  // namespace

void list_interrupts() {
    emit_blank();
    emit("INTERRUPTS  (excl. interrupts equal to 0000:0000)");
    Text79 heads, rules;
    for (int i = 0; i < 5; ++i) {
        heads += "NO  ADDRESS    ";
        rules += "--  ---------  ";
    }
    out_line = heads;
    emit_line();
    out_line = rules;
    emit_line();

    // The line is built apart from out_line, which emit_line may rewrite.
    Text79 line;
    int16_t count = -1;
    for (uint16_t v = 0; v < VECTOR_COUNT; ++v) {
        const FarPtr p = cycle_vectors[v];
        if (is_null(p)) continue;
        ++count;
        line += hex_byte((uint8_t)v);
        line += "  ";
        line += hex_address(p.seg, p.off);
        line += "  ";
        if (count % 5 == 4) {
            out_line = line;
            emit_line();
            line.clear();
        }
    }
    // Also when it is empty: the section then ends with an empty line.
    out_line = line;
    emit_line();
    if (cpm_jump_present) {
        out_line = "30-31 are no vectors: 0000:00C0 holds the CP/M-style far jump to ";
        out_line += hex_address(cpm_jump_target.seg, cpm_jump_target.off);
        emit_line();
    }
}

void list_other_interrupts() {
    uint32_t conventional_end = (uint32_t)conventional_kb() * 1024u;
    bool at_class = snapshot.MachineId == AT_CLASS;
    // The last byte of the extended memory the CMOS set-up records.
    uint32_t memory_end = at_class ? ((uint32_t)cmos_extended_kb() + 1024u) * 1024u - 1u : 0;
    bool heading_done = false;
    for (uint16_t v = 0; v < VECTOR_COUNT; ++v) {
        const FarPtr p = cycle_vectors[v];
        uint32_t lin = linear(p);
        if (lin >= ADAPTER_START && lin <= FIRST_MB_END) continue;
        if (lin <= conventional_end) continue;
        const char* why;
        if (!at_class)
            why = "memory not equipped";
        else if (lin > memory_end)
            why = "outside memory range";
        else
            continue;
        if (!heading_done) {
            emit_blank();
            emit("OTHER INTERRUPTS");
            heading_done = true;
        }
        if (facts_wanted()) {
            fact_item("vectors_nowhere");
            fact_number("number", v);
            fact_address("address", p);
            fact_text("why", why);
            fact_end();
        }
        out_line = hex_byte((uint8_t)v);
        out_line += ' ';
        out_line += hex_address(p.seg, p.off);
        out_line += ' ';
        out_line += why;
        emit_line();
    }
}
