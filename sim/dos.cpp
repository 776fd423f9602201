// DOS services of INT 21h (all but memory and files, which have their own
// files), INT 20h, INT 29h and the ROM's INT 2Fh default.
#include "sim/sim_internal.h"

namespace sim {

namespace {

// Serves INT 21h by looking up AH in a table of handlers, which take their arguments from the
// registers and leave their results there. Numbers not in the table go on to the memory service
// and then to the file service. Settings that programs can change, such as the DTA, the current
// drive and the PSP, live in st().dos. Console input passes through console_read_byte, which hands
// out an extended key in two reads, so a waiting second byte comes before any new key.
FarPtr ds_dx(const Registers& r) { return far_ptr(r.ds, r.dx); }

void d_terminate(Registers&) { end_program(0); }

void d_read_echo(Registers& r) {
    uint8_t c = console_read_byte();
    emit_stdout(std::string_view((const char*)&c, 1));
    set_lo(r.ax, c);
}

void d_write_char(Registers& r) {
    char c = (char)lo(r.dx);
    emit_stdout(std::string_view(&c, 1));
    set_lo(r.ax, (uint8_t)c);
}

void d_direct_console(Registers& r) {
    // DL=FFh asks for input, so that one byte value cannot be written through this call.
    if (lo(r.dx) != 0xFF) {
        d_write_char(r);
        return;
    }
    if (console_input_ready()) {
        set_lo(r.ax, console_read_byte());
        // The zero flag tells the program whether AL holds a character, since a 0 in AL can also
        // be the first half of an extended key.
        clear_zero(r);
    } else {
        set_lo(r.ax, 0);
        set_zero(r);
    }
}

void d_read_char(Registers& r) { set_lo(r.ax, console_read_byte()); }

void d_write_string(Registers& r) {
    std::string out;
    // The bound ends a string that has no '$' after 65535 bytes; the offset wraps within DS.
    for (uint16_t i = 0; i < 0xFFFF; ++i) {
        char c = (char)mem8(r.ds, (uint16_t)(r.dx + i));
        if (c == '$') break;
        out += c;
    }
    emit_stdout(out);
}

void d_input_status(Registers& r) { set_lo(r.ax, console_input_ready() ? 0xFF : 0x00); }

void d_flush_and_read(Registers& r) {
    // Only typed keys are dropped; a redirected file keeps its position. The pending scan code
    // goes with them, or the next read would return the second half of a key that is gone.
    if (st().key_mode == KeyMode::console) {
        st().keys.clear();
        st().have_pending_scan = false;
    }
    switch (lo(r.ax)) {
    case 0x01: d_read_echo(r); return;
    case 0x06: d_direct_console(r); return;
    case 0x07:
    case 0x08: d_read_char(r); return;
    default: set_lo(r.ax, 0); return;
    }
}

void d_select_drive(Registers& r) {
    // A drive number out of range leaves the current drive alone, yet AL still reports the drive
    // count.
    if (lo(r.dx) < st().dos.lastdrive) st().dos.current_drive = lo(r.dx);
    set_lo(r.ax, st().dos.lastdrive);
}

void d_current_drive(Registers& r) { set_lo(r.ax, st().dos.current_drive); }

void d_set_dta(Registers& r) { st().dos.dta = ds_dx(r); }

void d_set_vector(Registers& r) { set_vector(lo(r.ax), ds_dx(r)); }

void d_get_date(Registers& r) {
    uint16_t y;
    uint8_t m, d;
    // Called for its effect: the read steps the clock and may pass midnight, so the date must be
    // fetched after it.
    read_clock_us();
    current_date(y, m, d);
    r.cx = y;
    r.dx = make_word(m, d);
    set_lo(r.ax, weekday(y, m, d));
}

void d_set_date(Registers& r) {
    set_date(r.cx, hi(r.dx), lo(r.dx));
    set_lo(r.ax, 0);
}

void d_get_time(Registers& r) {
    uint64_t us = read_clock_us();
    refresh_bda_ticks();
    // In hundredths, 13:45:30.25 is 4953025: divided by 360000 it gives 13, by 6000 it gives 825,
    // which is 45 modulo 60.
    uint64_t cs = us / 10000;
    r.cx = make_word((uint8_t)(cs / 360000), (uint8_t)(cs / 6000 % 60));
    r.dx = make_word((uint8_t)(cs / 100 % 60), (uint8_t)(cs % 100));
}

void d_set_time(Registers& r) {
    set_time(hi(r.cx), lo(r.cx), hi(r.dx), lo(r.dx));
    set_lo(r.ax, 0);
}

void d_get_dta(Registers& r) {
    r.es = st().dos.dta.seg;
    r.bx = st().dos.dta.off;
}

void d_version(Registers& r) {
    const Dos& d = st().dos;
    // Saved first because AX is about to be overwritten. DOS 6.20 answers 1406h: minor 20 in AH,
    // major 6 in AL.
    uint8_t al = lo(r.ax);
    r.ax = make_word(d.minor, d.major);
    if (d.major >= 5 && al == 0x01)
        set_hi(r.bx, d.true_flags & 0x10 ? 0x10 : 0x00);
    else
        set_hi(r.bx, d.oem);
    set_lo(r.bx, d.version_bl);
    r.cx = 0;
}

void d_break_and_version(Registers& r) {
    Dos& d = st().dos;
    switch (lo(r.ax)) {
    case 0x00: set_lo(r.dx, d.ctrl_break ? 1 : 0); return;
    case 0x01: d.ctrl_break = lo(r.dx) != 0; return;
    case 0x05:
        // Drives count from 1 here, so 3 is C:. Before DOS 4 the call falls through to AL=FFh.
        if (d.major >= 4) {
            set_lo(r.dx, 3);
            return;
        }
        break;
    case 0x06:
        // The true version exists from DOS 5 on; older versions reject the
        // unknown subfunction with AL=FFh, as for every other one.
        if (d.true_major >= 5) {
            r.bx = make_word(d.true_minor, d.true_major);
            r.dx = make_word(d.true_flags, d.true_revision);
            return;
        }
        break;
    default: break;
    }
    set_lo(r.ax, 0xFF);
}

void d_get_vector(Registers& r) {
    FarPtr v = get_vector(lo(r.ax));
    r.es = v.seg;
    r.bx = v.off;
}

void d_disk_free(Registers& r) {
    if (d_disk_free_table(r)) return;
    // DL counts from 1 with 0 for the current drive, while current_drive counts from 0: DL=3
    // becomes 2, drive C:.
    uint8_t drive = lo(r.dx) ? (uint8_t)(lo(r.dx) - 1) : st().dos.current_drive;
    if (drive != st().dos.current_drive || st().folder.empty()) {
        r.ax = 0xFFFF;
        return;
    }
    uint64_t free = st().disk_free;
    // A cluster is 8 sectors of 512 bytes. With 10485760 bytes free the program sees 2560
    // clusters; the cap keeps the free count from passing the total in DX.
    uint64_t clusters = free / 4096;
    if (clusters > 0xFFFE) clusters = 0xFFFE;
    r.ax = 8;
    r.bx = (uint16_t)clusters;
    r.cx = 512;
    r.dx = 0xFFFE;
}

void d_switch_char(Registers& r) {
    switch (lo(r.ax)) {
    case 0x00:
        set_lo(r.dx, (uint8_t)st().dos.switch_char);
        set_lo(r.ax, 0);
        return;
    case 0x01:
        st().dos.switch_char = (char)lo(r.dx);
        set_lo(r.ax, 0);
        return;
    default: set_lo(r.ax, 0xFF); return;
    }
}

void d_exit(Registers& r) { end_program(lo(r.ax)); }

void d_return_code(Registers& r) { r.ax = 0; }

void d_set_psp(Registers& r) { st().dos.current_psp = r.bx; }

void d_get_psp(Registers& r) { r.bx = st().dos.current_psp; }

void d_get_psp3(Registers& r) {  // AH=62h came with DOS 3
    if (st().dos.major < 3) {
        set_lo(r.ax, 0);
        return;
    }
    d_get_psp(r);
}

void d_list_of_lists(Registers& r) {
    r.es = st().dos.list_of_lists.seg;
    r.bx = st().dos.list_of_lists.off;
}

void d_strategy(Registers& r) {
    Dos& d = st().dos;
    switch (lo(r.ax)) {
    case 0x00: r.ax = d.alloc_strategy; clear_carry(r); return;
    case 0x01: d.alloc_strategy = lo(r.bx); clear_carry(r); return;
    case 0x02:
        if (d.major >= 5) { set_lo(r.ax, 0); clear_carry(r); return; }
        break;
    case 0x03:
        if (d.major >= 5) { clear_carry(r); return; }
        break;
    default: break;
    }
    dos_error(r, 1);
}

void d_extended_error(Registers& r) {
    r.ax = st().last_error;
    r.bx = 0x0D05;
    r.cx = make_word(1, lo(r.cx));
}

// This table is searched first, so a number listed here never reaches the memory or file services.
const ServiceEntry INT21[] = {
    {0x00, d_terminate},     {0x01, d_read_echo},        {0x02, d_write_char},
    {0x06, d_direct_console},{0x07, d_read_char},        {0x08, d_read_char},
    {0x09, d_write_string},  {0x0B, d_input_status},     {0x0C, d_flush_and_read},
    {0x0E, d_select_drive},  {0x19, d_current_drive},    {0x1A, d_set_dta},
    {0x25, d_set_vector},    {0x2A, d_get_date},         {0x2B, d_set_date},
    {0x2C, d_get_time},      {0x2D, d_set_time},         {0x2F, d_get_dta},
    {0x30, d_version},       {0x33, d_break_and_version},{0x35, d_get_vector},
    {0x36, d_disk_free},     {0x37, d_switch_char},      {0x38, d_country},
    {0x4C, d_exit},
    {0x4D, d_return_code},   {0x50, d_set_psp},          {0x51, d_get_psp},
    {0x52, d_list_of_lists}, {0x58, d_strategy},         {0x59, d_extended_error},
    {0x62, d_get_psp3},      {0x66, d_code_page},
};

}  // namespace

uint8_t console_read_byte() {
    State& s = st();
    // Tested before the key mode, so the second half of a key is delivered ahead of anything else.
    if (s.have_pending_scan) {
        s.have_pending_scan = false;
        return s.pending_scan;
    }
    if (s.key_mode == KeyMode::redirected) {
        if (s.key_pos < s.key_file.size()) return (uint8_t)s.key_file[s.key_pos++];
        note_input_ran_out();
        return s.key_file.empty() ? 0 : (uint8_t)s.key_file.back();  // DOS repeats the last byte
    }
    uint16_t k = wait_key();
    // An extended key has 0 or E0h in the low byte. F1 arrives as 3B00h: this read returns 0 and
    // the next one returns 3Bh.
    if (lo(k) == 0 || lo(k) == 0xE0) {
        s.pending_scan = hi(k);
        s.have_pending_scan = true;
        return 0;
    }
    return lo(k);
}

bool console_input_ready() {
    State& s = st();
    // A waiting scan code counts as input; without this test a program that polls would miss the
    // second half of an extended key.
    if (s.have_pending_scan) return true;
    if (s.key_mode == KeyMode::redirected) return true;  // DOS says ready even at the end
    return key_available_poll();
}

void int21(Registers& r) {
    uint8_t ah = hi(r.ax);
    if (dispatch(INT21, sizeof INT21 / sizeof INT21[0], ah, r)) return;
    if (dos_memory_service(ah, r)) return;
    if (dos_file_service(ah, r)) return;
    set_lo(r.ax, 0);  // unknown function
}

void int20(Registers&) { end_program(0); }

void int29(Registers& r) {
    char c = (char)lo(r.ax);
    emit_stdout(std::string_view(&c, 1));
}

void int2f_rom(Registers&) {}  // no multiplex answers at all

void reset_dos_services() { st().dos = Dos(); }

}  // namespace sim
