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

namespace {

uint16_t block_seg;
Registers r;

const uint16_t SLOT_PARAGRAPHS = 5;  // 80 bytes

uint16_t slot_seg(int16_t slot) { return (uint16_t)(block_seg + SLOT_PARAGRAPHS * (uint16_t)slot); }

const char overflow_line[] = "ERROR => Screen array full, specify less options";

// A detail line that repeats the segment and size columns of the line
// above it shows blanks there instead: the adapter segment lists a run's
// details under its area line this way.
void adapter_rewrite() {
    Text79 prev = read_slot((int16_t)(screen_ix - 1));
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
    r.bx = (uint16_t)((SCREEN_ARRAY_BYTES + 15) / 16);
    call_interrupt(0x21, r);
    if (carry(r)) {
        stdout_line("Not enough memory");
        dos_exit(8);
    }
    block_seg = r.ax;
    for (int16_t slot = 0; slot < SCREEN_ARRAY_SLOTS; ++slot) poke_byte(slot_seg(slot), 0, 0);
}

void screen_array_release() {
    if (block_seg == 0) return;
    r.ax = 0x4900;
    r.es = block_seg;
    call_interrupt(0x21, r);
    block_seg = 0;
}

void screen_array_reset() {
    screen_ix = 0;
    full_flag = false;
    dropped_flag = false;
}

Text79 read_slot(int16_t slot) {
    Text79 t;
    if (slot < 0 || slot >= SCREEN_ARRAY_SLOTS || block_seg == 0) return t;
    uint16_t seg = slot_seg(slot);
    uint8_t n = peek_byte(seg, 0);
    if (n > 79) n = 79;
    peek_block(seg, 1, t.ch, n);
    t.len = n;
    return t;
}

void write_slot(int16_t slot, const Text79& line) {
    if (slot < 0 || slot >= SCREEN_ARRAY_SLOTS || block_seg == 0) return;
    uint16_t seg = slot_seg(slot);
    poke_byte(seg, 0, (uint8_t)line.length());
    poke_block(seg, 1, line.ch, line.length());
}

void emit_line() {
    if (sel.output_dest == 2 && run_config.debug_mode) channel_write_line(out_line);
    if (full_flag) {
        dropped_flag = true;
    } else {
        ++screen_ix;
        if (screen_ix > SCREEN_ARRAY_LINES) {
            out_line = overflow_line;
            write_slot(screen_ix, out_line);
            full_flag = true;
        } else {
            if (sel.sel_adapter_segment) adapter_rewrite();
            write_slot(screen_ix, out_line);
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
