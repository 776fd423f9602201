// Takes the program's snapshot of DOS's internal data and runs the hardware
// probes, then prints the fields one per line, for the DOSBox end-to-end
// test to compare with what DOSBox holds.
#include "common/dosout.h"
#include "dosaccess/probes.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "frame/program.h"

// The data group's paragraph from the start of the load module (linker
// script): DOS loads the module at PSP + 10h, so the program's own PSP is
// DS - 10h - this, whatever DOS says.
extern char __data_para[];

static void show_far(const char* label, FarPtr p) {
    test_print(label);
    test_char(' ');
    test_hex(p.seg, 4);
    test_char(':');
    test_hex(p.off, 4);
    test_line("");
}

static void show_word(const char* label, uint16_t v) {
    test_print(label);
    test_char(' ');
    test_hex(v, 4);
    test_line("");
}

static void show_byte(const char* label, uint8_t v) {
    test_print(label);
    test_char(' ');
    test_hex(v, 2);
    test_line("");
}

static void show_dec(const char* label, uint32_t v) {
    test_print(label);
    test_char(' ');
    test_dec(v);
    test_line("");
}

template <uint16_t N>
static void show_text(const char* label, const Text<N>& t) {
    test_print(label);
    test_char(' ');
    for (uint16_t i = 0; i < t.length(); ++i) test_char(t.ch[i]);
    test_line("");
}

static void show_yes_no(const char* label, bool v) {
    test_print(label);
    test_line(v ? " yes" : " no");
}

static uint16_t own_psp() {
    uint16_t ds;
    asm volatile("movw %%ds, %0" : "=r"(ds));
    return (uint16_t)(ds - 0x10 - (uint16_t)(uintptr_t)__data_para);
}

void program_main() {
    DosVersion v = dos_version();
    snapshot.dos_major = v.major;
    snapshot.dos_minor = v.minor;
    take_snapshot();

    test_print("dos_version ");
    test_dec(snapshot.dos_major);
    test_char('.');
    test_dec(snapshot.dos_minor);
    test_line("");
    show_far("DosInfoTable", snapshot.DosInfoTable);
    show_word("first_mcb", snapshot.first_mcb);
    show_far("FilesStart", snapshot.FilesStart);
    show_dec("file_handles", snapshot.file_handles);
    show_text("RomDate", snapshot.RomDate);
    show_byte("MachineId", snapshot.MachineId);
    show_text("machine_name", snapshot.machine_name);
    show_yes_no("current_psp_is_own", snapshot.current_psp == own_psp());
    show_far("nul_device", snapshot.nul_device);
    show_far("drive_first", snapshot.drive_first);
    show_far("cds_array", snapshot.cds_array);
    show_yes_no("QEMMInstalled", snapshot.QEMMInstalled);
    show_word("qemm_first_umb", snapshot.qemm_first_umb);

    show_dec("display_rows", display_rows());
    show_yes_no("vga_present", vga_present());
    show_dec("cmos_extended_kb", cmos_extended_kb());
    show_yes_no("windows_running", windows_running());
    test_exit(0);
}
