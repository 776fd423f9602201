// The report lines of the block in hand: the two RAM details lines, the
// vectors and drivers inside it, its resident software line and, for DOS's
// own system block, the system data details. Then the walk moves on.
#include "devices/devices.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "interrupts/interrupts.h"
#include "dosaccess/layout/mcb.h"
#include "memmap/memmap.h"
#include "memmap/walk_state.h"
#include "report/format.h"
#include "report/screen_array.h"

namespace {


// A long command tail goes on under the owner's name, on lines of its own:
// no line is cut.
void first_line() {
    Text255 line = "PSP  ";
    line += hex_word(block.owner);
    line += " = ";
    line += block.owner_name;
    line += " ";
    line += block.command_tail;
    line += block.block_remark;
    emit_continued(line.ch, line.length(), 15);
}

void psp_columns() {
    const PspDetails& p = block.psp;
    out_line += hex_word(p.memory_top);
    if (is_null(p.handle_table_address)) {
        out_line += " --------- ----";
    } else {
        out_line += " ";
        out_line += hex_address(p.handle_table_address.seg, p.handle_table_address.off);
        out_line += " ";
        out_line += hex_word(p.handle_table_size);
    }
    out_line += " ---- ---- ";
    out_line += hex_address(p.terminate_address.seg, p.terminate_address.off);
    out_line += " ";
    out_line += hex_address(p.ctrl_break_address.seg, p.ctrl_break_address.off);
    out_line += " ";
    out_line += hex_address(p.critical_error_address.seg, p.critical_error_address.off);
    out_line += " ";
    out_line += hex_word(p.parent_psp);
}

// MCB segment 0-3, owner 5-8, size 10-13, then from 15 the environment,
// the PSP's fields, the released environment or nothing.
void second_line() {
    out_line = hex_word(block.mcb_segment);
    out_line += " ";
    out_line += hex_word(block.owner);
    out_line += " ";
    out_line += hex_word(block.size_paras);
    out_line += " ";
    if (block.is_environment_block) {
        out_line += "Environment";
        out_line += spaces(9);
        out_line += hex_word(block.psp.environment_segment);
        out_line += " ";
        out_line += hex_word(block.env_count_offset);
    } else if (block.psp_details_valid) {
        psp_columns();
    } else if (block.released_environment) {
        out_line += "Released environment ";
        out_line += block.released_program_name;
    } else {
        out_line += "No data available";
    }
    emit_line();
}

void block_lines() {
    if (last_block_adjusted) {
        if (ems_frame_in_last_block) {
            block.owner_name += "/EMS page frame at ";
            block.owner_name += hex_word(ems_page_frame());
        }
        last_block_adjusted = false;
        ems_frame_in_last_block = false;
    }
    if ((block.owner == block.psp.parent_psp && block.owner != 0) ||
        block.owner_name.equals("<unknown>") || !block.psp_details_valid ||
        block.owner_name.contains("UMB"))
        block.command_tail.clear();
    first_line();
    // In upper memory a PSP is believed only when it says where its block ends.
    if (block.mcb_segment > 0x9FFF &&
        (uint16_t)(block.mcb_segment + block.size_paras + 1) != block.psp.memory_top)
        block.psp_details_valid = false;
    second_line();
}

void resident_line() {
    if (resident_header_pending) {
        emit_blank();
        out_line = "RESIDENT SOFTWARE";
        emit_line();
        out_line = "PSP   Program Name";
        out_line += spaces(30);
        out_line += "Size";
        emit_line();
        resident_header_pending = false;
    }
    bool current = block.owner == snapshot.current_psp;
    if (current) emit_blank();
    // A long name takes the size to the next line rather than lose it.
    Text255 line = hex_word(block.owner);
    line += "  ";
    line += block.owner_name;
    line.pad_to(46);
    // All its blocks (program, environment, data), as the summary counts it.
    line += dec_right(program_paragraphs(block.owner) * 16u, 6);
    line += " Bytes";
    if (current) line += "  (Current program)";
    emit_continued(line.ch, line.length(), 6);
    if (current) emit_blank();
}

}  // namespace

void report_block() {
    if (sel.sel_ram_details) block_lines();
    // A UMB block, or a container whose own chain the walk goes through
    // next: its vectors and drivers are listed under the blocks that hold
    // them, not twice.
    bool umb = block.owner_name.contains("UMB") || block.is_container;

    // The block's vector lines, from the test read_block made.
    if (sel.sel_ram_details && !umb) list_vectors();

    if (sel.sel_resident_software && block.is_program_block && block.owner != 0 &&
        block.owner != OWNER_CONFIG && block.owner != (uint16_t)(snapshot.first_mcb + 1) && !umb)
        resident_line();

    if (sel.sel_device_drivers && !umb) list_drivers_in_area(block.mcb_segment, block.size_paras);

    // DOS's own system block; from DOS 5 on the system code blocks, which
    // carry the same owner, are not it.
    bool system_code = peek_byte(block.mcb_segment, offsetof(McbHeader, name)) == 'S' &&
                       peek_byte(block.mcb_segment, offsetof(McbHeader, name) + 1) == 'C';
    if (sel.sel_ram_details && block.owner == OWNER_CONFIG && (snapshot.dos_major < 5 || !system_code)) {
        list_system_block();
    } else if (sel.sel_ram_details && block.owner == OWNER_CONFIG) {
        // A kernel that keeps its data segment in a system code block of
        // the chain: DOS's tables go under the block that holds that data.
        uint32_t nul = linear(snapshot.nul_device);
        uint32_t low = (uint32_t)block.mcb_segment * 16u + 16u;
        if (nul >= low && nul < low + (uint32_t)block.size_paras * 16u) list_dos_tables();
    }

    block.mcb_segment = block.next_segment;
}

// After the system area: its own code is read from the program's file, and
// the heading stays with the walk, which comes without it when that code
// cannot be loaded.
void user_ram_heading() {
    emit_blank();
    out_line = "Valid MCB/PSP    USER RAM";
    emit_line();
    out_line = "-------------------------";
    emit_line();
}
