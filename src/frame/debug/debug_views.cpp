// The debug mode's views of the DOS snapshot: the step screen while it is
// taken, so that a machine that hangs in one step shows which, and the
// snapshot's values at the top of every cycle. Tail group code: reached
// through debug_screens.cpp in debug mode only.
#include "frame/debug/debug_views.h"
#include "base/run_config.h"
#include "dosaccess/probes.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "report/format.h"
#include "console/console.h"

namespace {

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

// One step on its row: "not ok" while it runs, "ok" after.
void shown_step(uint8_t row, const char* text, SnapshotStep step) {
    label(row, text);
    take_snapshot_step(step);
    ok(row);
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

void read_dos_data_shown() {
    window(1, 1, 80, 25);
    text_background(BLACK);
    text_colour(YELLOW);
    clear_screen();
    goto_xy(1, 3);
    write_line("READING ROM-DOS DATA");
    text_colour(LIGHT_GREY);
    shown_step(5, "DosInfoTable", STEP_LIST_OF_LISTS);
    label(6, "WindowsInstalled");
    truth(6, windows_running());
    shown_step(7, "First MCB", STEP_FIRST_MCB);
    shown_step(8, "FilesStart (SFT)", STEP_FILES);
    shown_step(9, "FilesStart2 (FCB)", STEP_FCBS);
    shown_step(10, "RomDate", STEP_ROM_DATE);
    shown_step(11, "MachineId", STEP_MACHINE_ID);
    shown_step(12, "Current PSP", STEP_CURRENT_PSP);
    shown_step(13, "GetNulDevice", STEP_NUL_DEVICE);
    shown_step(14, "GetMaxBlockSize", STEP_MAX_BLOCK_SIZE);
    shown_step(15, "GetDriveFirst", STEP_DRIVE_FIRST);
    label(16, "QEMMInstalled");
    take_snapshot_step(STEP_QEMM);
    truth(16, snapshot.QEMMInstalled);
    new_line();
    new_line();
    write_text("Free heap memory left ");
    uint16_t largest;
    dos_allocate(0xFFFF, largest);
    write_number((uint32_t)largest * 16u);
    write_text(" bytes");
    new_line();
    take_snapshot_step(STEP_TABLES);
    new_line();
    write_line("Press any key");
    wait_key_waiting();
}

void show_dos_version_lines() {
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
