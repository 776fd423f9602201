#include "report/screen_array.h"
#include "base/exit_codes.h"
#include "base/run_config.h"
#include "dosaccess/dos_file.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/layout/mcb.h"
#include "dosaccess/layout/psp.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "report/facts.h"
#include "report/format.h"

int16_t screen_ix;
Text79 out_line;
bool full_flag;
bool dropped_flag;
bool report_streaming;

namespace {

uint16_t block_seg;
uint16_t block_paras;
uint32_t used_bytes;  // lines 1..screen_ix occupy bytes 0..used_bytes-1
// The adapter rule's view of the line before this one, stored or
// streamed: its first 14 characters, all the rule compares. Kept as each
// line goes out (and when the last stored line is rewritten), so that no
// line has to read the one above back out of the store.
const uint16_t RULE_COLUMNS = 14;
Text<RULE_COLUMNS> line_above;
EmitHook emit_hook;

const uint16_t FLOOR_PARAGRAPHS = (SCREEN_ARRAY_BYTES + 15) / 16;
const uint16_t TARGET_PARAGRAPHS = (uint16_t)((SCREEN_ARRAY_TARGET_BYTES + 15) / 16);
// When DOS cannot give the whole target, this much is left to it for the
// viewers' own blocks, and room for the largest block of code read from the
// program's file, so that the information sections and the viewers can
// still be loaded beside a store that took the rest.
const uint16_t RESERVE_PARAGRAPHS = 256;

uint16_t reserve_paragraphs() { return (uint16_t)(RESERVE_PARAGRAPHS + code_block_paragraphs()); }

// All the program's blocks together, their MCBs counted, stay within
// 128 KB: the store grows only as far as the program's block, its
// environment, the largest block of code and the reserve leave room for.
const uint32_t BUDGET_PARAGRAPHS = 8192;

// The paragraphs of the block at seg with its MCB, when it is the program's.
uint32_t own_block_paragraphs(uint16_t seg) {
    const uint16_t mcb = (uint16_t)(seg - 1);
    if (seg == 0 || !is_mcb_signature(peek_byte(mcb, offsetof(McbHeader, signature)))) return 0;
    if (peek_word(mcb, offsetof(McbHeader, owner)) != snapshot.current_psp) return 0;
    return 1u + peek_word(mcb, offsetof(McbHeader, size));
}

uint16_t target_paragraphs() {
    const uint16_t psp = snapshot.current_psp;
    const uint32_t others = own_block_paragraphs(psp) +
                            own_block_paragraphs(peek_word(psp, offsetof(PspHeader, environment_segment))) +
                            1u + reserve_paragraphs() + 1u;  // the store's MCB, the code block's
    if (others + FLOOR_PARAGRAPHS >= BUDGET_PARAGRAPHS) return FLOOR_PARAGRAPHS;
    const uint32_t room = BUDGET_PARAGRAPHS - others;
    return room < TARGET_PARAGRAPHS ? (uint16_t)room : TARGET_PARAGRAPHS;
}
const uint32_t SLOT_BYTES = 80;  // the longest stored line: length byte and 79 characters

// Line n starts at the position of line max(16k, 1), k = n / 16, plus the
// lines between: a read skips at most 15 length bytes.
const int16_t CHECKPOINT_STEP = 16;
uint32_t checkpoint[SCREEN_ARRAY_MAX_LINES / CHECKPOINT_STEP + 2];

uint16_t seg_of(uint32_t pos) { return (uint16_t)(block_seg + (uint16_t)(pos >> 4)); }
uint16_t off_of(uint32_t pos) { return (uint16_t)(pos & 15u); }

uint32_t position_of(int16_t slot) {
    int16_t k = (int16_t)(slot / CHECKPOINT_STEP);
    int16_t n = k == 0 ? 1 : (int16_t)(k * CHECKPOINT_STEP);
    uint32_t pos = checkpoint[k];
    for (; n < slot; ++n) pos += 1u + peek_byte(seg_of(pos), off_of(pos));
    return pos;
}

void store_line(int16_t slot, const Text79& line) {
    uint32_t pos = used_bytes;
    if (slot % CHECKPOINT_STEP == 0 || slot == 1) checkpoint[slot / CHECKPOINT_STEP] = pos;
    poke_byte(seg_of(pos), off_of(pos), (uint8_t)line.length());
    poke_block(seg_of(pos + 1), off_of(pos + 1), line.ch, line.length());
    used_bytes = pos + 1u + line.length();
}

// Room for the line and, after it, for the error line that may follow.
bool has_room(const Text79& line) {
    if (screen_ix >= SCREEN_ARRAY_MAX_LINES) return false;
    return used_bytes + 1u + line.length() + SLOT_BYTES <= (uint32_t)block_paras * 16u;
}

void grow_block() {
    const uint16_t target = target_paragraphs();
    if (block_seg == 0 || block_paras >= target) return;
    uint16_t largest;
    if (dos_resize(block_seg, target, largest)) {
        block_paras = target;
        return;
    }
    // DOS said the most the block can have; take that less the reserve.
    const uint16_t reserve = reserve_paragraphs();
    if (largest <= reserve) return;
    uint16_t want = (uint16_t)(largest - reserve);
    if (want <= block_paras) return;
    if (dos_resize(block_seg, want, largest)) block_paras = want;
}

const char overflow_line[] = "ERROR => Screen array full, specify less options";

// A detail line that repeats the segment and size columns of the line
// above it shows blanks there instead: the adapter segment lists a run's
// details under its area line this way.
void adapter_rewrite(const Text<RULE_COLUMNS>& prev) {
    if (out_line.empty()) return;
    for (uint16_t i = 0; i < prev.length(); ++i)
        if (out_line.at1((uint16_t)(i + 1)) != prev.ch[i]) return;
    for (uint16_t p = 5; p <= 10; ++p)
        if (out_line.at1(p) != ' ') return;
    char first = out_line.at1(1);
    if (first < 'A' || first > 'F') return;
    Text79 rewritten = spaces(14);
    rewritten += out_line.range1<79>(15, out_line.length());
    out_line = rewritten;
}

}  // namespace

void screen_array_allocate() {
    block_seg = dos_allocate(FLOOR_PARAGRAPHS);
    if (block_seg == 0) {
        stdout_line("Not enough memory");
        dos_exit(EXIT_NO_MEMORY);
    }
    block_paras = FLOOR_PARAGRAPHS;
    used_bytes = 0;
}

void screen_array_release() {
    if (block_seg == 0) return;
    dos_free(block_seg);
    block_seg = 0;
    block_paras = 0;
}

uint32_t screen_array_bytes() { return (uint32_t)block_paras * 16u; }

void screen_array_reset() {
    grow_block();
    used_bytes = 0;
    screen_ix = 0;
    full_flag = false;
    dropped_flag = false;
    line_above.clear();
}

Text79 read_slot(int16_t slot) {
    Text79 t;
    if (slot < 1 || slot > screen_ix || block_seg == 0) return t;
    uint32_t pos = position_of(slot);
    uint8_t n = peek_byte(seg_of(pos), off_of(pos));
    if (n > 79) n = 79;
    peek_block(seg_of(pos + 1), off_of(pos + 1), t.ch, n);
    t.len = n;
    return t;
}

void write_slot(int16_t slot, const Text79& line) {
    if (slot < 1 || slot > screen_ix || block_seg == 0) return;
    uint32_t pos = position_of(slot);
    uint8_t n = peek_byte(seg_of(pos), off_of(pos));
    Text79 text = line;
    text.truncate(n);
    text.pad_to(n);  // the next line starts where it did
    poke_block(seg_of(pos + 1), off_of(pos + 1), text.ch, n);
    if (slot == screen_ix) line_above = text;
}

void set_emit_hook(EmitHook hook) { emit_hook = hook; }

void emit_line() {
    fact_error_line(out_line);
    if (report_streaming) {
        if (sel.sel_adapter_segment) adapter_rewrite(line_above);
        line_above = out_line;
        if (emit_hook) emit_hook(EMIT_STREAMED);
        return;
    }
    if (emit_hook) emit_hook(EMIT_OFFERED);
    if (full_flag) {
        dropped_flag = true;
    } else {
        if (sel.sel_adapter_segment) adapter_rewrite(line_above);
        if (!has_room(out_line)) {
            out_line = overflow_line;
            ++screen_ix;
            store_line(screen_ix, out_line);
            full_flag = true;
        } else {
            ++screen_ix;
            store_line(screen_ix, out_line);
            if (emit_hook) emit_hook(EMIT_STORED);
        }
        line_above = out_line;
    }
    if (emit_hook) emit_hook(EMIT_DONE);
}

void emit_blank() {
    out_line.clear();
    emit_line();
}

