// The details of DOS's own system data block: the CONFIG.SYS sub-blocks
// (DOS 4+), the system file tables, the FCB tables, the disk buffers and,
// on DOS 3, the directory structures.
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "frame/run_config.h"
#include "dosaccess/layout/cds.h"
#include "dosaccess/layout/disk_buffer.h"
#include "memmap/layouts.h"
#include "memmap/walk_state.h"
#include "report/format.h"
#include "report/screen_array.h"

namespace {

FarPtr lol_far(uint16_t offset) {
    return peek_far(snapshot.DosInfoTable.seg, (uint16_t)(snapshot.DosInfoTable.off + offset));
}
uint8_t lol_byte(uint16_t offset) {
    return peek_byte(snapshot.DosInfoTable.seg, (uint16_t)(snapshot.DosInfoTable.off + offset));
}

void indented(const char* label) {
    out_line = spaces(15);
    out_line += label;
}

bool is_sub_block_type(uint8_t t) {
    const char types[] = "DEITFXCBLS";
    for (uint16_t i = 0; types[i] != 0; ++i)
        if (t == (uint8_t)types[i]) return true;
    return false;
}

// One status byte per stack, at the start of each entry.
void stack_lines(uint16_t data) {
    StacksHeader h;
    peek_block(data, 0, &h, sizeof h);
    uint16_t in_use = 0, corrupted = 0;
    for (uint16_t i = 0; i < h.stack_count; ++i) {
        uint8_t status = peek_byte(h.data.seg, (uint16_t)(h.array_off + i * STACK_CONTROL_SIZE));
        if (status == STACK_IN_USE) ++in_use;
        if (status == STACK_CORRUPTED) ++corrupted;
    }
    indented("Free      : ");
    out_line += dec_text((uint16_t)(h.stack_count - in_use - corrupted));
    emit_line();
    indented("In use    : ");
    out_line += dec_text(in_use);
    emit_line();
    indented("Corrupted : ");
    out_line += dec_text(corrupted);
    emit_line();
}

void sub_block_line(uint16_t x, uint16_t size, const Text79& label, const Text79& remark) {
    out_line = hex_word(x);
    out_line += spaces(6);
    out_line += hex_word(size);
    out_line += " ";
    out_line += label;
    out_line += "  ";
    out_line += remark;
    emit_line();
}

void moved_line(const char* what, FarPtr to, uint16_t bytes) {
    indented(what);
    out_line += hex_address(to.seg, to.off);
    out_line += size_text(bytes);
    emit_line();
}

// One sub-block at x; false for a type letter that is not one of them.
bool sub_block(uint16_t x) {
    SubBlockHeader h;
    peek_block(x, 0, &h, sizeof h);
    if (!is_sub_block_type(h.type)) return false;
    uint16_t data = (uint16_t)(x + 1);
    Text79 label, remark;
    switch (h.type) {
    case 'D':
        return true;
    case 'E': label = "DEVICE DRIVER APPENDAGE="; break;
    case 'I': label = "IFS DRIVER="; break;
    case 'T': label = "INSTALL="; break;
    case 'F':
        label = "FILES=";
        label += dec_text(peek_word(data, offsetof(FileTableHeader, count)));
        break;
    case 'X':
        label = "FCBS=";
        label += dec_text(snapshot.fcb_count);
        if (snapshot.dos_major == 4) {
            label += ",";
            label += dec_text(lol_byte(LOL_FCB_KEEP_DOS4));
        }
        if (data != snapshot.FilesStart2.seg) remark = "(not used)";
        break;
    case 'C': label = "BUFFERS EMS="; break;
    case 'B':
        label = "BUFFERS=";
        label += dec_text(disk_buffer_count());
        if (snapshot.dos_major >= 5) {
            label += ",";
            label += dec_text(lol_byte(LOL_BUFFERS_AHEAD));
        }
        if (hma_free()) remark = "(Workspace buffer";
        if (secondary_cache_present()) {
            remark += remark.empty() ? "(" : "/";
            remark += "Secondary cache)";
        } else if (!remark.empty()) {
            remark += ")";
        }
        break;
    case 'L':
        label = "LASTDRIVE=";
        label += (char)(0x40 + logical_drive_count());
        label += ":";
        remark = "(Directory structures";
        remark += data == snapshot.cds_array.seg ? ")" : ", not used)";
        break;
    case 'S':
        label = "STACKS=";
        label += dec_text(peek_word(data, offsetof(StacksHeader, stack_count)));
        label += ",";
        label += dec_text(peek_word(data, offsetof(StacksHeader, stack_size)));
        remark = "(No. of stacks/Stacksize)";
        break;
    }
    sub_block_line(x, h.size, label, remark);
    if (h.type == 'S') stack_lines(data);
    if (h.type == 'X' && data != snapshot.FilesStart2.seg)
        moved_line("FCB table  moved to ", snapshot.FilesStart2,
                   (uint16_t)(snapshot.fcb_count * SFT_ENTRY_SIZE_DOS4 + sizeof(FileTableHeader)));
    if (h.type == 'L' && data != snapshot.cds_array.seg)
        moved_line("Dir.struc. moved to ", snapshot.cds_array, (uint16_t)(logical_drive_count() * CDS_SIZE_DOS4));
    return true;
}

// The sub-blocks from the paragraph after the MCB on, never past the end
// of the block that holds them.
void list_sub_blocks() {
    uint32_t end = (uint32_t)block.mcb_segment + 1u + block.size_paras;
    if (end > 0x10000u) end = 0x10000u;
    uint32_t x = (uint32_t)block.mcb_segment + 1u;
    while (x < end && sub_block((uint16_t)x)) x += 1u + peek_word((uint16_t)x, offsetof(SubBlockHeader, size));
}

// A chain of file tables from start: two lines per table. The chain ends
// at the link offset FFFFh; a link back to a table already listed ends it
// too, so a damaged chain cannot fill the report with the same tables.
void file_tables(FarPtr start, const char* count_label, const char* table_label) {
    const uint16_t MAX_TABLES = 32;
    uint32_t seen[MAX_TABLES];
    uint16_t seen_count = 0;
    uint16_t entry = sft_entry_size(snapshot.dos_major);
    FarPtr t = start;
    while (seen_count < MAX_TABLES && !dropped_flag) {
        for (uint16_t i = 0; i < seen_count; ++i)
            if (seen[i] == linear(t)) return;
        seen[seen_count++] = linear(t);
        FileTableHeader h;
        peek_block(t.seg, t.off, &h, sizeof h);
        indented(count_label);
        out_line += dec_text(h.count);
        emit_line();
        uint16_t z = (uint16_t)(entry * h.count + sizeof h);
        if (z % 16 != 0) z = (uint16_t)(z + 16 - z % 16);
        indented(table_label);
        out_line += hex_address(t.seg, t.off);
        out_line += " (Size = ";
        out_line += hex_word(z);
        out_line += "h Bytes)";
        emit_line();
        if (h.next.off == 0xFFFF) return;
        t = h.next;
    }
}

struct BufferGroup {
    uint16_t count;
    uint32_t lowest;
    FarPtr lowest_at;
};

void buffer_group_lines(const BufferGroup& g, const char* label, uint16_t buffer_size) {
    if (g.count == 0) return;
    indented(label);
    out_line += dec_text(g.count);
    emit_line();
    indented("Disk buffer area    ");
    out_line += hex_address(g.lowest_at.seg, g.lowest_at.off);
    out_line += size_text((uint16_t)(g.count * buffer_size));
    emit_line();
}

void note_buffer(BufferGroup& g, FarPtr b) {
    uint32_t l = linear(b);
    if (g.count == 0 || l <= g.lowest) {
        g.lowest = l;
        g.lowest_at = b;
    }
    ++g.count;
}

}  // namespace

void list_system_block() {
    if (snapshot.dos_major >= 4) list_sub_blocks();
    if (!run_config.no_incompatible && sft_list_pending) {
        file_tables(snapshot.FilesStart, "No. of file handles ", "System file table   ");
        sft_list_pending = false;
    }
    if ((snapshot.dos_major == 3 || snapshot.fcb_blocks > 1) && fcb_list_pending) {
        file_tables(snapshot.FilesStart2, "No. of FCBs         ", "System table FCBs   ");
        fcb_list_pending = false;
    }
    if (buffer_list_pending) {
        buffer_list_pending = false;
        list_disk_buffers();
        if (snapshot.dos_major == 3) list_directory_structure();
    }
}

// DOS 3.0 keeps its list of lists in a layout of its own.
static bool dos_30() { return snapshot.dos_major == 3 && snapshot.dos_minor == 0; }

void list_disk_buffers() {
    uint16_t dos = snapshot.dos_major;
    FarPtr b;
    if (dos <= 2 || dos_30()) {
        b = lol_far(LOL_BUFFERS_DOS2);
    } else if (dos <= 4) {
        b = lol_far(LOL_BUFFERS_DOS3);
        if (dos == 4) b = peek_far(b.seg, (uint16_t)(b.off + offsetof(BufferRecordDos4, first_buffer)));
    } else {
        b = peek_far(snapshot.buffer_info.seg, snapshot.buffer_info.off);
    }
    uint16_t visits = disk_buffer_count();
    if (visits == 0) visits = 1;
    uint32_t first_mcb = linear(snapshot.first_mcb, 0);
    BufferGroup low = {0, 0, {0, 0}}, high = {0, 0, {0, 0}};
    for (uint16_t i = 0; i < visits; ++i) {
        uint32_t l = linear(b);
        if (l >= first_mcb && l < 0xA0000u) note_buffer(low, b);
        if (l > 0x9FFFFu) note_buffer(high, b);
        if (dos <= 3)
            b = peek_far(b.seg, b.off);
        else
            b.off = peek_word(b.seg, b.off);
    }
    uint16_t size = (uint16_t)(snapshot.max_block_size + (dos <= 3 ? sizeof(DiskBufferDos3) : sizeof(DiskBufferDos4)));
    buffer_group_lines(low, "Low  memory buffers ", size);
    buffer_group_lines(high, "High memory buffers ", size);
}

void list_directory_structure() {
    // The snapshot holds the pointer from the offset this version uses.
    FarPtr cds = snapshot.cds_array;
    uint8_t drives = lol_byte(dos_30() ? LOL_LASTDRIVE_DOS30 : LOL_LASTDRIVE_DOS3);
    out_line = spaces(15);
    out_line += "Directory structure ";
    out_line += hex_address(cds.seg, cds.off);
    out_line += size_text((uint16_t)(CDS_SIZE_DOS3 * drives));
    emit_line();
}
