#include "report/screen_array.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "frame/run_config.h"
#include "report/format.h"
#include "ui/console.h"
#include "ui/out_channel.h"

int16_t screen_ix;
Text79 out_line;
bool full_flag;
bool dropped_flag;
bool report_streaming;

namespace {

uint16_t block_seg;
uint16_t block_paras;
uint32_t used_bytes;  // lines 1..screen_ix occupy bytes 0..used_bytes-1
Registers r;
// The line streamed before, for the adapter rule (which reads the stored
// line above when the lines are kept).
Text79 streamed_above;

const uint16_t FLOOR_PARAGRAPHS = (SCREEN_ARRAY_BYTES + 15) / 16;
const uint16_t TARGET_PARAGRAPHS = (uint16_t)((SCREEN_ARRAY_TARGET_BYTES + 15) / 16);
// When DOS cannot give the whole target, this much is left to it for the
// viewers' own blocks.
const uint16_t RESERVE_PARAGRAPHS = 256;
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
    if (block_seg == 0 || block_paras >= TARGET_PARAGRAPHS) return;
    r.ax = 0x4A00;
    r.es = block_seg;
    r.bx = TARGET_PARAGRAPHS;
    call_interrupt(0x21, r);
    if (!carry(r)) {
        block_paras = TARGET_PARAGRAPHS;
        return;
    }
    // BX holds the most the block can have; take that less the reserve.
    if (r.bx <= RESERVE_PARAGRAPHS) return;
    uint16_t want = (uint16_t)(r.bx - RESERVE_PARAGRAPHS);
    if (want <= block_paras) return;
    r.ax = 0x4A00;
    r.es = block_seg;
    r.bx = want;
    call_interrupt(0x21, r);
    if (!carry(r)) block_paras = want;
}

const char overflow_line[] = "ERROR => Screen array full, specify less options";

// A detail line that repeats the segment and size columns of the line
// above it shows blanks there instead: the adapter segment lists a run's
// details under its area line this way.
void adapter_rewrite(Text79 prev) {
    prev.truncate(14);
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

void show_count() {
    goto_xy(32, (uint8_t)geometry.status_row);
    text_background(LIGHT_GREY);
    text_colour(RED);
    write_number((uint32_t)screen_ix);
    text_colour(LIGHT_GREY);
}

void debug_echo() {
    text_background(BLACK);
    text_colour(WHITE);
    new_line();
    write_text("screen_ix: ");
    write_number((uint32_t)(uint16_t)screen_ix);
    new_line();
    if (out_line.empty())
        write_text("<empty line>");
    else
        write_text(out_line);
    new_line();
    flush_keys();
    while (read_key() != ' ') {
    }
}

}  // namespace

void screen_array_allocate() {
    r.ax = 0x4800;
    r.bx = FLOOR_PARAGRAPHS;
    call_interrupt(0x21, r);
    if (carry(r)) {
        stdout_line("Not enough memory");
        dos_exit(8);
    }
    block_seg = r.ax;
    block_paras = FLOOR_PARAGRAPHS;
    used_bytes = 0;
}

void screen_array_release() {
    if (block_seg == 0) return;
    r.ax = 0x4900;
    r.es = block_seg;
    call_interrupt(0x21, r);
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
    streamed_above.clear();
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
}

namespace {

void stream_line() {
    if (sel.sel_adapter_segment) adapter_rewrite(streamed_above);
    streamed_above = out_line;
    channel_write_line(out_line);
}

}  // namespace

void emit_line() {
    if (report_streaming) {
        stream_line();
        return;
    }
    if (sel.output_dest == 2 && run_config.debug_mode) channel_write_line(out_line);
    if (full_flag) {
        dropped_flag = true;
    } else {
        if (sel.sel_adapter_segment) adapter_rewrite(read_slot(screen_ix));
        if (!has_room(out_line)) {
            out_line = overflow_line;
            ++screen_ix;
            store_line(screen_ix, out_line);
            full_flag = true;
        } else {
            ++screen_ix;
            store_line(screen_ix, out_line);
            if (!run_config.debug_mode) show_count();
        }
    }
    if (run_config.debug_mode) debug_echo();
}

void emit_blank() {
    out_line.clear();
    emit_line();
}

void emit_field(const char* label, uint16_t label_length, const char* value, uint16_t value_length) {
    bool indented = label_length >= 3 && label[0] == ' ' && label[1] == ' ' && label[2] == ' ';
    uint16_t width = indented ? 49 : 24;
    out_line.assign(label, label_length);
    out_line += spaces((int16_t)(width - label_length));
    out_line += ": ";
    out_line.append(value, value_length);
    emit_line();
}
