// The upper memory chain: after the walk of conventional memory, on AT-class
// machines, a start segment is taken from QEMM or found by probing the
// candidates the /U switch names, and that chain is walked under its own
// heading.
#include "dosaccess/machine/machine.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "dosaccess/layout/mcb.h"
#include "memmap/memmap.h"
#include "memmap/walk_state.h"
#include "report/screen_array.h"

namespace {

const uint16_t UPPER_LOWEST = 0xA000;
const uint16_t UPPER_LAST_CANDIDATE = 0xF000;

// The next candidate from x on, up to the last one, that starts like an
// MCB ('M' or 'Z'); 0 when none does. The first bytes of 16 paragraphs are
// read at a time as one block, so a scan in steps of one paragraph asks
// memory once per 16 candidates and probes only those that can be a chain.
uint16_t next_marked_paragraph(uint16_t x) {
    uint8_t bytes[256];
    for (;;) {
        const uint16_t first = (uint16_t)(x & 0xFFF0);
        peek_block(first, 0, bytes, sizeof bytes);
        for (uint16_t i = (uint16_t)(x - first); i < 16; ++i) {
            const uint16_t candidate = (uint16_t)(first + i);
            if (candidate > UPPER_LAST_CANDIDATE) return 0;
            if (is_mcb_signature(bytes[i * 16u])) return candidate;
        }
        x = (uint16_t)(first + 16);
        if (x < first) return 0;
    }
}

void scan_candidates() {
    // The parser gives A000h and 1 when /U names no start or interval; a
    // configuration without them is read the same way, so the scan always
    // moves on.
    uint16_t x = run_config.umb_start < UPPER_LOWEST ? UPPER_LOWEST : run_config.umb_start;
    uint16_t step = run_config.umb_interval == 0 ? 1 : run_config.umb_interval;
    bool hit = false;
    for (;;) {
        // In steps of one paragraph the candidates that cannot start a
        // chain are passed over at once: their probe would fail.
        if (step == 1) {
            x = next_marked_paragraph(x);
            if (x == 0) return;
        }
        if (probe_upper_candidate(x)) {
            upper_start = x;
            hit = true;
        }
        if (hit && upper_start >= conventional_top) return;
        // A step past FFFFh would start again low in memory.
        if ((uint32_t)x + step > 0xFFFFu) return;
        x = (uint16_t)(x + step);
        if (x > UPPER_LAST_CANDIDATE) return;
    }
}

void probe_list() {
    uint16_t count = run_config.umb_count > 10 ? 10 : run_config.umb_count;
    for (uint16_t i = 1; i <= count; ++i) {
        if (probe_upper_candidate(run_config.umb_list[i])) {
            upper_start = run_config.umb_list[i];
            return;
        }
    }
}

}  // namespace

bool probe_upper_candidate(uint16_t x) {
    uint8_t sig = peek_byte(x, offsetof(McbHeader, signature));
    if (sig == MCB_LAST) return run_config.umb_list_form;
    if (sig != MCB_MIDDLE) return false;
    uint16_t s1 = (uint16_t)(x + peek_word(x, offsetof(McbHeader, size)) + 1);
    if (s1 <= x) return false;
    uint8_t sig1 = peek_byte(s1, offsetof(McbHeader, signature));
    if (sig1 == MCB_LAST) return true;
    if (sig1 != MCB_MIDDLE) return false;
    uint16_t s2 = (uint16_t)(s1 + peek_word(s1, offsetof(McbHeader, size)) + 1);
    if (s2 <= s1) return false;
    return is_mcb_signature(peek_byte(s2, offsetof(McbHeader, signature)));
}

void find_upper_chain() {
    if (snapshot.QEMMInstalled && snapshot.qemm_first_umb != 0) {
        upper_start = snapshot.qemm_first_umb;
        return;
    }
    // Two /U switches of different forms leave both forms set: the scan
    // runs then, and its probe still takes a lone 'Z' block as the list
    // form does. Before any scan, the chain's own link from below the top
    // names the start: a lone free 'Z' block there (DOSBox's UMB at D000h)
    // passes no probe.
    if (run_config.umb_scan_form && upper_link != 0) {
        upper_start = upper_link;
        return;
    }
    if (run_config.umb_scan_form)
        scan_candidates();
    else if (run_config.umb_list_form)
        probe_list();
}

void walk_upper_memory() {
    past_conventional_end = false;
    chain_end = false;
    upper_start = 0;
    if (snapshot.MachineId == AT_CLASS) find_upper_chain();
    if (upper_start == 0) return;
    if (sel.sel_ram_details) {
        emit_blank();
        out_line = "Valid MCB/PSP    UPPER MEMORY BLOCKS";
        emit_line();
        out_line = "------------------------------------";
        emit_line();
    }
    walk_chain(upper_start);
}
