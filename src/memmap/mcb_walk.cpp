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

// The chain the walk in hand started from.
uint16_t walk_start = 0;

// DOS 2's command interpreter keeps 0000h at PSP offset 2Ch: its master
// environment is the block of its own right after its program block. The
// block is taken for it when it holds NAME=value strings: the first string
// has a name character first and an '=' in it, and the empty string that
// ends them lies inside the block.
bool dos2_master_environment(uint16_t s, uint32_t byte_limit) {
    const uint16_t owner = block.owner;
    if (snapshot.dos_major >= 3 || block.psp.environment_segment != 0 || block.psp.parent_psp != owner)
        return false;
    const uint16_t program_mcb = (uint16_t)(owner - 1);
    if ((uint16_t)(program_mcb + peek_word(program_mcb, offsetof(McbHeader, size)) + 1) != s) return false;
    const uint16_t e = (uint16_t)(s + 1);
    if (byte_limit > 0x8000u) byte_limit = 0x8000u;
    uint8_t first = peek_byte(e, 0);
    if (first == '=' || !is_name_char(first)) return false;
    bool equals = false;
    for (uint16_t p = 1; p + 1u < byte_limit; ++p) {
        uint8_t c = peek_byte(e, p);
        if (c == '=') equals = true;
        if (c == 0) return equals;
    }
    return false;
}

// The paragraphs of the blocks owner holds in the chain from start on,
// along the links the walk follows; found is set when the block in hand
// is among them.
uint32_t owned_paragraphs(uint16_t start, uint16_t owner, bool& found) {
    uint32_t total = 0;
    uint16_t s = start;
    bool after_reusable = false;
    // A sound chain has far fewer blocks; the bound ends a looping one.
    for (uint16_t steps = 0; steps < 0x1000 && s != 0; ++steps) {
        McbHeader h;
        peek_block(s, 0, &h, sizeof h);
        if (!is_mcb_signature(h.signature)) break;
        if (s == block.mcb_segment) found = true;
        bool container = is_container(s, h);
        // Each block with its MCB, as the summary counts it; this program's
        // blocks with the MCBs that merge into free memory when it ends
        // (those after a free block or one of its own).
        bool reusable = h.owner == 0 || h.owner == snapshot.current_psp;
        if (h.owner == owner && !container)
            total += (uint32_t)h.size + (owner != snapshot.current_psp || after_reusable ? 1u : 0u);
        if (!container) after_reusable = reusable;
        if (h.signature == MCB_LAST && !container) break;
        uint16_t next = container ? (uint16_t)(s + 1) : (uint16_t)(s + h.size + 1);
        if (next <= s) break;
        s = next;
    }
    return total;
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

uint32_t program_paragraphs(uint16_t owner) {
    bool found = false;
    uint32_t total = owned_paragraphs(snapshot.first_mcb, owner, found);
    // A chain of its own (upper memory not linked to the first): its blocks
    // as well.
    if (!found) total += owned_paragraphs(walk_start, owner, found);
    if (!found) total += (uint32_t)block.size_paras + (owner != snapshot.current_psp ? 1u : 0u);
    return total;
}

void walk_chain(uint16_t start) {
    walk_start = start;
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

    if (dos2_master_environment(block.mcb_segment, (uint32_t)block.size_paras * 16u))
        block.psp.environment_segment = (uint16_t)(block.mcb_segment + 1);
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
    // DOS 2 writes no string count and no program path after the strings:
    // there the end is the empty string itself, and the offset after it
    // is the bytes used, as the count's offset is on later versions.
    const bool dos2 = snapshot.dos_major < 3;
    const uint16_t CHUNK = 256;
    uint8_t w[CHUNK + 3];
    uint32_t p = 0;
    bool found = false;
    while (p < byte_limit && !found) {
        const uint16_t n = byte_limit - p < CHUNK ? (uint16_t)(byte_limit - p) : CHUNK;
        peek_block(e, (uint16_t)(p - 1), w, (uint16_t)(n + 3));
        if (p == 0) w[0] = 0xFF;   // nothing before the first byte
        uint16_t i = 0;
        if (dos2)
            while (i < n && !(w[i] == 0 && w[i + 1] == 0)) ++i;
        else
            while (i < n && !(w[i] == 0 && w[i + 1] == 0 && w[i + 2] == 0x01 && w[i + 3] == 0)) ++i;
        found = i < n;
        p += found ? i + 1u : n;
    }
    block.env_count_offset = (uint16_t)p;
    block.env_end_found = found;
}
