// The capture: a pass over everything the program reads to build its
// sections and viewers, with the machine recording (recording.h) into the
// snapshot file, open from before the pass to its end; then what the pass
// does not read (EMS pages, extended memory, the plan's files). The pass
// draws into a quiet console and changes nothing in the machine: Ctrl-Break
// checking stays as it is, and EMS pages are mapped only over a saved map
// that is restored.
//
// What the capture holds while the pass runs: its own code, the sections'
// code, the recorder's block (its tables and the file's buffer) and none
// of the report store: the reports are streamed, each line looked at as it
// is made. Then the viewers' code in the sections' place, and with it the
// capture's part after its pass (after_pass/) and a buffer of 8 KB, for
// EMS pages, extended memory and the plan's files.
//
// The file open while the pass reads DOS's tables changes two things the
// pass would see, and the snapshot shows them as they were before the
// file was created (chosen so that a replay shows the machine the user
// ran the capture on, not the capture's own file): the file table entry
// DOS gave the file (the first one free before it, as DOS hands them out;
// put back into the pages as it was), and the free space of the drive it
// grows on (the answers of INT 21h AH=36h for it give the free clusters
// counted before). DOS's disk buffers would be relinked as the file grows,
// under a walk of them: the file grows a whole sector at a time (DOS
// writes those past its buffers), its first sectors before the pass, and
// only at the pass's own calls (recording.h).
#include "frame/capture/capture.h"
#include "frame/capture/after_pass/after_pass.h"
#include "dosaccess/dos_file.h"
#include "dosaccess/environment.h"
#include "dosaccess/layout/file_table.h"
#include "dosaccess/layout/mcb.h"
#include "dosaccess/layout/psp.h"
#include "dosaccess/list_of_lists.h"
#include "dosaccess/machine/recorder/snapshot_out.h"
#include "dosaccess/machine/recording.h"
#include "dosaccess/machine/snapshot_format.h"
#include "dosaccess/probes.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "frame/program.h"
#include "frame/report_cycle.h"
#include "base/run_config.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "ui/code_hold.h"
#include "console/console.h"
#include "devices/driver_state.h"
#include "ui/pager.h"
#include "ui/viewer_state.h"

namespace {

// The most one page of the conventional dump shows: 48 rows of 64
// characters (50-row screen, characters only).
const uint16_t VIEWER_PAGE_BYTES = 3072;

struct Capture {
    uint16_t recorder_seg;
    uint16_t buffer_seg;
    uint16_t picture_seg;       // the blocks at one moment: OwnBlock records
    uint16_t picture_count;
    bool sections_held, viewers_held, late_held;
};

constinit Capture cap = {0, 0, 0, 0, false, false, false};

// The picture of the program's blocks and the free ones at one moment, in
// a block of its own (one of the capture's, given back once the picture
// is in the file); blocks past the most are left out of it.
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
// and every free one, its MCB as it is now. Taken once every block the
// pass needs is held and before the pass is recorded, so that the
// snapshot's picture of the program's memory is one moment's, and records
// which blocks are the capture's.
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

// Every MCB of the picture goes into the pages as the picture has it, and
// the picture into the file.
bool keep_picture() {
    for (uint16_t k = 0; k < cap.picture_count; ++k) {
        const OwnBlock b = picture_entry(k);
        if (!recording_patch((uint32_t)b.mcb * 16u, b.header, sizeof b.header)) return false;
    }
    snapshot_chunk(CHUNK_OWN_BLOCKS, nullptr, 0, cap.picture_seg, 0, (uint16_t)(cap.picture_count * sizeof(OwnBlock)));
    return true;
}

// The file table entry DOS will give the snapshot file: the first one whose
// open count is 0, as DOS takes them. Its address, and its bytes into
// saved (sft_entry_size bytes, at most 64); 0 when there is none.
const uint16_t FILE_TABLE_BLOCKS_MAX = 64;

uint32_t file_table_entry(uint16_t index, bool first_free) {
    const uint16_t size = sft_entry_size(snapshot.dos_major);
    FarPtr block = read_list_of_lists().first_sft;
    uint16_t n = 0;
    for (uint16_t b = 0; b < FILE_TABLE_BLOCKS_MAX && block.off != 0xFFFF; ++b) {
        FileTableHeader h;
        peek_block(block.seg, block.off, &h, sizeof h);
        for (uint16_t i = 0; i < h.count; ++i, ++n) {
            const uint16_t off = (uint16_t)(block.off + sizeof h + i * size);
            const uint16_t count = snapshot.dos_major <= 2 ? peek_byte(block.seg, off) : peek_word(block.seg, off);
            if (first_free ? count == 0 : n == index) return linear(block.seg, off);
        }
        block = h.next;
    }
    return 0;
}

struct FileEntry {
    uint32_t at;
    uint8_t bytes[64];
};

FileEntry free_entry_before() {
    FileEntry e = {};
    e.at = file_table_entry(0, true);
    if (e.at) peek_block((uint16_t)(e.at >> 4), (uint16_t)(e.at & 15), e.bytes, sft_entry_size(snapshot.dos_major));
    return e;
}

// The entry the file took, by its handle's byte in the program's handle
// table; put back as it was when it is the one foreseen.
void keep_file_entry(const FileEntry& before) {
    const uint16_t psp = snapshot.current_psp;
    // DOS 2 keeps the table in the PSP alone, with no pointer to it.
    const FarPtr table = snapshot.dos_major <= 2
                             ? far_ptr(psp, offsetof(PspHeader, handle_table))
                             : far_ptr(peek_word(psp, offsetof(PspHeader, handle_table_address) + 2),
                                       peek_word(psp, offsetof(PspHeader, handle_table_address)));
    const uint8_t index = peek_byte(table.seg, (uint16_t)(table.off + snapshot_file_handle()));
    if (before.at == 0 || index == 0xFF || file_table_entry(index, false) != before.at) return;
    recording_patch(before.at, before.bytes, sft_entry_size(snapshot.dos_major));
}

// The free clusters of the default drive (INT 21h AH=36h, DL=0), before
// the file takes any of them.
void keep_free_space() {
    const Registers drive = interrupt_call(0x21, 0x1900);
    const Registers space = interrupt_call(0x21, 0x3600, 0, 0, 0);
    if (space.ax != 0xFFFF) recording_keep_free_clusters((uint8_t)((drive.ax & 0xFF) + 1), space.bx);
}

void release_picture() {
    if (cap.picture_seg) dos_free(cap.picture_seg);
    cap.picture_seg = 0;
}

void release_blocks() {
    if (cap.late_held) release_code(CODE_CAPTURE_LATE);
    if (cap.viewers_held) release_code(CODE_VIEWERS);
    if (cap.sections_held) release_code(CODE_SECTIONS);
    cap.late_held = false;
    cap.viewers_held = false;
    cap.sections_held = false;
    release_picture();
    if (cap.buffer_seg) dos_free(cap.buffer_seg);
    if (cap.recorder_seg) dos_free(cap.recorder_seg);
    cap.buffer_seg = 0;
    cap.recorder_seg = 0;
    screen_array_release();
}

// NAME.SNP, from the switch.
Text<12> file_name() {
    Text<12> name = run_config.snapshot_name;
    name += ".SNP";
    return name;
}

[[noreturn]] void stop(const Text79& line, uint8_t code) {
    recording_stop();
    console_quiet(false);
    snapshot_file_abandon(file_name());
    release_blocks();
    stdout_chars(line.ch, line.length());
    stdout_line("");
    dos_exit(code);
}

Text79 file_line(const char* what) {
    Text79 line = "Error => ";
    line += file_name();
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

// Four hexadecimal digits (upper case, as the report writes them); false
// for anything else. The capture's own: the viewers' code is not held
// while the reports are made.
bool hex_field(const Text<4>& t, uint16_t& value) {
    if (t.length() != 4) return false;
    value = 0;
    for (uint16_t i = 0; i < 4; ++i) {
        const char c = t.ch[i];
        uint16_t digit;
        if (c >= '0' && c <= '9') digit = (uint16_t)(c - '0');
        else if (c >= 'A' && c <= 'F') digit = (uint16_t)(c - 'A' + 10);
        else return false;
        value = (uint16_t)(value * 16 + digit);
    }
    return true;
}

void touch_dump(const Text<4>& seg, const Text<4>* off, uint32_t bytes) {
    uint16_t s, o = 0;
    if (!hex_field(seg, s) || (off && !hex_field(*off, o))) return;
    if (bytes > VIEWER_PAGE_BYTES) bytes = VIEWER_PAGE_BYTES;
    record_touch(s, o, (uint16_t)bytes);
}

uint32_t range_bytes(const Text<4>& count, uint32_t unit) {
    uint16_t n;
    return hex_field(count, n) ? ((uint32_t)n + 1u) * unit : VIEWER_PAGE_BYTES;
}

// The first page of every dump the line selection may offer on a line, as
// the line is made: the columns the preset reads (ui/viewer_state.h), each
// range taken from its segment (a block's header paragraph in front of it
// counted) up to what one page of the dump shows. A line that only looks
// like one adds pages the replay does not need, never leaves one out.
void touch_line_dumps(EmitPoint point) {
    if (point != EMIT_STREAMED) return;
    const Text79& line = out_line;
    touch_dump(line.range1<4>(PRESET_BLOCK_SEGMENT, PRESET_BLOCK_SEGMENT + 3), nullptr,
               range_bytes(line.range1<4>(PRESET_BLOCK_PARAGRAPHS, PRESET_BLOCK_PARAGRAPHS + 3), 16));
    const Text<4> driver_offset = line.range1<4>(PRESET_DRIVER_OFFSET, PRESET_DRIVER_OFFSET + 3);
    touch_dump(line.range1<4>(PRESET_DRIVER_SEGMENT, PRESET_DRIVER_SEGMENT + 3), &driver_offset,
               range_bytes(line.range1<4>(PRESET_DRIVER_BYTES, PRESET_DRIVER_BYTES + 3), 1) + 16u);
    const Text<4> list_offset = line.range1<4>(PRESET_LIST_OFFSET, PRESET_LIST_OFFSET + 3);
    touch_dump(line.range1<4>(PRESET_LIST_SEGMENT, PRESET_LIST_SEGMENT + 3), &list_offset, VIEWER_PAGE_BYTES);
}

// One report as a cycle builds it, for the sections chosen (the menu's
// rules already applied), streamed to no output: each line is looked at
// for its dumps as it is made, and none is kept.
void build_streamed(const Selections& chosen) {
    report_state_reset();
    whole_screen();
    const CodeLoad load = report_code_hold();
    sel = chosen;
    build_report(load);
    report_code_release(load);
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
    report_streaming = true;
    set_emit_hook(touch_line_dumps);
    for (const Selections& s : passes) build_streamed(s);
    set_emit_hook(nullptr);
    report_streaming = false;
    // The rest asks the viewers' code: the sections' goes first, so that
    // the two are never held at once (the loader's own DOS calls are not
    // recorded).
    release_code(CODE_SECTIONS);
    cap.sections_held = false;
    cap.viewers_held = hold_code(CODE_VIEWERS) == CODE_READY;
    if (!cap.viewers_held) stop("Not enough memory for the snapshot", EXIT_NO_MEMORY);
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

}  // namespace

void capture_machine() {
    run_config.debug_mode = false;
    run_config.screen_lines = 25;
    geometry.status_row = 24;
    geometry.key_row = 25;
    geometry.page_bottom = 23;
    // The reports are streamed: the store is not needed, and its memory is
    // the pass's. The switches' parser found the sections' and the viewers'
    // code in the file: only memory can keep them out now.
    screen_array_release();
    cap.sections_held = hold_code(CODE_SECTIONS) == CODE_READY;
    if (!cap.sections_held) stop("Not enough memory for the snapshot", EXIT_NO_MEMORY);
    const uint16_t recorder_paras = recording_block_paragraphs();
    cap.recorder_seg = dos_allocate((uint16_t)(recorder_paras + SNAPSHOT_OUT_PARAS));
    cap.picture_seg = dos_allocate(PICTURE_PARAS);
    // Blocks that overlap (a DOS that hands out one block twice) would mix
    // the tables: memory the capture does not have.
    if (cap.recorder_seg == 0 || cap.picture_seg == 0 ||
        (cap.picture_seg + PICTURE_PARAS > cap.recorder_seg &&
         cap.recorder_seg + recorder_paras + SNAPSHOT_OUT_PARAS > cap.picture_seg))
        stop("Not enough memory for the snapshot", EXIT_NO_MEMORY);
    recording_prepare(cap.recorder_seg);
    // Both taken before the file is created.
    const FileEntry entry = free_entry_before();
    keep_free_space();
    if (!snapshot_file_create(file_name(), (uint16_t)(cap.recorder_seg + recorder_paras)))
        stop(file_line(" cannot be created"), EXIT_SNAPSHOT_WRITE);
    keep_file_entry(entry);
    take_own_picture();
    if (!keep_picture()) stop("Not enough memory for the snapshot", EXIT_NO_MEMORY);
    release_picture();
    console_quiet(true);
    recording_start();
    // The vector table first (the pass reads it all): the file's first
    // sectors, its first cluster and its directory entry are then written
    // before the pass reads any of DOS's tables.
    record_touch(0, 0, 1024);
    recording_flush();
    capture_pass();
    recording_end();
    // Tables full (more port reads than it keeps, more calls than a fill
    // can name: 65535 of them, 3 MB, is far past what a pass makes) are
    // memory the capture does not have.
    if (recording_overflowed()) stop("Not enough memory for the snapshot", EXIT_NO_MEMORY);
    // What the pass did not read is written by code of its own, read now.
    cap.late_held = hold_code(CODE_CAPTURE_LATE) == CODE_READY;
    if (!cap.late_held) stop("Not enough memory for the snapshot", EXIT_NO_MEMORY);
    cap.buffer_seg = dos_allocate(CAPTURE_BUFFER_PARAS);
    if (cap.buffer_seg == 0) stop("Not enough memory for the snapshot", EXIT_NO_MEMORY);
    SnapshotInfo info;
    fill_info(info);
    // The facts hold how much extended and EMS memory was kept, known only
    // after the copies: INFO comes last (a reader takes chunks in any order).
    write_unread_memory(info, cap.buffer_seg);
    // The plan's code and its start-up files come instead of the viewers'.
    release_code(CODE_VIEWERS);
    cap.viewers_held = false;
    write_plan_files(cap.buffer_seg);
    snapshot_chunk(CHUNK_INFO, &info, sizeof info, 0, 0, 0);
    bool ok = snapshot_file_finish(file_name());
    if (!ok) stop(file_line(" not written (disk full or write error)"), EXIT_SNAPSHOT_WRITE);
    Text79 line = file_name();
    line += " written, ";
    line += dec_text(snapshot_file_bytes());
    line += " bytes";
    stop(line, 0);
}
