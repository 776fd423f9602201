// The walk of the memory control block chain: one block at a time, header
// checked, successor found, the owner's PSP read, then classification and
// the block's report lines.
#include "devices/driver_state.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "interrupts/interrupts.h"
#include "dosaccess/layout/mcb.h"
#include "dosaccess/layout/psp.h"
#include "memmap/memmap.h"
#include "memmap/memory_tally.h"
#include "memmap/walk_state.h"
#include "report/format.h"
#include "report/screen_array.h"

namespace {

const uint16_t EMS_FRAME_PARAGRAPHS = 0x1001;   // the 64 KB frame and one paragraph

// The block in hand says a block follows ('M') but no MCB is where it
// points, inside the chain's own area: the chain is damaged there.
bool successor_missing = false;

// seg: where the chain has no valid MCB. A report without the memory map
// (the walk still runs for the vectors, drivers or residents of each
// block) says which walk failed and where, since no block lines lead to it.
void report_fault(uint16_t seg) {
    out_line = "ERROR => Fault in Memory Control Block chain";
    if (!sel.sel_ram_details) {
        out_line += " at ";
        out_line += hex_word(seg);
        out_line += ", later blocks not searched";
    }
    emit_line();
}

// A container block (DOS 4+) that holds an MCB chain of its own: the walk
// goes on inside it instead of stepping over it.
bool is_container(uint16_t s, const McbHeader& h) {
    if (snapshot.dos_major <= 3) return false;
    bool umb = h.name[0] == 'U' && h.name[1] == 'M' && h.name[2] == 'B';
    bool sc = h.name[0] == 'S' && h.name[1] == 'C';
    return (umb || sc) && is_mcb_signature(peek_byte((uint16_t)(s + 1), offsetof(McbHeader, signature)));
}

void reset_block() {
    block.psp = PspDetails();
    block.env_count_offset = 0;
    block.command_tail.clear();
    block.check_environment = false;
    block.is_environment_block = false;
    block.is_program_block = false;
}

}  // namespace

void walk_chain(uint16_t start) {
    block.mcb_segment = start;
    tally_walk_start();
    for (;;) {
        read_block();
        if (!block.valid) return;
        tally_block();
        block_facts();
        report_block();
        // A chain that breaks off after this block is reported as the
        // fault it is, not as a chain that ended.
        if (successor_missing) report_fault(block.next_segment);
        if (chain_end || dropped_flag) return;
    }
}

void check_header(uint16_t s) {
    successor_missing = false;
    McbHeader h;
    peek_block(s, 0, &h, sizeof h);
    block.signature = h.signature;
    if (h.signature == MCB_MIDDLE) {
        block.valid = true;
    } else if (h.signature == MCB_LAST) {
        block.valid = true;
        if (s < conventional_top) past_conventional_end = true;
    } else {
        report_fault(s);
        block.valid = false;
    }
    block.owner = h.owner;
    block.size_paras = h.size;

    bool descended = is_container(s, h);
    block.is_container = descended;
    block.next_segment = descended ? (uint16_t)(s + 1) : (uint16_t)(s + h.size + 1);

    // Every link of a sound chain leads upwards. One that leads back to this
    // block or below it (a wrapped sum or a damaged link) would walk the
    // same blocks again and again: it counts as no successor at all.
    bool forward = block.next_segment > s;
    bool successor_is_mcb = forward && is_mcb_signature(peek_byte(block.next_segment, offsetof(McbHeader, signature)));
    bool leaves_area = (s < conventional_top && block.next_segment >= conventional_top) ||
                       (s >= conventional_top && h.signature == MCB_LAST && !descended);
    if (!leaves_area && successor_is_mcb) return;
    if (leaves_area && successor_is_mcb && s < conventional_top) upper_link = block.next_segment;

    chain_end = true;
    successor_missing = h.signature == MCB_MIDDLE && !leaves_area;
    if (successor_is_mcb || h.signature != MCB_LAST || block.next_segment >= conventional_top) return;
    // An upper block whose end wraps to 0000h (one that reaches the end of
    // the first megabyte) is no conventional block: its size stands.
    if (s >= conventional_top) return;

    // The last conventional block keeps the size DOS gives it: stretched to
    // the top of conventional memory it would take in what lies between
    // its end and A000h (the BIOS's extended data below 640 KB) and reach a
    // paragraph past the top. Only an EMS page frame inside it, which
    // DOS's size does not tell, makes the block end below the frame.
    last_block_adjusted = true;
    if (ems_present && ems_status() == 0) {
        uint16_t frame = ems_page_frame();
        if (frame >= s && frame < 0xA000) {
            block.size_paras = (uint16_t)(conventional_top - s - EMS_FRAME_PARAGRAPHS);
            ems_frame_in_last_block = true;
        }
    }
}

void read_block() {
    reset_block();
    check_header(block.mcb_segment);
    if (!block.valid) return;
    if (block.owner >= snapshot.first_mcb) {
        block.psp_details_valid = true;
        read_psp_details();
        find_environment_end(block.psp.environment_segment, (uint32_t)block.size_paras * 16u);
    } else {
        block.psp_details_valid = false;
    }
    classify_owner();
    // The vectors into the area from the MCB paragraph on, size_paras
    // paragraphs long; report_block lists them.
    if (sel.sel_interrupts) {
        test_vectors(LIVE_TABLE, block.mcb_segment, block.size_paras);
        test_vectors(SAVED_TABLE, block.mcb_segment, block.size_paras);
    }
}

void read_psp_details() {
    uint16_t p = block.owner;
    PspHeader h;
    peek_block(p, 0, &h, sizeof h);
    block.psp.memory_top = h.memory_top;
    block.psp.terminate_address = h.terminate_address;
    block.psp.ctrl_break_address = h.ctrl_break_address;
    block.psp.critical_error_address = h.critical_error_address;
    block.psp.parent_psp = h.parent_psp;
    block.psp.environment_segment = h.environment_segment;
    block.psp.handle_table_size = h.handle_table_size;
    block.psp.handle_table_address = h.handle_table_address;

    if ((uint16_t)(block.psp.environment_segment - 1) == block.mcb_segment) {
        block.check_environment = true;
        block.is_environment_block = true;
    }
    if ((uint16_t)(block.owner - 1) == block.mcb_segment) {
        if (block.size_paras >= 1) {
            if (block.psp.environment_segment != 0) block.check_environment = true;
            block.is_program_block = true;
        } else {
            block.psp_details_valid = false;
        }
        read_command_tail();
    } else {
        block.psp_details_valid = false;
    }
    if (block.owner == snapshot.current_psp && block.is_program_block)
        own_paragraphs += block.size_paras;
}

void read_command_tail() {
    uint16_t p = block.owner;
    block.command_tail.clear();
    uint16_t n = peek_byte(p, offsetof(Psp, tail_length));
    if (n == 0) return;
    if (n > 128) n = 128;
    for (uint16_t i = 0; i < n; ++i) {
        uint8_t c = peek_byte(p, (uint16_t)(offsetof(Psp, tail) + i));
        if (c < 0x20 || c > 0x7E) break;
        block.command_tail.append((char)c);
    }
    // A tail is shown only when it is printable as a whole.
    if (block.command_tail.length() < n) block.command_tail.clear();
}

void find_environment_end(uint16_t e, uint32_t byte_limit) {
    if (!block.check_environment) return;
    // The scan stays inside the one segment: past 64 KB the offsets would
    // only read the same bytes again.
    if (byte_limit > 0xFFFFu) byte_limit = 0xFFFFu;
    // The end is the first offset p below the limit where the bytes p-1 to
    // p+2 are 00 00 01 00 (the two zeros that end the variables, then the
    // string count 0001h); the count's offset is p+1. The memory is read a
    // chunk at a time: w[0] is the byte before the chunk, and the two bytes
    // after it come along, so that a pattern across chunks is seen too.
    const uint16_t CHUNK = 256;
    uint8_t w[CHUNK + 3];
    uint32_t p = 0;
    bool found = false;
    while (p < byte_limit && !found) {
        const uint16_t n = byte_limit - p < CHUNK ? (uint16_t)(byte_limit - p) : CHUNK;
        peek_block(e, (uint16_t)(p - 1), w, (uint16_t)(n + 3));
        if (p == 0) w[0] = 0xFF;   // nothing before the first byte
        uint16_t i = 0;
        while (i < n && !(w[i] == 0 && w[i + 1] == 0 && w[i + 2] == 0x01 && w[i + 3] == 0)) ++i;
        found = i < n;
        p += found ? i + 1u : n;
    }
    block.env_count_offset = (uint16_t)p;
    block.env_end_found = found;
}
