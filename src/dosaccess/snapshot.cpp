// The snapshot of DOS's internal data, taken once at start, and the live
// reads that follow the same version-dependent layout of the list of lists.
#include "dosaccess/snapshot.h"
#include "dosaccess/layout/disk_buffer.h"
#include "dosaccess/layout/file_table.h"
#include "dosaccess/layout/list_of_lists.h"
#include "dosaccess/probes.h"
#include "dosaccess/services.h"
#include "dosaccess/table_chain.h"
#include "frame/program.h"
#include "frame/run_config.h"
#include "report/format.h"
#include "ui/console.h"

namespace {

// Which list of lists layout the running DOS uses. DOS 7 and 8 (accepted
// with /V) keep the layout of DOS 4 and later.
enum LolLayout : uint8_t { LOL_DOS2, LOL_DOS30, LOL_DOS31, LOL_DOS4 };

LolLayout lol_layout() {
    if (snapshot.dos_major <= 2) return LOL_DOS2;
    if (snapshot.dos_major == 3) return snapshot.dos_minor == 0 ? LOL_DOS30 : LOL_DOS31;
    return LOL_DOS4;
}

// The fields of the list of lists the program reads, wherever the running
// version keeps them. Fields a version does not have stay zero.
struct LolView {
    FarPtr first_dpb;
    FarPtr first_sft;
    FarPtr first_buffer;       // DOS 2/3: first buffer; DOS 4: buffer record; 5+: buffer information
    FarPtr cds;
    FarPtr fcb_table;
    uint16_t max_sector_bytes;
    uint8_t block_devices;
    uint16_t nul_offset;       // the NUL device header, from the start of the list
    uint16_t buffers;          // DOS 4+: the x of BUFFERS=x,y
};

LolView read_lol() {
    LolView v = {};
    FarPtr lol = snapshot.DosInfoTable;
    switch (lol_layout()) {
    case LOL_DOS2: {
        LolDos2 l;
        peek_block(lol.seg, lol.off, &l, sizeof l);
        v.first_dpb = l.first_dpb;
        v.first_sft = l.first_sft;
        v.first_buffer = l.first_buffer;
        v.max_sector_bytes = l.max_sector_bytes;
        v.block_devices = l.block_devices;
        v.nul_offset = offsetof(LolDos2, nul_device);
        break;
    }
    case LOL_DOS30: {
        LolDos30 l;
        peek_block(lol.seg, lol.off, &l, sizeof l);
        v.first_dpb = l.first_dpb;
        v.first_sft = l.first_sft;
        v.first_buffer = l.first_buffer;
        v.cds = l.cds;
        v.fcb_table = l.fcb_table;
        v.max_sector_bytes = l.max_sector_bytes;
        v.block_devices = l.block_devices;
        v.nul_offset = offsetof(LolDos30, nul_device);
        break;
    }
    case LOL_DOS31:
    case LOL_DOS4: {
        LolDos4 l;
        uint16_t size = lol_layout() == LOL_DOS4 ? sizeof(LolDos4) : sizeof(LolDos31);
        peek_block(lol.seg, lol.off, &l, size);
        v.first_dpb = l.common.first_dpb;
        v.first_sft = l.common.first_sft;
        v.first_buffer = l.common.first_buffer;
        v.cds = l.common.cds;
        v.fcb_table = l.common.fcb_table;
        v.max_sector_bytes = l.common.max_sector_bytes;
        v.block_devices = l.common.block_devices;
        v.nul_offset = offsetof(LolDos31, nul_device);
        if (lol_layout() == LOL_DOS4) v.buffers = l.buffers;
        break;
    }
    }
    return v;
}

struct TableWalk {
    uint16_t entries;
    uint16_t blocks;
};

// Sums the entry counts of the file table blocks from start on, to the
// block whose link offset is FFFFh. A start offset of FFFFh is no block;
// the sum ends before the first block that fails the table checks.
TableWalk walk_tables(FarPtr start) {
    TableWalk w = {0, 0};
    FarPtr block = start;
    chain_reset(chain_guard);
    uint16_t entry = sft_entry_size(snapshot.dos_major);
    while (block.off != 0xFFFF && chain_visit(chain_guard, linear(block))) {
        FileTableHeader h;
        peek_block(block.seg, block.off, &h, sizeof h);
        if (check_file_table(block, h.count, entry) != TABLE_SOUND) break;
        w.entries = (uint16_t)(w.entries + h.count);
        ++w.blocks;
        block = h.next;
    }
    return w;
}

Text8 read_rom_date() {
    Text8 date;
    for (uint16_t off = 0xFFF5; off <= 0xFFFC; ++off) {
        uint8_t c = peek_byte(0xF000, off);
        if (c >= 0x20 && c <= 0x7A) date.append((char)c);
    }
    return date;
}

// QEMM answers its installation check on one multiplex number from D2h up
// to FFh, or from C0h to D1h; its entry point then names the first upper
// memory block.
void check_qemm() {
    snapshot.QEMMInstalled = false;
    if (snapshot.MachineId != AT_CLASS) return;
    snapshot.qemm_mux_id = 0;
    Registers r = {};
    uint8_t m = 0xD2;
    do {
        r.ax = make_word(m, 0x01);
        r.bx = 0x5145;
        r.cx = 0x4D4D;
        r.dx = 0x3432;
        call_interrupt(0x2F, r);
        if (r.bx == 0x4F4B) {
            snapshot.QEMMInstalled = true;
            snapshot.qemm_mux_id = m;
            snapshot.qemm_first_umb = 0;
            FarPtr entry = far_ptr(r.es, r.di);
            set_hi(r.ax, 0x12);
            call_far_entry(r, entry);
            if (!carry(r) && r.bx != 0) snapshot.qemm_first_umb = r.bx;
            return;
        }
        m = m == 0xFF ? 0xC0 : (uint8_t)(m + 1);
    } while (m != 0xD2);
}

// The largest block DOS can still give, in bytes.
uint32_t free_heap_bytes() {
    Registers r = {};
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    call_interrupt(0x21, r);
    return (uint32_t)r.bx * 16u;
}

// The step rows of the "READING ROM-DOS DATA" screen.
void label(uint8_t row, const char* text) {
    goto_xy(1, row);
    write_text(text);
    goto_xy(30, row);
    text_colour(WHITE);
    write_text("not ok");
    text_colour(LIGHT_GREY);
}

void ok(uint8_t row) {
    goto_xy(30, row);
    clear_eol();
    text_colour(LIGHT_RED);
    write_text("ok");
    text_colour(LIGHT_GREY);
}

void truth(uint8_t row, bool value) {
    goto_xy(30, row);
    clear_eol();
    write_text(value ? "TRUE" : "FALSE");
}

// Waits until a key is there, leaving it in the buffer. Redirected input
// that has run out can never bring one.
void wait_key_waiting() {
    while (!key_waiting())
        if (keys_redirected()) end_of_input();
}

template <uint16_t N>
void debug_line(const char* caption, const Text<N>& value) {
    write_text(caption);
    write_text(value);
    new_line();
}

}  // namespace

Text35 machine_text(uint8_t id) {
    switch (id) {
    case 0xFF: return "PC";
    case 0xFE:
    case 0xFB: return "PC-XT";
    case 0xFD: return "PCjr";
    case 0xFC: return "PC-AT";
    case 0xFA: return "PS/2 Model 30";
    case 0xF9: return "Convertible PC";
    case 0xF8: return "PS/2 Model 80";
    case 0x9A: return "Compaq, XT or Plus";
    case 0x30: return "Sperry PC";
    case 0x2D: return "Compaq, PC or Deskpro";
    default: break;
    }
    Text35 t = "<unknown , MachineId=";
    t += dec_text(id);
    t += ">";
    return t;
}

void take_snapshot() {
    bool debug = run_config.debug_mode;
    if (debug) {
        window(1, 1, 80, 25);
        text_background(BLACK);
        text_colour(YELLOW);
        clear_screen();
        goto_xy(1, 3);
        write_line("READING ROM-DOS DATA");
        text_colour(LIGHT_GREY);
        label(5, "DosInfoTable");
    }
    snapshot.DosInfoTable = get_list_of_lists();
    if (debug) {
        ok(5);
        label(6, "WindowsInstalled");
        truth(6, windows_running());
        label(7, "First MCB");
    }
    FarPtr lol = snapshot.DosInfoTable;
    snapshot.first_mcb = peek_word(lol.seg, (uint16_t)(lol.off - 2));
    if (debug) {
        ok(7);
        label(8, "FilesStart (SFT)");
    }
    LolView v = read_lol();
    FileTableHeader first;
    peek_block(v.first_sft.seg, v.first_sft.off, &first, sizeof first);
    snapshot.FilesStart = first.next;
    snapshot.file_handles = walk_tables(snapshot.FilesStart).entries;
    if (debug) {
        ok(8);
        label(9, "FilesStart2 (FCB)");
    }
    if (snapshot.dos_major > 2) {
        snapshot.FilesStart2 = v.fcb_table;
        TableWalk fcbs = walk_tables(snapshot.FilesStart2);
        snapshot.fcb_count = fcbs.entries;
        snapshot.fcb_blocks = fcbs.blocks;
    }
    if (debug) {
        ok(9);
        label(10, "RomDate");
    }
    snapshot.RomDate = read_rom_date();
    if (debug) {
        ok(10);
        label(11, "MachineId");
    }
    snapshot.MachineId = peek_byte(0xF000, 0xFFFE);
    snapshot.machine_name = machine_text(snapshot.MachineId);
    if (debug) {
        ok(11);
        label(12, "Current PSP");
    }
    snapshot.current_psp = get_current_psp();
    if (debug) {
        ok(12);
        label(13, "GetNulDevice");
    }
    snapshot.nul_device = far_ptr(lol.seg, (uint16_t)(lol.off + v.nul_offset));
    if (debug) {
        ok(13);
        label(14, "GetMaxBlockSize");
    }
    snapshot.max_block_size = v.max_sector_bytes;
    if (debug) {
        ok(14);
        label(15, "GetDriveFirst");
    }
    snapshot.drive_first = v.first_dpb;
    if (debug) {
        ok(15);
        label(16, "QEMMInstalled");
    }
    check_qemm();
    if (debug) {
        truth(16, snapshot.QEMMInstalled);
        new_line();
        new_line();
        write_text("Free heap memory left ");
        write_number(free_heap_bytes());
        write_text(" bytes");
        new_line();
    }
    if (snapshot.dos_major > 2) snapshot.cds_array = v.cds;
    if (snapshot.dos_major > 4) snapshot.buffer_info = v.first_buffer;
    if (debug) {
        new_line();
        write_line("Press any key");
        wait_key_waiting();
    }
}

void show_dos_version() {
    if (!run_config.debug_mode) return;
    text_colour(YELLOW);
    goto_xy(1, 3);
    Text<12> version = dec_text(snapshot.dos_major);
    version += ".";
    version += dec_text(snapshot.dos_minor);
    debug_line("Dos version = ", version);
    debug_line("pc type     = ", snapshot.machine_name);
    debug_line("1:st mcb    = ", hex_word(snapshot.first_mcb));
    debug_line("Dos infotab = ", hex_address(snapshot.DosInfoTable.seg, snapshot.DosInfoTable.off));
    debug_line("1:st driver = ", hex_address(snapshot.nul_device.seg, snapshot.nul_device.off));
    debug_line("drive table = ", hex_address(snapshot.drive_first.seg, snapshot.drive_first.off));
    debug_line("max blksize = ", dec_text(snapshot.max_block_size));
    debug_line("current PSP = ", hex_word(snapshot.current_psp));
    debug_line("SFT handle  = ", hex_address(snapshot.FilesStart.seg, snapshot.FilesStart.off));
    debug_line("no handles  = ", dec_text(snapshot.file_handles));
    if (snapshot.dos_major > 2) {
        debug_line("SFT fcb     = ", hex_address(snapshot.FilesStart2.seg, snapshot.FilesStart2.off));
        debug_line("no fcbs     = ", dec_text(snapshot.fcb_count));
    }
    debug_line("no buffers  = ", dec_text(disk_buffer_count()));
    text_colour(LIGHT_GREY);
}

uint8_t block_device_count() { return read_lol().block_devices; }

uint16_t disk_buffer_count() {
    LolView v = read_lol();
    if (snapshot.dos_major >= 4) return v.buffers;
    // DOS 2 and 3 link their buffers one to the next.
    uint16_t count = 0;
    FarPtr buffer = v.first_buffer;
    chain_reset(chain_guard);
    while (buffer.off != 0xFFFF && chain_visit(chain_guard, linear(buffer))) {
        ++count;
        DiskBufferDos3 b;
        peek_block(buffer.seg, buffer.off, &b, sizeof b);
        buffer = b.next;
    }
    return count;
}

bool secondary_cache_present() {
    if (snapshot.dos_major < 5) return false;
    BufferInfoDos5 info;
    peek_block(snapshot.buffer_info.seg, snapshot.buffer_info.off, &info, sizeof info);
    return info.lookahead_count != 0;
}
