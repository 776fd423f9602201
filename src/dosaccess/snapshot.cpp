// The snapshot of DOS's internal data, taken once at start, and the live
// reads that follow it (the list of lists through its one reader).
#include "dosaccess/snapshot.h"
#include "dosaccess/layout/disk_buffer.h"
#include "dosaccess/layout/file_table.h"
#include "dosaccess/list_of_lists.h"
#include "dosaccess/services.h"
#include "dosaccess/table_chain.h"

DosSnapshot snapshot;

namespace {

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

}  // namespace

bool in_file_tables(FarPtr table) {
    FarPtr block = snapshot.FilesStart;
    chain_reset(chain_guard);
    uint16_t entry = sft_entry_size(snapshot.dos_major);
    while (block.off != 0xFFFF && chain_visit(chain_guard, linear(block))) {
        if (block.seg == table.seg && block.off == table.off) return true;
        FileTableHeader h;
        peek_block(block.seg, block.off, &h, sizeof h);
        if (check_file_table(block, h.count, entry) != TABLE_SOUND) return false;
        block = h.next;
    }
    return false;
}

namespace {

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
    uint8_t m = 0xD2;
    do {
        Registers r = multiplex_call(make_word(m, 0x01), 0x5145, 0x4D4D, 0x3432);
        if (r.bx == 0x4F4B) {
            snapshot.QEMMInstalled = true;
            snapshot.qemm_mux_id = m;
            snapshot.qemm_first_umb = qemm_first_umb(far_ptr(r.es, r.di), r);
            return;
        }
        m = m == 0xFF ? 0xC0 : (uint8_t)(m + 1);
    } while (m != 0xD2);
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
    // The id in decimal, without leading zeros.
    if (id >= 100) t += (char)('0' + id / 100);
    if (id >= 10) t += (char)('0' + id / 10 % 10);
    t += (char)('0' + id % 10);
    t += ">";
    return t;
}

void take_snapshot_step(SnapshotStep step) {
    switch (step) {
    case STEP_LIST_OF_LISTS: snapshot.DosInfoTable = get_list_of_lists(); break;
    case STEP_FIRST_MCB: snapshot.first_mcb = first_mcb_of(snapshot.DosInfoTable); break;
    case STEP_FILES:
        // The chain starts at the table the list of lists points to: DOS's
        // own first table, which holds AUX, CON, PRN and the first files a
        // program opens, is as much a part of FILES= as the ones it links to.
        snapshot.FilesStart = read_list_of_lists().first_sft;
        snapshot.file_handles = walk_tables(snapshot.FilesStart).entries;
        break;
    case STEP_FCBS:
        if (snapshot.dos_major > 2) {
            snapshot.FilesStart2 = read_list_of_lists().fcb_table;
            TableWalk fcbs = walk_tables(snapshot.FilesStart2);
            snapshot.fcb_count = fcbs.entries;
            snapshot.fcb_blocks = fcbs.blocks;
        }
        break;
    case STEP_ROM_DATE: snapshot.RomDate = read_rom_date(); break;
    case STEP_MACHINE_ID:
        snapshot.MachineId = peek_byte(0xF000, 0xFFFE);
        snapshot.machine_name = machine_text(snapshot.MachineId);
        break;
    case STEP_CURRENT_PSP: snapshot.current_psp = get_current_psp(); break;
    case STEP_NUL_DEVICE: {
        FarPtr lol = snapshot.DosInfoTable;
        snapshot.nul_device = far_ptr(lol.seg, (uint16_t)(lol.off + read_list_of_lists().nul_offset));
        break;
    }
    case STEP_MAX_BLOCK_SIZE: snapshot.max_block_size = read_list_of_lists().max_sector_bytes; break;
    case STEP_DRIVE_FIRST: snapshot.drive_first = read_list_of_lists().first_dpb; break;
    case STEP_QEMM: check_qemm(); break;
    case STEP_TABLES: {
        LolView v = read_list_of_lists();
        if (snapshot.dos_major > 2) snapshot.cds_array = v.cds;
        if (snapshot.dos_major > 4) snapshot.buffer_info = v.buffers;
        break;
    }
    case SNAPSHOT_STEPS: break;
    }
}

void take_snapshot() {
    for (uint8_t s = 0; s < SNAPSHOT_STEPS; ++s) take_snapshot_step((SnapshotStep)s);
}

uint16_t disk_buffer_count() {
    LolView v = read_list_of_lists();
    if (snapshot.dos_major >= 4) return v.buffers_x;
    // DOS 2 and 3 link their buffers one to the next.
    uint16_t count = 0;
    FarPtr buffer = v.buffers;
    chain_reset(chain_guard);
    while (buffer.off != 0xFFFF && chain_visit(chain_guard, linear(buffer))) {
        ++count;
        DiskBufferDos3 b;
        peek_block(buffer.seg, buffer.off, &b, sizeof b);
        buffer = b.next;
    }
    return count;
}

