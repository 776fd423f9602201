#include "viewer/file_table_viewer.h"
#include <stddef.h>
#include "dosaccess/layout/file_table.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "dosaccess/table_chain.h"
#include "report/table_fault.h"
#include "base/run_config.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "console/console.h"
#include "ui/pager.h"

namespace {

// What one row shows of an entry.
struct EntryView {
    uint16_t open_count;
    char name[11];
    uint16_t owner_psp;
};

const uint16_t ROWS_PER_SCREEN = 15;

bool hint_pending;   // the RAM details hint is still to be given in this table
bool left;           // Esc at a page break: the viewer is left at once

// The report lines naming each PSP ("PSP  xxxx" anywhere in the line, the
// first line that names it), gathered once when the viewer opens instead of
// a scan of the whole report for every entry listed. 40 programs are more
// than a PC of these days runs; the owner of a PSP past them is found by
// the scan, with the same answer.
struct OwnerLine {
    uint16_t psp;
    int16_t line;
};
const uint16_t MAX_OWNER_LINES = 40;
OwnerLine owner_lines[MAX_OWNER_LINES];
uint16_t owner_line_count;

int16_t hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return (int16_t)(c - '0');
    if (c >= 'A' && c <= 'F') return (int16_t)(c - 'A' + 10);
    return -1;
}

int16_t owner_line_of(uint16_t psp) {
    for (uint16_t i = 0; i < owner_line_count; ++i)
        if (owner_lines[i].psp == psp) return owner_lines[i].line;
    return 0;
}

// More PSPs than the table holds (a report of hundreds of programs): the
// ones left out are looked up in the report itself.
bool owner_lines_full;

int16_t scan_for_owner_line(uint16_t psp) {
    Text<9> key = "PSP  ";
    key += hex_word(psp);
    char key_text[10];
    for (uint16_t i = 0; i < key.length(); ++i) key_text[i] = key.ch[i];
    key_text[key.length()] = 0;
    for (int16_t i = 1; i <= report_lines; ++i)
        if (read_slot(i).contains(key_text)) return i;
    return 0;
}

void note_owner_line(uint16_t psp, int16_t line) {
    if (owner_line_of(psp) != 0) return;
    if (owner_line_count >= MAX_OWNER_LINES) {
        owner_lines_full = true;
        return;
    }
    owner_lines[owner_line_count].psp = psp;
    owner_lines[owner_line_count].line = line;
    owner_line_count = (uint16_t)(owner_line_count + 1);
}

void gather_owner_lines() {
    owner_line_count = 0;
    owner_lines_full = false;
    for (int16_t i = 1; i <= report_lines; ++i) {
        Text79 line = read_slot(i);
        for (uint16_t p = 0; p + 9 <= line.length(); ++p) {
            if (line.ch[p] != 'P' || line.ch[p + 1] != 'S' || line.ch[p + 2] != 'P' ||
                line.ch[p + 3] != ' ' || line.ch[p + 4] != ' ')
                continue;
            uint16_t psp = 0;
            bool hex = true;
            for (uint16_t d = 0; d < 4 && hex; ++d) {
                int16_t v = hex_digit_value(line.ch[p + 5 + d]);
                hex = v >= 0;
                psp = (uint16_t)(psp * 16 + (v >= 0 ? v : 0));
            }
            if (hex) note_owner_line(psp, i);
        }
    }
}

uint16_t entry_size() { return sft_entry_size(snapshot.dos_major); }

template <typename Entry>
EntryView view_of(uint16_t seg, uint16_t off) {
    Entry e;
    peek_block(seg, off, &e, sizeof e);
    EntryView v;
    v.open_count = e.head.open_count;
    for (int i = 0; i < 11; ++i) v.name[i] = e.named.name[i];
    v.owner_psp = e.named.owner_psp;
    return v;
}

EntryView read_entry(uint16_t seg, uint16_t off) {
    if (snapshot.dos_major < 3) {
        // DOS 2 keeps the open count in one byte and no owner.
        SftEntryDos2 e;
        peek_block(seg, off, &e, sizeof e);
        EntryView v;
        v.open_count = e.open_count;
        for (int i = 0; i < 11; ++i) v.name[i] = e.name[i];
        v.owner_psp = 0;
        return v;
    }
    if (snapshot.dos_major == 3) return view_of<SftEntryDos3>(seg, off);
    return view_of<SftEntryDos4>(seg, off);
}

struct TableCounts {
    uint16_t total;    // entries of all blocks
    uint16_t in_use;   // entries with a non-zero open count
    uint16_t rows;     // entry rows on the current screen
    bool listed;       // an entry was shown
};

void list_entry(uint16_t kind, const EntryView& e, TableCounts& c) {
    c.rows = (uint16_t)(c.rows + 1);
    if (c.rows > ROWS_PER_SCREEN) {
        c.rows = 1;
        left = press_any_key((uint8_t)geometry.status_row);
        if (left) return;
        file_table_header(kind);
    }
    c.listed = true;
    Text<40> owner;
    // PSP 0 is no program: the "PSP  0000" lines of the report are the
    // blocks not allocated, no owner of a file. (DOS 2 keeps no owner at
    // all: its open files stay "Not found".)
    bool has_owner = e.owner_psp != 0 || snapshot.dos_major < 3;
    if (snapshot.dos_major >= 3 && has_owner) owner = find_owner_name(e.owner_psp, e.open_count);
    // A PSP below the first MCB is the kernel's own (FreeDOS opens AUX, CON
    // and PRN for the one it keeps at 0060h): no block of the report names it.
    if (owner.empty() && has_owner && sel.sel_ram_details && e.open_count != 0)
        owner = snapshot.dos_major >= 3 && e.owner_psp < snapshot.first_mcb ? "DOS" : "Not found";
    Text79 row = "  ";
    row += hex_word(e.open_count);
    row += "   ";
    row.append(e.name, 8);
    row += ".";
    row.append(e.name + 8, 3);
    row += "  ";
    row += hex_word(e.owner_psp);
    row += "  ";
    row += e.open_count != 0 ? "in use    " : "not in use";
    row += "  ";
    row += owner;
    write_text(row);
    new_line();
}

// Offsets wrap inside the block's segment, as DOS's own do.
EntryView block_entry(uint16_t seg, uint16_t off, uint16_t i) {
    return read_entry(seg, (uint16_t)(off + sizeof(FileTableHeader) + i * entry_size()));
}

// Entries never used (no open count, no name) are skipped; any other holds
// the name of a file or device that DOS wrote there.
bool listed(const EntryView& e) { return e.open_count != 0 || e.name[0] != 0; }

// Every entry the block would list holds a name: memory that only claims
// to be a table (DOSBox's FCB table claims 100 entries in a block of 64
// bytes) shows none of its made-up entries.
bool entries_sound(uint16_t seg, uint16_t off, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        EntryView e = block_entry(seg, off, i);
        if (listed(e) && !fcb_form_name(e.name)) return false;
    }
    return true;
}

void list_block(uint16_t kind, uint16_t seg, uint16_t off, uint16_t count, TableCounts& c) {
    for (uint16_t i = 0; i < count && !left; ++i) {
        EntryView e = block_entry(seg, off, i);
        if (e.open_count != 0) c.in_use = (uint16_t)(c.in_use + 1);
        if (!listed(e)) continue;
        list_entry(kind, e, c);
    }
}

}  // namespace

void file_table_header(uint16_t kind) {
    text_background(LIGHT_GREY);
    text_colour(RED);
    clear_eol();
    write_text(" ORVANTIS - ");
    write_text(kind == FILE_TABLE_SFT ? "SYSTEM FILE TABLE (SFT)" : "FILE CONTROL BLOCK TABLE (FCB)");
    new_line();
    text_background(BLACK);
    text_colour(YELLOW);
    new_line();
    write_line("OPENCNT  FILENAME      PSP   STATUS      OWNER");
    write_line("-------  ------------  ----  ----------  --------------------------");
    text_colour(LIGHT_GREY);
}

Text<40> find_owner_name(uint16_t owner_psp, uint16_t open_count) {
    Text<40> owner;
    if (!sel.sel_ram_details) {
        if (hint_pending && snapshot.dos_major >= 3) owner = "Select option -RAM Details-";
        hint_pending = false;
        return owner;
    }
    int16_t i = owner_line_of(owner_psp);
    if (i == 0 && owner_lines_full) i = scan_for_owner_line(owner_psp);
    if (i != 0) {
        Text79 line = read_slot(i);
        // The owner line of the RAM details: "PSP  xxxx = name ...", the
        // name from position 13; its first word names the program.
        Text79 name = line.range1(13, 48);
        for (uint16_t p = 1; p <= name.length(); ++p) {
            if (name.at1(p) == ' ') {
                name.truncate((uint16_t)(p - 1));
                break;
            }
        }
        owner = name;
        if (open_count == 0) owner += " ?";
        return owner;
    }
    return owner;
}

void show_file_table(uint16_t kind, uint16_t seg, uint16_t off) {
    left = false;
    gather_owner_lines();
    file_table_header(kind);
    hint_pending = true;
    TableCounts c = {0, 0, 0, false};
    // A table pointer whose offset is FFFFh is the end mark itself: there
    // is no block to list (FILES= no larger than DOS's own first block);
    // 0000:0000 says there is no table (FreeDOS keeps no FCB table). Every
    // block passes the checks of a table chain first; the first that fails
    // ends the listing with a line that names it.
    ChainGuard& guard = chain_guard;
    chain_reset(guard);
    const char* what = kind == FILE_TABLE_SFT ? "system file table" : "FCB table";
    if (off != 0xFFFF && !is_null(far_ptr(seg, off))) {
        while (!left) {
            FileTableHeader h;
            peek_block(seg, off, &h, sizeof h);
            TableFault fault = chain_visit(guard, linear(seg, off)) ? check_file_table(far_ptr(seg, off), h.count, entry_size())
                                                                    : TABLE_LINKS_BACK;
            if (fault == TABLE_SOUND && !entries_sound(seg, off, h.count)) fault = TABLE_BAD_ENTRY;
            if (fault != TABLE_SOUND) {
                text_colour(LIGHT_RED);
                Text79 line = "Error = ";
                line += table_fault_text(what, far_ptr(seg, off), fault);
                write_text(line);
                new_line();
                text_colour(LIGHT_GREY);
                break;
            }
            c.total = (uint16_t)(c.total + h.count);
            list_block(kind, seg, off, h.count, c);
            if (h.next.off == 0xFFFF) break;
            seg = h.next.seg;
            off = h.next.off;
        }
    }
    if (left) return;
    if (!c.listed) write_line("No entries in use");
    new_line();
    write_text("Total number of entries : ");
    write_number(c.total);
    new_line();
    write_text("Entries in use          : ");
    write_number(c.in_use);
    new_line();
    left = press_any_key((uint8_t)geometry.status_row);
}

void show_file_tables() {
    if (!run_config.no_incompatible)
        show_file_table(FILE_TABLE_SFT, snapshot.FilesStart.seg, snapshot.FilesStart.off);
    if (snapshot.dos_major >= 3 && !share_installed() && !left)
        show_file_table(FILE_TABLE_FCB, snapshot.FilesStart2.seg, snapshot.FilesStart2.off);
}
