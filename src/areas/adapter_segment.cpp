// The ADAPTER SEGMENT section. Each 64 KB area gets its line, then its usage
// runs; from C000h on the option ROMs found by their signature follow, and
// the vectors into each part.
#include "report/facts.h"
#include "interrupts/interrupts.h"
#include "areas/adapter_segment.h"
#include "memmap/memmap.h"

#include "dosaccess/machine/machine.h"
#include "dosaccess/probes.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "dosaccess/layout/mcb.h"
#include "dosaccess/layout/option_rom.h"
#include "memmap/walk_state.h"

uint32_t run_start;
uint8_t rom_blocks;

namespace {

const uint16_t AREA_PARAS = 0x1000;       // 64 KB
const uint16_t PARAS_PER_ROM_BLOCK = 32;  // the size byte counts 512 bytes
const uint16_t NO_ROM_STEP = 128;         // 2 KB to the next candidate

// The chunk size of the usage scan. The command line only ever gives 256,
// 512, 1024 or 2048; anything else (a configuration never filled in) is
// read as the 2048 default rather than dividing by it.
uint16_t chunk_bytes() {
    const uint16_t c = run_config.check_area_size;
    return (c == 256 || c == 512 || c == 1024) ? c : 2048;
}

// A chunk is in use when any of its words is not FFFFh; reading stops at
// the first such word.
// Its first word decides most chunks, so it is looked at alone first; then
// the chunk is read 256 bytes at a time into a buffer (one far read, not a
// call per word).
bool chunk_in_use(uint16_t seg, uint16_t bytes) {
    if (peek_word(seg, 0) != 0xFFFF) return true;
    const uint16_t PIECE = 256;
    uint16_t w[PIECE / 2];
    for (uint16_t off = 0; off < bytes; off = (uint16_t)(off + PIECE)) {
        const uint16_t n = bytes - off < PIECE ? (uint16_t)(bytes - off) : PIECE;
        peek_block(seg, off, w, n);
        for (uint16_t i = 0; i < n / 2; ++i)
            if (w[i] != 0xFFFF) return true;
    }
    return false;
}

void area_line(uint16_t seg, const char* what) {
    if (facts_wanted()) {
        fact_item("adapter_areas");
        fact_hex("segment", seg);
        fact_number("paragraphs", AREA_PARAS);
        fact_text("what", what + 1);
        fact_end();
    }
    out_line = hex_word(seg);
    out_line += spaces(6);
    out_line += hex_word(AREA_PARAS);
    out_line += what;
}

}  // namespace

void usage_line(uint32_t end, bool in_use) {
    const uint32_t paras = end - run_start;
    if (facts_wanted()) {
        fact_item("adapter_runs");
        fact_hex("segment", (uint16_t)run_start);
        fact_number("paragraphs", paras);
        fact_flag("in_use", in_use);
        fact_end();
    }
    out_line = hex_word((uint16_t)run_start);
    out_line += spaces(6);
    out_line += hex_word((uint16_t)paras);
    out_line += spaces(5);
    out_line += in_use ? "in use    " : "not in use";
    out_line += " , ";
    out_line += dec_right(paras * 16, 5);
    out_line += " Bytes";
    if (!in_use) out_line += "  (equal #FF)";
    emit_line();
    run_start = end;
}

void scan_area_usage(uint16_t area) {
    const uint16_t bytes = chunk_bytes();
    const uint16_t chunk_paras = (uint16_t)(bytes / 16);
    const uint16_t chunks = (uint16_t)(0x10000UL / bytes);
    run_start = area;
    bool current = chunk_in_use(area, bytes);
    for (uint16_t i = 1; i < chunks; ++i) {
        const uint32_t seg = (uint32_t)area + (uint32_t)i * chunk_paras;
        const bool state = chunk_in_use((uint16_t)seg, bytes);
        if (state != current) {
            usage_line(seg, current);
            current = state;
        }
    }
    usage_line((uint32_t)area + AREA_PARAS, current);
}

void rom_line(uint16_t seg, const char* name) {
    if (peek_word(seg, offsetof(OptionRomHeader, signature)) != ROM_SIGNATURE) {
        rom_blocks = 0;
        return;
    }
    rom_blocks = peek_byte(seg, offsetof(OptionRomHeader, size_512));
    if (!sel.sel_adapter_segment) return;
    if (facts_wanted()) {
        fact_item("option_roms");
        fact_hex("segment", seg);
        fact_number("paragraphs", (uint32_t)rom_blocks * PARAS_PER_ROM_BLOCK);
        fact_text("name", name);
        fact_end();
    }
    out_line = hex_word(seg);
    out_line += spaces(6);
    out_line += hex_word((uint16_t)(rom_blocks * PARAS_PER_ROM_BLOCK));
    out_line += "   ";
    out_line += name;
    emit_line();
}

namespace {

// Where paragraph seg lies in the MCB chain from start: the block whose
// MCB or memory holds it (its MCB in mcb, its end in end), or none (mcb 0,
// end the start of the next block above seg, or 10000h).
struct BlockSpan {
    uint16_t mcb;
    uint32_t end;
    McbHeader h;
};

void find_span(uint16_t start, uint16_t seg, BlockSpan& b) {
    uint32_t m = start;
    for (uint16_t n = 0; n < 4096 && m != 0 && m < 0xFFFF; ++n) {
        peek_block((uint16_t)m, 0, &b.h, sizeof b.h);
        if (!is_mcb_signature(b.h.signature)) return;
        uint32_t end = m + 1u + b.h.size;
        if (seg >= m && seg < end) {
            b.mcb = (uint16_t)m;
            b.end = end;
            return;
        }
        if (m > seg && m < b.end) b.end = m;
        if (b.h.signature == MCB_LAST && m >= 0x9FFF) return;
        m = end;
    }
}

// The line over the vectors into memory between option ROMs (RAM of a
// memory manager, upper memory blocks, an empty socket): its start and
// size, and the block that holds it where the MCB chain or the upper
// memory chain says so.
void gap_line(uint16_t seg, uint16_t paras, const BlockSpan& b) {
    out_line = hex_word(seg);
    out_line += spaces(6);
    out_line += hex_word(paras);
    out_line += "   no ROM";
    if (b.mcb != 0) {
        out_line += ", in the block of MCB ";
        out_line += hex_word(b.mcb);
        if (b.h.owner == OWNER_FREE) {
            out_line += " (free)";
        } else {
            out_line += " (owner ";
            out_line += hex_word(b.h.owner);
            Text8 name;
            for (uint16_t i = 0; i < 8 && b.h.name[i] > ' ' && (uint8_t)b.h.name[i] < 0x7F; ++i) name += b.h.name[i];
            if (!name.empty()) {
                out_line += ' ';
                out_line += name;
            }
            out_line += ')';
        }
    }
    emit_line();
}

// Vectors into [from, to) when no ROM starts there: each part of the gap
// that one block holds (or that lies between blocks) gets its line first,
// so that no vector stands under the ROM line before it or under a block
// that does not hold it.
void gap_vector_lines(uint16_t from, uint32_t to) {
    if (!sel.sel_interrupts) return;
    uint32_t at = from;
    while (at < to) {
        BlockSpan b;
        b.mcb = 0;
        b.end = 0x10000u;
        find_span(snapshot.first_mcb, (uint16_t)at, b);
        if (b.mcb == 0 && upper_start != 0) find_span(upper_start, (uint16_t)at, b);
        uint32_t end = b.end < to ? b.end : to;
        if (end <= at) end = to;
        uint16_t paras = (uint16_t)(end - at);
        test_vectors(LIVE_TABLE, (uint16_t)at, paras);
        test_vectors(SAVED_TABLE, (uint16_t)at, paras);
        if (vectors_found()) {
            gap_line((uint16_t)at, paras, b);
            list_vectors();
        }
        at = end;
    }
}

}  // namespace

// The candidate segment is kept in 32 bits: a ROM near the top of memory
// whose size byte reaches past FFFFh (E800h with FFh, say) ends the scan
// there, where a 16-bit sum would start again low in memory and could go
// round without end. In the ROM expansion areas (C000h to EFFFh) candidates
// without a signature, 2 KB apart, form a gap that ends at the next ROM or
// at the end of the area.
void scan_roms(uint16_t from, uint32_t to) {
    uint32_t s = from;
    uint32_t gap = 0;
    bool in_gap = false;
    while (s < to && s <= 0xFFFF) {
        const char* name = "<unknown>";
        if (s == 0xC000)
            name = vga_present() ? "VGA" : "EGA";
        else if (s == 0xC800)
            name = "Harddisk";
        bool rom = peek_word((uint16_t)s, offsetof(OptionRomHeader, signature)) == ROM_SIGNATURE;
        if (rom && in_gap) {
            gap_vector_lines((uint16_t)gap, s);
            in_gap = false;
        }
        rom_line((uint16_t)s, name);
        uint16_t step = NO_ROM_STEP;
        if (rom_blocks != 0) {
            step = (uint16_t)(rom_blocks * PARAS_PER_ROM_BLOCK);
            area_vector_lines((uint16_t)s, step);
        } else if (rom) {
            // A signature with the size byte 00h: its line, then 2 KB on.
            area_vector_lines((uint16_t)s, step);
        } else if (s >= 0xF000) {
            // The system ROM's area: its heading holds all of it.
            area_vector_lines((uint16_t)s, step);
        } else if (!in_gap) {
            gap = s;
            in_gap = true;
        }
        s += step;
    }
    if (in_gap) gap_vector_lines((uint16_t)gap, s < to ? s : to);
}

void report_adapter_segment() {
    emit_blank();
    emit_area_heading("ADAPTER SEGMENT");

    area_line(0xA000, " Extended video memory");
    emit_line();
    scan_area_usage(0xA000);
    area_vector_lines(0xA000, AREA_PARAS);

    area_line(0xB000, " Standard video memory");
    emit_line();
    scan_area_usage(0xB000);
    area_vector_lines(0xB000, AREA_PARAS);

    for (uint16_t seg = 0xC000; seg <= 0xE000; seg = (uint16_t)(seg + AREA_PARAS)) {
        area_line(seg, " ROM expansions");
        emit_line();
        scan_area_usage(seg);
        scan_roms(seg, (uint32_t)seg + AREA_PARAS);
    }

    // The ROM scan of the system BIOS stops at FC00h; the top 16 KB are
    // tested for vectors as one part.
    area_line(0xF000, " System ROM BIOS, date ");
    out_line += snapshot.RomDate;
    emit_line();
    scan_area_usage(0xF000);
    scan_roms(0xF000, 0xFC00);
    area_vector_lines(0xFC00, 0x400);
}
