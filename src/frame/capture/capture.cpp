// The capture: a pass over everything the program reads to build its
// sections and viewers, with the machine recording (recording.h), then the
// snapshot file from what was recorded. The pass draws into a quiet console
// and changes nothing in the machine: Ctrl-Break checking stays as it is,
// and EMS pages are mapped only over a saved map that is restored.
#include "frame/capture/capture.h"
#include "dosaccess/dos_file.h"
#include "dosaccess/environment.h"
#include "dosaccess/layout/mcb.h"
#include "dosaccess/layout/psp.h"
#include "dosaccess/machine/recording.h"
#include "dosaccess/machine/snapshot_format.h"
#include "dosaccess/probes.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "frame/capture/capture_file.h"
#include "plan/plan.h"
#include "frame/program.h"
#include "frame/report_cycle.h"
#include "base/run_config.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "ui/code_hold.h"
#include "console/console.h"
#include "ui/pager.h"
#include "devices/driver_state.h"
#include "viewer/block_move.h"
#include "ui/viewer_state.h"

namespace {

const uint16_t BUFFER_PARAS = 0x400;        // 16 KB: the data of one chunk
const uint16_t BUFFER_BYTES = 0x4000;
// The most one page of the conventional dump shows: 48 rows of 64
// characters (50-row screen, characters only).
const uint16_t VIEWER_PAGE_BYTES = 3072;

struct Capture {
    uint16_t recorder_seg;
    uint16_t buffer_seg;
    uint16_t store_seg;         // the pages as the pass first read them, 0: none
    uint16_t store_paras;
    uint16_t picture_seg;       // the blocks at one moment: OwnBlock records
    uint16_t picture_count;
    Text<12> file_name;
    SnapshotInfo info;
    bool sections_held, viewers_held;   // the code groups the pass runs
};

Capture cap;

// The picture of the program's blocks and the free ones at one moment, in
// a block of its own (one of the capture's); blocks past the most are
// left out of it.
const uint16_t PICTURE_MOST = 32;
const uint16_t PICTURE_PARAS = (PICTURE_MOST * sizeof(OwnBlock) + 15) / 16;
// A chain longer than this is not followed further (a damaged one loops).
const uint16_t CHAIN_STEPS_MAX = 4096;

OwnBlock picture_entry(uint16_t k) {
    OwnBlock b;
    peek_block(cap.picture_seg, (uint16_t)(k * sizeof b), &b, sizeof b);
    return b;
}

// The conventional chain from the first MCB: every block the program owns
// and every free one, its MCB as it is now. Taken once every block of the
// capture is held and before the pass is recorded, so that the snapshot's
// picture of the program's memory is one moment's (the pass takes blocks
// of its own out of the free ones and gives them back), and records which
// blocks are the capture's.
void take_own_picture() {
    cap.picture_count = 0;
    const uint16_t psp = snapshot.current_psp;
    const uint16_t env = peek_word(psp, offsetof(PspHeader, environment_segment));
    uint16_t mcb = snapshot.first_mcb;
    for (uint16_t step = 0; step < CHAIN_STEPS_MAX && cap.picture_count < PICTURE_MOST; ++step) {
        OwnBlock b;
        peek_block(mcb, 0, b.header, sizeof b.header);
        McbHeader h;
        peek_block(mcb, 0, &h, sizeof h);
        if (!is_mcb_signature(h.signature)) return;
        if (h.owner == psp || h.owner == OWNER_FREE) {
            const uint16_t seg = (uint16_t)(mcb + 1);
            b.mcb = mcb;
            b.flags = h.owner == OWNER_FREE || seg == psp || seg == env ? 0 : OWN_BLOCK_CAPTURE;
            b.reserved = 0;
            poke_block(cap.picture_seg, (uint16_t)(cap.picture_count * sizeof b), &b, sizeof b);
            ++cap.picture_count;
        }
        if (h.signature == MCB_LAST) return;
        const uint32_t next = (uint32_t)mcb + 1u + h.size;
        if (next > 0xFFFFu) return;
        mcb = (uint16_t)next;
    }
}

// The store for the page copies takes what DOS has free but what the pass
// itself allocates: the screen array (64 KB, and the 4 KB it leaves to
// DOS) and a little more. Without that much, there is no store and the
// pages are read as the file is written.
const uint16_t PASS_RESERVE_PARAS = 0x1200;
const uint16_t STORE_MOST_PARAS = 0xFFF0;

uint16_t store_slots(uint16_t paras) { return (uint16_t)(paras / (RECORD_PAGE_BYTES / 16)); }

void take_store() {
    uint16_t largest = 0;
    cap.store_seg = dos_allocate(0xFFFF, largest);
    if (cap.store_seg) {  // a DOS that gives a whole 1 MB block: give it back
        dos_free(cap.store_seg);
        cap.store_seg = 0;
    }
    if (largest <= PASS_RESERVE_PARAS + RECORD_PAGE_BYTES / 16) return;
    cap.store_paras = (uint16_t)(largest - PASS_RESERVE_PARAS);
    if (cap.store_paras > STORE_MOST_PARAS) cap.store_paras = STORE_MOST_PARAS;
    cap.store_seg = dos_allocate(cap.store_paras);
}

void release_store() {
    if (cap.store_seg) dos_free(cap.store_seg);
    cap.store_seg = 0;
}

// The pass runs the information sections and the viewers' code: both are
// held from the start, before the store takes what DOS has free.
CodeLoad hold_pass_code() {
    CodeLoad load = hold_code(CODE_SECTIONS);
    cap.sections_held = load == CODE_READY;
    if (load != CODE_READY) return load;
    load = hold_code(CODE_VIEWERS);
    cap.viewers_held = load == CODE_READY;
    return load;
}

void release_pass_code() {
    if (cap.viewers_held) release_code(CODE_VIEWERS);
    if (cap.sections_held) release_code(CODE_SECTIONS);
    cap.viewers_held = false;
    cap.sections_held = false;
}

void release_blocks() {
    release_pass_code();
    release_store();
    if (cap.buffer_seg) dos_free(cap.buffer_seg);
    if (cap.recorder_seg) dos_free(cap.recorder_seg);
    if (cap.picture_seg) dos_free(cap.picture_seg);
    cap.picture_seg = 0;
    cap.buffer_seg = 0;
    cap.recorder_seg = 0;
    screen_array_release();
}

[[noreturn]] void stop(const Text79& line, uint8_t code) {
    recording_stop();
    console_quiet(false);
    release_blocks();
    stdout_chars(line.ch, line.length());
    stdout_line("");
    dos_exit(code);
}

Text79 file_line(const char* what) {
    Text79 line = "Error => ";
    line += cap.file_name;
    line += what;
    return line;
}

// What start-up reads, read again while recording.
void record_startup() {
    console_init();
    dos_version();
    get_switch_char();
    take_snapshot();
    environment_value("QUARN");
    for (uint16_t i = 1; i <= parameter_count(); ++i) parameter(i);
    display_adapter();
    display_rows();
    vga_present();
    windows_running();
    conventional_kb();
}

// The first page of every dump the line selection offers on this report.
void touch_viewer_pages() {
    for (int16_t line = 1; line <= report_lines; ++line) {
        bar_line = line;
        viewer.preset = true;
        preset_from_report_line();
        if (!viewer.preset) continue;
        uint32_t bytes = (uint32_t)hex4_value(viewer.paragraphs_default) * 16u;
        if (viewer.paragraphs_default.equals("FFFF") || bytes > VIEWER_PAGE_BYTES) bytes = VIEWER_PAGE_BYTES;
        record_touch(hex4_value(viewer.segment_default), hex4_value(viewer.offset_default), (uint16_t)bytes);
    }
    viewer.preset = false;
    bar_line = 1;
}

// One report as a cycle builds it, for the sections chosen (the menu's
// rules already applied), with no output: the lines stay in the screen
// array.
void build_quietly(const Selections& chosen) {
    report_state_reset();
    whole_screen();
    const CodeLoad load = report_code_hold();
    sel = chosen;
    build_report(load);
    report_code_release(load);
    report_lines = screen_ix;
    report_loading = false;
}

Selections chosen(bool ram, bool resident, bool adapter, bool interrupts, bool drivers, bool ints_alone,
                  bool drivers_alone) {
    Selections s = {};
    s.sel_ram_details = ram;
    s.sel_resident_software = resident;
    s.sel_adapter_segment = adapter;
    s.sel_interrupts = interrupts;
    s.sel_device_drivers = drivers;
    s.all_selected = ram && adapter && interrupts && drivers;
    s.interrupts_alone = ints_alone;
    s.drivers_alone = drivers_alone;
    return s;
}

// What the memory managers have free, for comparing two snapshots: the XMS
// driver (INT 2Fh AX=4300h, its entry from AX=4310h, AH=08h through it),
// the EMS manager's unallocated pages (AH=42h) and the HMA. Queries only.
void record_free_memory() {
    uint16_t a, b;
    FarPtr entry = xms_entry_point();
    if (!is_null(entry)) xms_free_kb(entry, a, b);
    if (ems_present && ems_status() == 0) ems_free_pages(a, b);
    if (snapshot.dos_major >= 5) hma_free();
}

Selections select_all() {
    Selections s = chosen(true, false, true, true, true, false, false);
    s.sel_system_info = true;
    s.sel_drive_info = true;
    s.sel_screen_info = true;
    s.sel_country_info = true;
    return s;
}

// Every report section in each of the forms the menu's rules give them,
// then what the memory viewers ask before they dump.
void capture_pass() {
    record_startup();
    const Selections passes[3] = {
        select_all(),
        chosen(false, true, true, true, false, false, true),    // resident software, drivers alone
        chosen(false, false, false, false, false, true, true),  // interrupts and drivers alone
    };
    for (const Selections& s : passes) {
        build_quietly(s);
        touch_viewer_pages();
    }
    record_free_memory();
    viewer_reset();
    if (expanded_memory_offered()) {
        // The calls of the handle and page prompts, so that a replay
        // answers them.
        uint16_t highest;
        ems_highest_handle(highest);
        uint16_t handles = ems_handle_count();
        for (uint16_t h = 0; h < handles && h < 256; ++h) ems_handle_pages(h);
    }
}

// Memory goes into the file as runs of 256-byte pages: pages one after
// another become one data chunk of at most 16 KB, and pages of one byte
// value one fill chunk. A run lies in one space: the first megabyte and the
// HMA (MEM, FILL), extended memory (XMEM, XFIL), or one EMS logical page
// (EMSB, EMSF: its handle and page before the offset).
struct RunSpace {
    uint32_t data_type, fill_type;
    bool ems;
    uint16_t handle, page;
};

const RunSpace MEMORY_SPACE = {CHUNK_MEMORY, CHUNK_FILL, false, 0, 0};
const RunSpace EXTENDED_SPACE = {CHUNK_EXTENDED, CHUNK_EXTENDED_FILL, false, 0, 0};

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
        if (run.fill) snapshot_chunk(space.fill_type, head, 9, 0, 0);
        else snapshot_chunk(space.data_type, head, 6, cap.buffer_seg, (uint16_t)run.bytes);
    } else if (run.fill) {
        uint8_t prefix[9];
        uint32_t* words = reinterpret_cast<uint32_t*>(prefix);
        words[0] = run.start;
        words[1] = run.bytes;
        prefix[8] = run.value;
        snapshot_chunk(space.fill_type, prefix, sizeof prefix, 0, 0);
    } else {
        snapshot_chunk(space.data_type, &run.start, 4, cap.buffer_seg, (uint16_t)run.bytes);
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
                 (fill ? run.value == page[0] : run.bytes + n <= BUFFER_BYTES);
    if (!joins) {
        flush_run(space, run);
        run.start = at;
        run.fill = fill;
        run.value = page[0];
    }
    if (!fill) poke_block(cap.buffer_seg, (uint16_t)run.bytes, page, n);
    run.bytes += n;
}

// The page as the pass first read it; a page the store had no room for is
// read now. The program's MCBs in it are put as the one moment's picture
// has them (the pass took and gave back blocks of its own, and grew the
// report store), so that the chain reads as it was at that moment.
void page_contents(uint16_t p, uint8_t* page) {
    if (!recorded_page_copy(p, page)) {
        FarPtr at = record_page_address(p);
        peek_block(at.seg, at.off, page, record_page_bytes(p));
    }
    for (uint16_t k = 0; k < cap.picture_count; ++k) {
        const OwnBlock b = picture_entry(k);
        const uint32_t at = (uint32_t)b.mcb * 16u;
        if (at / RECORD_PAGE_BYTES != p) continue;
        for (uint16_t i = 0; i < sizeof b.header; ++i) page[at % RECORD_PAGE_BYTES + i] = b.header[i];
    }
}

void write_memory() {
    PageRun run = {0, 0, false, 0};
    uint8_t page[RECORD_PAGE_BYTES];
    for (uint16_t p = 0; p < RECORD_PAGES; ++p) {
        if (!page_recorded(p)) {
            flush_run(MEMORY_SPACE, run);
            continue;
        }
        page_contents(p, page);
        add_page(MEMORY_SPACE, run, (uint32_t)p * RECORD_PAGE_BYTES, page, record_page_bytes(p));
    }
    flush_run(MEMORY_SPACE, run);
}

void write_calls() {
    // One chunk: the calls are copied into the buffer 16 KB at a time, so a
    // long table becomes several CALL chunks.
    uint16_t n = recorded_call_count();
    const uint16_t per_chunk = BUFFER_BYTES / sizeof(RecordedCall);
    for (uint16_t first = 0; first < n; first = (uint16_t)(first + per_chunk)) {
        uint16_t k = (uint16_t)(n - first < per_chunk ? n - first : per_chunk);
        for (uint16_t i = 0; i < k; ++i) {
            RecordedCall c = recorded_call((uint16_t)(first + i));
            poke_block(cap.buffer_seg, (uint16_t)(i * sizeof c), &c, sizeof c);
        }
        snapshot_chunk(CHUNK_CALLS, nullptr, 0, cap.buffer_seg, (uint16_t)(k * sizeof(RecordedCall)));
    }
    snapshot_chunk(CHUNK_CALL_FILLS, nullptr, 0, recorded_fill_seg(), recorded_fill_bytes());
    uint16_t ports = recorded_port_count();
    for (uint16_t i = 0; i < ports; ++i) {
        RecordedPort r = recorded_port(i);
        poke_block(cap.buffer_seg, (uint16_t)(i * sizeof r), &r, sizeof r);
    }
    snapshot_chunk(CHUNK_PORTS, nullptr, 0, cap.buffer_seg, (uint16_t)(ports * sizeof(RecordedPort)));
}

// Extended memory from 1 MB on, up to the limit, through the block move.
void write_extended() {
    uint32_t kb = cap.info.extended_kb < run_config.snapshot_extended_kb ? cap.info.extended_kb
                                                                         : run_config.snapshot_extended_kb;
    cap.info.extended_kb_kept = 0;
    if (kb == 0 || !move_buffer_take()) return;
    PageRun run = {0, 0, false, 0};
    uint8_t page[RECORD_PAGE_BYTES];
    for (uint32_t at = 0x100000; at < 0x100000 + kb * 1024; at += MOVE_BYTES) {
        if (block_move(at) != 0) break;
        for (uint16_t i = 0; i < MOVE_BYTES; i = (uint16_t)(i + sizeof page)) {
            move_buffer_read(i, page, sizeof page);
            add_page(EXTENDED_SPACE, run, at + i, page, sizeof page);
        }
        cap.info.extended_kb_kept = (uint16_t)(cap.info.extended_kb_kept + MOVE_BYTES / 1024);
    }
    flush_run(EXTENDED_SPACE, run);
    move_buffer_release();
}

// Up to the limit of EMS pages, handle by handle: each page mapped into
// physical page 0 over the handle's saved map, copied, and the map restored.
void write_ems() {
    cap.info.ems_pages_kept = 0;
    if (!expanded_memory_offered()) return;
    uint16_t frame = ems_page_frame();
    uint16_t handles = ems_handle_count();
    uint8_t piece[RECORD_PAGE_BYTES];
    for (uint16_t h = 0; h < handles && h < 256; ++h) {
        uint16_t pages = ems_handle_pages(h);
        if (pages == 0 || cap.info.ems_pages_kept >= run_config.snapshot_ems_pages) continue;
        if (!ems_save_map(h)) continue;
        for (uint16_t p = 0; p < pages && cap.info.ems_pages_kept < run_config.snapshot_ems_pages; ++p) {
            if (!ems_map_page0(h, p)) break;
            const RunSpace space = {CHUNK_EMS_BYTES, CHUNK_EMS_FILL, true, h, p};
            PageRun run = {0, 0, false, 0};
            for (uint16_t i = 0; i < EMS_PAGE_BYTES; i = (uint16_t)(i + sizeof piece)) {
                peek_block(frame, i, piece, sizeof piece);
                add_page(space, run, i, piece, sizeof piece);
            }
            flush_run(space, run);
            ++cap.info.ems_pages_kept;
            cap.info.flags |= SNAPSHOT_EMS_FRAME_READ;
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
        poke_block(cap.buffer_seg, kept, piece, got);
        kept = (uint16_t)(kept + got);
    }
    Registers r = interrupt_call(0x21, 0x4202, handle, 0, 0);
    file_close(handle);
    uint32_t size = carry(r) ? kept : ((uint32_t)r.dx << 16) | r.ax;
    if (size < kept) size = kept;
    for (int k = 0; k < 4; ++k) prefix[k] = (uint8_t)(size >> (8 * k));
    prefix[4] = (uint8_t)n;
    snapshot_chunk(CHUNK_FILE, prefix, (uint16_t)(5 + n), cap.buffer_seg, kept);
}

void write_plan_files() {
    if (hold_code(CODE_PLAN) != CODE_READY) return;
    plan_file_read = write_plan_file;
    plan_read_files();
    plan_file_read = nullptr;
    release_code(CODE_PLAN);
}

void fill_info() {
    SnapshotInfo& i = cap.info;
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

}  // namespace

void capture_machine() {
    cap.file_name = run_config.snapshot_name;
    cap.file_name += ".SNP";
    switch (run_config.capture_fault) {
    case CAPTURE_SWITCH_NAME: stop("Error => /Wname: the name takes up to 8 letters, digits or _", EXIT_SNAPSHOT_NAME);
    case CAPTURE_SWITCH_KB: stop("Error => /Wname:KB: KB is a number from 0 to 65535", EXIT_SNAPSHOT_NAME);
    case CAPTURE_SWITCH_PAGES: stop("Error => /Wname:KB:PAGES: PAGES is a number from 0 to 4096", EXIT_SNAPSHOT_NAME);
    case CAPTURE_SWITCH_MORE: stop("Error => /Wname:KB:PAGES: nothing may follow PAGES", EXIT_SNAPSHOT_NAME);
    default: break;
    }
    run_config.debug_mode = false;
    run_config.screen_lines = 25;
    geometry.status_row = 24;
    geometry.key_row = 25;
    geometry.page_bottom = 23;
    // Code that cannot be loaded ends the capture as memory that cannot be
    // had does, with EXIT_NO_MEMORY: no other exit code of the capture
    // means that it could not set out. The line says which it was.
    const CodeLoad load = hold_pass_code();
    if (load == CODE_NO_MEMORY) stop("Not enough memory for the snapshot", EXIT_NO_MEMORY);
    if (load != CODE_READY) {
        Text79 line = "Error => Code for the snapshot not loaded: ";
        line += code_load_reason(load);
        stop(line, EXIT_NO_MEMORY);
    }
    cap.recorder_seg = dos_allocate(recording_block_paragraphs());
    cap.buffer_seg = dos_allocate(BUFFER_PARAS);
    cap.picture_seg = dos_allocate(PICTURE_PARAS);
    if (cap.recorder_seg == 0 || cap.buffer_seg == 0 || cap.picture_seg == 0)
        stop("Not enough memory for the snapshot", EXIT_NO_MEMORY);
    take_store();
    take_own_picture();
    console_quiet(true);
    recording_start(cap.recorder_seg);
    if (cap.store_seg) recording_keep_pages(cap.store_seg, store_slots(cap.store_paras));
    capture_pass();
    recording_stop();
    if (recording_overflowed()) stop("Too many calls to record for the snapshot", EXIT_NO_MEMORY);
    fill_info();
    if (!snapshot_file_create(cap.file_name)) stop(file_line(" cannot be created"), EXIT_SNAPSHOT_WRITE);
    // The facts hold how much extended and EMS memory was kept, known only
    // after the copies: INFO comes last (a reader takes chunks in any order).
    // EMS pages first, before the capture's buffer holds any of the file:
    // a memory manager may offer conventional memory as EMS pages (JemmEx's
    // handle 0 maps it), and those pages showed the chunks written before
    // them. Memory next, before the block move's buffer is allocated: pages
    // the store had no room for are read now, and the chain must read as
    // the pass left it.
    write_ems();
    write_memory();
    release_store();  // the block move's buffer may need its memory
    write_calls();
    write_extended();
    write_plan_files();
    snapshot_chunk(CHUNK_OWN_BLOCKS, nullptr, 0, cap.picture_seg, (uint16_t)(cap.picture_count * sizeof(OwnBlock)));
    snapshot_chunk(CHUNK_INFO, &cap.info, sizeof cap.info, 0, 0);
    bool ok = snapshot_file_finish(cap.file_name);
    if (!ok) stop(file_line(" not written (disk full or write error)"), EXIT_SNAPSHOT_WRITE);
    Text79 line = cap.file_name;
    line += " written, ";
    line += dec_text(snapshot_file_bytes());
    line += " bytes";
    stop(line, 0);
}
