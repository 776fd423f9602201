// The capture's part after its pass (after_pass.h).
#include "frame/capture/after_pass/after_pass.h"
#include "base/run_config.h"
#include "dosaccess/dos_file.h"
#include "dosaccess/machine/recorder/snapshot_out.h"
#include "dosaccess/machine/recording.h"
#include "dosaccess/probes.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "plan/plan.h"
#include "ui/viewer_state.h"
#include "viewer/block_move.h"

namespace {

uint16_t out_buffer;

// Memory the pass does not read goes into the file as runs of 256-byte
// pages: pages one after another become one data chunk of at most 8 KB, and
// pages of one byte value one fill chunk. A run lies in one space: extended
// memory (XMEM, XFIL) or one EMS logical page (EMSB, EMSF: its handle and
// page before the offset).
struct RunSpace {
    bool ems;
    uint16_t handle, page;
};

struct PageRun {
    uint32_t start;
    uint32_t bytes;
    bool fill;
    uint8_t value;
};

void flush_run(const RunSpace& space, PageRun& run) {
    if (run.bytes == 0) return;
    if (space.ems) {
        // handle, page, offset, then the count and the value of a fill
        uint16_t head[5] = {space.handle, space.page, (uint16_t)run.start, (uint16_t)run.bytes, run.value};
        if (run.fill) snapshot_chunk(CHUNK_EMS_FILL, head, 9, 0, 0, 0);
        else snapshot_chunk(CHUNK_EMS_BYTES, head, 6, out_buffer, 0, (uint16_t)run.bytes);
    } else {
        // the address, then the count and the value of a fill
        uint32_t head[3] = {run.start, run.bytes, run.value};
        if (run.fill) snapshot_chunk(CHUNK_EXTENDED_FILL, head, 9, 0, 0, 0);
        else snapshot_chunk(CHUNK_EXTENDED, head, 4, out_buffer, 0, (uint16_t)run.bytes);
    }
    run.bytes = 0;
}

bool uniform(const uint8_t* p, uint16_t n) {
    for (uint16_t i = 1; i < n; ++i)
        if (p[i] != p[0]) return false;
    return true;
}

// The page of n bytes at `at` joins the run or starts the next one.
void add_page(const RunSpace& space, PageRun& run, uint32_t at, const uint8_t* page, uint16_t n) {
    bool fill = uniform(page, n);
    bool joins = run.bytes != 0 && run.start + run.bytes == at && run.fill == fill &&
                 (fill ? run.value == page[0] : run.bytes + n <= CAPTURE_BUFFER_BYTES);
    if (!joins) {
        flush_run(space, run);
        run.start = at;
        run.fill = fill;
        run.value = page[0];
    }
    if (!fill) poke_block(out_buffer, (uint16_t)run.bytes, page, n);
    run.bytes += n;
}

// Extended memory from 1 MB on, up to the limit, through the block move.
void write_extended(SnapshotInfo& info) {
    const RunSpace space = {false, 0, 0};
    uint32_t kb = info.extended_kb < run_config.snapshot_extended_kb ? info.extended_kb
                                                                         : run_config.snapshot_extended_kb;
    info.extended_kb_kept = 0;
    if (kb == 0 || !move_buffer_take()) return;
    PageRun run = {0, 0, false, 0};
    uint8_t page[RECORD_PAGE_BYTES];
    for (uint32_t at = 0x100000; at < 0x100000 + kb * 1024; at += MOVE_BYTES) {
        if (block_move(at) != 0) break;
        for (uint16_t i = 0; i < MOVE_BYTES; i = (uint16_t)(i + sizeof page)) {
            move_buffer_read(i, page, sizeof page);
            add_page(space, run, at + i, page, sizeof page);
        }
        info.extended_kb_kept = (uint16_t)(info.extended_kb_kept + MOVE_BYTES / 1024);
    }
    flush_run(space, run);
    move_buffer_release();
}

// Up to the limit of EMS pages, handle by handle: each page mapped into
// physical page 0 over the handle's saved map, copied, and the map restored.
void write_ems(SnapshotInfo& info) {
    info.ems_pages_kept = 0;
    if (!expanded_memory_offered()) return;
    uint16_t frame = ems_page_frame();
    uint16_t handles = ems_handle_count();
    uint8_t piece[RECORD_PAGE_BYTES];
    for (uint16_t h = 0; h < handles && h < 256; ++h) {
        uint16_t pages = ems_handle_pages(h);
        if (pages == 0 || info.ems_pages_kept >= run_config.snapshot_ems_pages) continue;
        if (!ems_save_map(h)) continue;
        for (uint16_t p = 0; p < pages && info.ems_pages_kept < run_config.snapshot_ems_pages; ++p) {
            if (!ems_map_page0(h, p)) break;
            const RunSpace space = {true, h, p};
            PageRun run = {0, 0, false, 0};
            for (uint16_t i = 0; i < EMS_PAGE_BYTES; i = (uint16_t)(i + sizeof piece)) {
                peek_block(frame, i, piece, sizeof piece);
                add_page(space, run, i, piece, sizeof piece);
            }
            flush_run(space, run);
            ++info.ems_pages_kept;
            info.flags |= SNAPSHOT_EMS_FRAME_READ;
        }
        ems_restore_map(h);
    }
}

// The files the upper memory plan reads, so that a plan can be made from
// the snapshot: all of a start-up file, the first bytes (an EXE header)
// and the size of a program's or driver's file, each a FILE chunk. The
// plan reads them once more after everything else is written (nothing is
// recorded then, and the memory the pages and EMS pages were read from was
// as the pass left it); each file it opens is read again through the
// buffer and written at once.
const uint16_t PLAN_FILE_WHOLE_BYTES = 8192;       // the plan edits no longer start-up file
const uint16_t PLAN_FILE_HEAD_BYTES = 32;          // an EXE header

void write_plan_file(const char* path, uint16_t n, bool whole) {
    uint8_t prefix[5 + 64];
    if (n > 64) return;
    for (uint16_t k = 0; k < n; ++k) prefix[5 + k] = (uint8_t)path[k];
    uint16_t handle;
    if (!file_open_read(path, n, handle)) return;
    uint16_t limit = whole ? PLAN_FILE_WHOLE_BYTES : PLAN_FILE_HEAD_BYTES;
    uint16_t kept = 0;
    uint8_t piece[128];
    while (kept < limit) {
        uint16_t left = (uint16_t)(limit - kept);
        uint16_t want = left < (uint16_t)sizeof piece ? left : (uint16_t)sizeof piece;
        uint16_t got = file_read(handle, piece, want);
        if (got == 0) break;
        poke_block(out_buffer, kept, piece, got);
        kept = (uint16_t)(kept + got);
    }
    Registers r = interrupt_call(0x21, 0x4202, handle, 0, 0);
    file_close(handle);
    uint32_t size = carry(r) ? kept : ((uint32_t)r.dx << 16) | r.ax;
    if (size < kept) size = kept;
    for (int k = 0; k < 4; ++k) prefix[k] = (uint8_t)(size >> (8 * k));
    prefix[4] = (uint8_t)n;
    snapshot_chunk(CHUNK_FILE, prefix, (uint16_t)(5 + n), out_buffer, 0, kept);
}

}  // namespace

void write_unread_memory(SnapshotInfo& info, uint16_t buffer_seg) {
    out_buffer = buffer_seg;
    write_ems(info);
    write_extended(info);
}

void write_plan_files(uint16_t buffer_seg) {
    out_buffer = buffer_seg;
    if (hold_code(CODE_PLAN) != CODE_READY) return;
    plan_file_read = write_plan_file;
    plan_read_files();
    plan_file_read = nullptr;
    release_code(CODE_PLAN);
}

void fill_info(SnapshotInfo& i) {
    i = {};
    i.dos_major = (uint8_t)snapshot.dos_major;
    i.dos_minor = (uint8_t)snapshot.dos_minor;
    i.adapter = display_adapter();
    i.video_mode = video_mode();
    i.screen_rows = display_rows();
    i.current_psp = snapshot.current_psp;
    Date d = today();
    TimeOfDay t = time_of_day();
    i.year = d.year;
    i.month = d.month;
    i.day = d.day;
    i.hour = t.hour;
    i.minute = t.minute;
    i.second = t.second;
    i.hundredths = t.hundredths;
    i.extended_kb = snapshot.MachineId == AT_CLASS ? cmos_extended_kb() : 0;
    const char producer[] = "QUARN";
    for (uint16_t k = 0; k < sizeof producer; ++k) i.producer[k] = producer[k];
}
