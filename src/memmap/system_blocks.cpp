// The details of DOS's own system data block: the CONFIG.SYS sub-blocks
// (DOS 4+), the system file tables, the FCB tables, the disk buffers and,
// on DOS 3, the directory structures.
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "dosaccess/list_of_lists.h"
#include "dosaccess/snapshot.h"
#include "dosaccess/table_chain.h"
#include "report/table_fault.h"
#include "base/run_config.h"
#include "dosaccess/layout/cds.h"
#include "dosaccess/layout/disk_buffer.h"
#include "dosaccess/layout/file_table.h"
#include "dosaccess/layout/mcb.h"
#include "dosaccess/layout/stacks.h"
#include "memmap/walk_state.h"
#include "report/facts.h"
#include "report/format.h"
#include "report/screen_array.h"

// The disk buffers of DOS's chain that lie in [seg, seg + paras).
uint16_t buffers_within(uint16_t seg, uint16_t paras);

namespace {

// The bytes of one disk buffer, its header included.
uint16_t buffer_bytes() {
    return (uint16_t)(snapshot.max_block_size + (snapshot.dos_major <= 3 ? sizeof(DiskBufferDos3) : sizeof(DiskBufferDos4)));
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
    if (facts_wanted()) {
        fact_item("sub_blocks");
        fact_hex("block", block.mcb_segment);
        fact_hex("segment", x);
        fact_text("type", (const char*)&h.type, 1);
        fact_number("paragraphs", h.size);
        Text8 name;
        for (uint16_t i = 0; i < sizeof h.name && h.name[i] > ' ' && h.name[i] <= '~'; ++i) name += h.name[i];
        fact_text("name", name);
        fact_end();
    }
    Text79 label, remark;
    switch (h.type) {
    case 'D':
        return true;
    case 'E': label = "DEVICE DRIVER APPENDAGE="; break;
    case 'I': label = "IFS DRIVER="; break;
    case 'T': label = "INSTALL="; break;
    case 'F': {
        // The block holds one table of the chain; FILES= is what the whole
        // chain holds, DOS's own first table with it. A table the chain
        // does not reach shows its own count only.
        uint16_t count = peek_word(data, offsetof(FileTableHeader, count));
        bool chained = in_file_tables(far_ptr(data, 0));
        label = chained ? "FILES=" : "FILES";
        if (chained) label += dec_text(snapshot.file_handles);
        remark = chained ? "(file table: " : "(file table of ";
        remark += dec_text(count);
        if (chained) {
            remark += " of the ";
            remark += dec_text(snapshot.file_handles);
        }
        remark += count == 1 ? " entry" : " entries";
        remark += chained ? ")" : ", not in the chain)";
        break;
    }
    case 'X':
        label = "FCBS=";
        label += dec_text(snapshot.fcb_count);
        if (snapshot.dos_major == 4) {
            label += ",";
            label += dec_text((uint8_t)read_list_of_lists().fcbs_kept);
        }
        if (data != snapshot.FilesStart2.seg) remark = "(not used)";
        break;
    case 'C': label = "BUFFERS EMS="; break;
    case 'B':
        label = "BUFFERS=";
        label += dec_text(disk_buffer_count());
        if (snapshot.dos_major >= 5) {
            label += ",";
            label += dec_text((uint8_t)read_list_of_lists().lookahead_buffers);
        }
        if (hma_free()) remark = "(Workspace buffer";
        if (secondary_cache_present()) {
            remark += remark.empty() ? "(" : "/";
            remark += "Secondary cache)";
        } else if (!remark.empty()) {
            remark += ")";
        }
        // What the block holds: the buffers of the chain that lie in it.
        if (uint16_t n = buffers_within(data, h.size)) {
            Text79 held = "(";
            held += dec_text(n);
            held += n == 1 ? " disk buffer" : " disk buffers";
            if (remark.empty()) {
                held += " of ";
                held += dec_text(buffer_bytes());
                held += " bytes)";
            } else {
                held += "/";
                held += remark.range1<79>(2, remark.length());
            }
            remark = held;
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
    // An FCB pointer of 0000:0000 names no table: nothing was moved there.
    if (h.type == 'X' && data != snapshot.FilesStart2.seg && !is_null(snapshot.FilesStart2))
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

// Set while the buffers are counted for a sub-block's remark: a fault is
// named once, under the buffer lines.
bool quiet_faults;

void fault_line(const char* what, FarPtr at, TableFault fault) {
    if (quiet_faults) return;
    out_line = "ERROR => ";
    out_line += table_fault_text(what, at, fault);
    emit_line();
}

// A chain of file tables from start: two lines per table. The chain ends
// at the link offset FFFFh; a table that fails the checks ends it with the
// error line that names it.
void file_tables(FarPtr start, const char* what, const char* count_label, const char* table_label) {
    uint16_t entry = sft_entry_size(snapshot.dos_major);
    FarPtr t = start;
    if (t.off == 0xFFFF) return;  // the end mark itself: no table
    chain_reset(chain_guard);
    while (!dropped_flag) {
        if (!chain_visit(chain_guard, linear(t))) {
            fault_line(what, t, TABLE_LINKS_BACK);
            return;
        }
        FileTableHeader h;
        peek_block(t.seg, t.off, &h, sizeof h);
        TableFault fault = check_file_table(t, h.count, entry);
        if (fault != TABLE_SOUND) {
            fault_line(what, t, fault);
            return;
        }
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
    list_dos_tables();
}

namespace {

bool tables_pending() {
    return (!run_config.no_incompatible && sft_list_pending) ||
           ((snapshot.dos_major == 3 || snapshot.fcb_blocks > 1) && fcb_list_pending) || buffer_list_pending;
}

}  // namespace

void list_dos_tables_left() {
    if (!sel.sel_ram_details || !tables_pending()) return;
    // No block of the walks held them: they follow the walks, under a line
    // of their own, as DOS keeps them.
    emit_blank();
    out_line = "DOS TABLES (in no DOS system block)";
    emit_line();
    list_dos_tables();
}

void list_dos_tables() {
    if (!run_config.no_incompatible && sft_list_pending) {
        file_tables(snapshot.FilesStart, "system file table", "No. of file handles ", "System file table   ");
        sft_list_pending = false;
    }
    if ((snapshot.dos_major == 3 || snapshot.fcb_blocks > 1) && fcb_list_pending) {
        file_tables(snapshot.FilesStart2, "FCB table", "No. of FCBs         ", "System table FCBs   ");
        fcb_list_pending = false;
    }
    if (buffer_list_pending) {
        buffer_list_pending = false;
        list_disk_buffers();
        if (snapshot.dos_major == 3) list_directory_structure();
    }
}

namespace {

// The buffers a walk has found, by where they lie.
struct BufferWalk {
    BufferGroup low, high;
    uint16_t size;        // bytes of one buffer, header included
    uint16_t ems_chains;  // DOS 4 hash chains whose buffers are in EMS
    bool failed;          // an error line ended the walk
    uint32_t within_low, within_end;  // a range whose buffers are counted
    uint16_t within;
};

// Checks the buffer at b and counts it; false after the error line.
bool take_buffer(BufferWalk& w, FarPtr b) {
    TableFault fault = check_table(b, w.size, 1, 0, 1);
    if (fault == TABLE_SOUND && !chain_visit(chain_guard, linear(b))) fault = TABLE_LINKS_BACK;
    if (fault != TABLE_SOUND) {
        fault_line("disk buffer", b, fault);
        w.failed = true;
        return false;
    }
    uint32_t l = linear(b);
    if (l >= w.within_low && l < w.within_end) ++w.within;
    if (l >= linear(snapshot.first_mcb, 0) && l < 0xA0000u) note_buffer(w.low, b);
    if (l > 0x9FFFFu) note_buffer(w.high, b);
    return true;
}

// DOS 2 and 3: far links from the first buffer to the end mark, at most
// the count the chain had when it was counted.
void walk_linked_buffers(BufferWalk& w, FarPtr b, uint16_t count) {
    for (uint16_t i = 0; i < count && b.off != 0xFFFF; ++i) {
        if (!take_buffer(w, b)) return;
        b = peek_far(b.seg, b.off);
    }
}

// DOS 4 and later: a circle of buffers linked by offsets in one segment,
// walked from b until it comes back to b, at most count buffers. Each
// buffer's back link names the one before it, so a buffer is taken only
// when the one it leads to links back to it: a forward link alone leads
// into whatever memory follows (DOSBox keeps one made-up buffer head whose
// links are FFFFh).
void walk_buffer_circle(BufferWalk& w, FarPtr b, uint16_t count) {
    FarPtr first = b;
    for (uint16_t i = 0; i < count; ++i) {
        if (check_table(b, w.size, 1, 0, 1) == TABLE_SOUND) {
            uint16_t next = peek_word(b.seg, b.off);
            if (peek_word(b.seg, (uint16_t)(next + offsetof(DiskBufferDos4, previous))) != b.off) {
                fault_line("disk buffer", b, TABLE_NO_BACK_LINK);
                w.failed = true;
                return;
            }
        }
        if (!take_buffer(w, b)) return;
        b.off = peek_word(b.seg, b.off);
        if (b.off == first.off) return;
    }
}

// DOS 4.0x: the buffer record's array of hash-chain heads, each leading
// to a circle of its own. A chain in EMS lies in a page that is not mapped
// now: it is counted, not walked.
void walk_hash_chains(BufferWalk& w, FarPtr record, uint16_t count) {
    BufferInfoDos4 info;
    if (check_table(record, sizeof info, 1, 0, 1) != TABLE_SOUND) {
        fault_line("disk buffer record", record, TABLE_NO_MEMORY);
        w.failed = true;
        return;
    }
    peek_block(record.seg, record.off, &info, sizeof info);
    // No DOS has more hash chains than buffers.
    uint16_t most = count == 0 ? 1 : count;
    TableFault fault = check_table(info.hash_heads, 0, info.hash_count, sizeof(BufferHashHeadDos4), most);
    if (fault != TABLE_SOUND) {
        fault_line("disk buffer hash chains", info.hash_heads, fault);
        w.failed = true;
        return;
    }
    // The EMS mode by the record's form; with it off no chain is in EMS,
    // whatever page words the heads hold (MS-DOS 4.00 leaves 0000h there).
    uint8_t mode = info.flag;
    if (info.flag == BUFFER_RECORD_LONG)
        mode = peek_byte(record.seg, (uint16_t)(record.off + offsetof(BufferInfoDos4Long, ems_mode)));
    bool ems = mode != BUFFERS_NOT_IN_EMS;
    for (uint16_t i = 0; i < info.hash_count && !w.failed; ++i) {
        BufferHashHeadDos4 h;
        peek_block(info.hash_heads.seg, (uint16_t)(info.hash_heads.off + i * sizeof h), &h, sizeof h);
        if (ems && h.ems_page != BUFFER_NOT_IN_EMS) {
            ++w.ems_chains;
            continue;
        }
        walk_buffer_circle(w, h.lru_buffer, count);
    }
}

void walk_buffers(BufferWalk& w) {
    uint16_t dos = snapshot.dos_major;
    w.size = buffer_bytes();
    uint16_t count = disk_buffer_count();
    if (count == 0) count = 1;
    chain_reset(chain_guard);
    if (dos <= 3) {
        walk_linked_buffers(w, read_list_of_lists().buffers, count);
    } else if (dos == 4) {
        walk_hash_chains(w, read_list_of_lists().buffers, count);
    } else {
        walk_buffer_circle(w, peek_far(snapshot.buffer_info.seg, snapshot.buffer_info.off), count);
    }
}

}  // namespace

uint16_t buffers_within(uint16_t seg, uint16_t paras) {
    BufferWalk w = {{0, 0, {0, 0}}, {0, 0, {0, 0}}, 0, 0, false, 0, 0, 0};
    w.within_low = (uint32_t)seg * 16u;
    w.within_end = w.within_low + (uint32_t)paras * 16u;
    quiet_faults = true;
    walk_buffers(w);
    quiet_faults = false;
    return w.within;
}

void list_disk_buffers() {
    BufferWalk w = {{0, 0, {0, 0}}, {0, 0, {0, 0}}, 0, 0, false, 0, 0, 0};
    walk_buffers(w);
    buffer_group_lines(w.low, "Low  memory buffers ", w.size);
    buffer_group_lines(w.high, "High memory buffers ", w.size);
    if (w.ems_chains != 0) {
        indented("EMS  memory buffers in ");
        out_line += dec_text(w.ems_chains);
        out_line += w.ems_chains == 1 ? " hash chain" : " hash chains";
        emit_line();
    }
}

void list_directory_structure() {
    // The snapshot holds the pointer from the offset this version uses.
    FarPtr cds = snapshot.cds_array;
    uint8_t drives = read_list_of_lists().lastdrive;
    // One structure per drive letter: at most 26.
    TableFault fault = check_table(cds, 0, drives, CDS_SIZE_DOS3, 26);
    if (fault != TABLE_SOUND) {
        fault_line("directory structures", cds, fault);
        return;
    }
    out_line = spaces(15);
    out_line += "Directory structure ";
    out_line += hex_address(cds.seg, cds.off);
    out_line += size_text((uint16_t)(CDS_SIZE_DOS3 * drives));
    emit_line();
}
