// The ROM BIOS of the simulated PC: vectors and stubs in F000h, the BIOS
// data area, the ROM bytes, and the services of INT 11h, 12h, 15h, 17h and
// 1Ah. Video is in video.cpp, the keyboard in keyboard.cpp.
#include <cstring>

#include "dosaccess/layout/block_move_table.h"
#include "sim/sim_internal.h"

namespace sim {

namespace {

const uint16_t ROM = 0xF000;
const uint16_t IRET_STUB = 0xFF53;       // the BIOS's dummy interrupt return
const uint16_t CONFIG_TABLE = 0xE6F5;    // INT 15h AH=C0h table
const uint16_t DOS_STUBS = 0xF400;       // DOS services until the builder moves them

// Entry points of a standard AT BIOS, and the DOS services' stubs.
struct Stub {
    uint8_t vector;
    uint16_t off;
    Service handler;
};
// The DOS stubs lie four bytes apart from vector 20h on, so INT 2Fh sits at 15 * 4 = 3Ch; these
// offsets must agree with the formula in stub_address.
const Stub BIOS_STUBS[] = {
    {0x10, 0xF065, int10}, {0x11, 0xF84D, int11}, {0x12, 0xF841, int12},
    {0x15, 0xF859, int15}, {0x16, 0xE82E, int16}, {0x17, 0xEFD2, int17},
    {0x1A, 0xFE6E, int1a},
    {0x20, DOS_STUBS + 0x00, int20}, {0x21, DOS_STUBS + 0x04, int21},
    {0x29, DOS_STUBS + 0x24, int29}, {0x2F, DOS_STUBS + 0x3C, int2f_rom},
};
// Vectors the BIOS sets to code or data without a service of ours.
struct Plain {
    uint8_t vector;
    uint16_t seg, off;
};
const Plain PLAIN_VECTORS[] = {
    {0x02, ROM, 0xE2C3}, {0x05, ROM, 0xFF54}, {0x08, ROM, 0xFEA5}, {0x09, ROM, 0xE987},
    {0x0E, ROM, 0xEF57}, {0x13, ROM, 0xEC59}, {0x14, ROM, 0xE739}, {0x18, 0xF600, 0x0000},
    {0x19, ROM, 0xE6F2}, {0x1D, ROM, 0xF0A4}, {0x1E, ROM, 0xEFC7}, {0x1F, 0x0000, 0x0000},
};

uint16_t bda16(uint16_t off) { return mem16(BDA_SEGMENT, off); }

}  // namespace

// Gives the power-on address of vector n: the two tables first, then the rules by range. INT 25h
// is in neither table and gets F000:F414, since (25h - 20h) * 4 = 14h. Vectors outside the ranges
// are 0000:0000.
FarPtr stub_address(uint8_t n) {
    for (const Stub& s : BIOS_STUBS)
        if (s.vector == n) return far_ptr(ROM, s.off);
    for (const Plain& p : PLAIN_VECTORS)
        if (p.vector == n) return far_ptr(p.seg, p.off);
    if (n < 0x20 || (n >= 0x70 && n <= 0x77)) return far_ptr(ROM, IRET_STUB);
    if (n >= 0x20 && n <= 0x3F) return far_ptr(ROM, (uint16_t)(DOS_STUBS + (n - 0x20) * 4));
    return far_ptr(0, 0);
}

FarPtr rom_vector(uint8_t n) { return stub_address(n); }

// With a colour adapter the bits add up to 4463h, with a monochrome one to 4473h. The port counts
// must match the port addresses reset_bios writes to the BIOS data area.
static uint16_t equipment_word(const Hardware& hw) {
    uint16_t w = 0x0001 | 0x0002 | 0x0040;  // diskettes, coprocessor, two drives
    w |= is_mono(hw.adapter) ? 0x0030 : 0x0020;
    w |= 2u << 9;                            // two serial ports
    w |= 1u << 14;                           // one printer
    return w;
}

// Takes the machine's make-up from st().hw, which must be set before the call, and writes the
// vectors, ROM bytes and BIOS data area from it.
void reset_bios() {
    State& s = st();
    const Hardware& hw = s.hw;
    // ROM: IRET everywhere a stub lives, the configuration table, date, model.
    set_mem8(ROM, IRET_STUB, 0xCF);
    for (int n = 0; n < 256; ++n) {
        FarPtr v = stub_address((uint8_t)n);
        set_vector((uint8_t)n, v);
        // Vectors at 0000:0000 must be skipped: the byte there belongs to the interrupt vector
        // table itself, and CFh would change vector 0.
        if (v.seg == ROM) set_mem8(v.seg, v.off, 0xCF);
    }
    for (const Stub& stb : BIOS_STUBS) set_handler(far_ptr(ROM, stb.off), stb.handler);
    // The first two bytes are the length word, 8, which counts the bytes after itself: 10 in all.
    const uint8_t table[10] = {8, 0, hw.model, hw.submodel, hw.bios_revision, 0x70, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) set_mem8(ROM, (uint16_t)(CONFIG_TABLE + i), table[i]);
    // A date shorter than 8 characters is filled with zeros; a longer one is cut, so it cannot run
    // into the model byte.
    for (int i = 0; i < 8; ++i)
        set_mem8(ROM, (uint16_t)(0xFFF5 + i), i < (int)hw.rom_date.size() ? (uint8_t)hw.rom_date[i] : 0);
    set_mem8(ROM, 0xFFFD, 0x00);
    set_mem8(ROM, 0xFFFE, hw.model);
    set_mem8(ROM, 0xFFFF, 0x00);
    // Power-on jump at FFFF:0000 (F000:FFF0).
    set_mem8(ROM, 0xFFF0, 0xEA);
    set_mem16(ROM, 0xFFF1, 0xE05B);
    set_mem16(ROM, 0xFFF3, ROM);

    // BIOS data area.
    set_mem16(BDA_SEGMENT, BDA(com), 0x3F8);
    set_mem16(BDA_SEGMENT, (uint16_t)(BDA(com) + 2), 0x2F8);
    set_mem16(BDA_SEGMENT, BDA(lpt), 0x378);
    set_mem16(BDA_SEGMENT, BDA(equipment), equipment_word(hw));
    set_mem16(BDA_SEGMENT, BDA(memory_kb), hw.conventional_kb);
    // Head equal to tail means an empty keyboard ring; start and end bound it, the end being one
    // past its last byte.
    set_mem16(BDA_SEGMENT, BDA(key_head), BDA(key_buffer));
    set_mem16(BDA_SEGMENT, BDA(key_tail), BDA(key_buffer));
    set_mem16(BDA_SEGMENT, BDA(key_start), BDA(key_buffer));
    set_mem16(BDA_SEGMENT, BDA(key_end), (uint16_t)(BDA(key_buffer) + sizeof(BiosDataArea::key_buffer)));
    for (int i = 0; i < 3; ++i) set_mem8(BDA_SEGMENT, (uint16_t)(BDA(lpt_timeout) + i), 20);
    for (int i = 0; i < 4; ++i) set_mem8(BDA_SEGMENT, (uint16_t)(BDA(com_timeout) + i), 1);
    set_mem16(BDA_SEGMENT, BDA(reset_flag), 0x1234);
    video_bda_for_mode(is_mono(hw.adapter) ? 7 : 3, true);
    refresh_bda_ticks();

    // The video ROM of EGA and VGA.
    if (is_ega(hw.adapter) || hw.adapter == Adapter::vga) {
        uint8_t size = hw.adapter == Adapter::vga ? 0x40 : 0x20;
        set_mem8(0xC000, 0, 0x55);
        set_mem8(0xC000, 1, 0xAA);
        set_mem8(0xC000, 2, size);
        set_mem8(0xC000, 3, 0xE9);
        const char* text = hw.adapter == Adapter::vga ? " IBM VGA Compatible BIOS " : " IBM EGA BIOS ";
        for (size_t i = 0; text[i]; ++i) set_mem8(0xC000, (uint16_t)(0x1E + i), (uint8_t)text[i]);
    }
}

// ---------------------------------------------------------------------------
// INT 11h, 12h

void int11(Registers& r) { r.ax = bda16(BDA(equipment)); }
// INT 11h and 12h answer from the BIOS data area, so a change made there after reset_bios shows in
// the result.
void int12(Registers& r) { r.ax = bda16(BDA(memory_kb)); }

// ---------------------------------------------------------------------------
// INT 15h

namespace {

bool at_class() { return st().hw.has_system_config_table; }

void unsupported15(Registers& r) {
    set_hi(r.ax, 0x86);
    set_carry(r);
}

void i15_a20(Registers& r) {  // AH=24h
    switch (lo(r.ax)) {
    case 0: set_a20(false); set_hi(r.ax, 0); clear_carry(r); return;
    case 1: set_a20(true); set_hi(r.ax, 0); clear_carry(r); return;
    case 2: r.ax = a20() ? 1 : 0; clear_carry(r); return;
    case 3: r.ax = 0; r.bx = 0x0003; clear_carry(r); return;
    default: unsupported15(r);
    }
}

void i15_wait(Registers& r) {  // AH=86h
    // CX:DX is the wait in microseconds: CX=000Fh, DX=4240h is 1,000,000, one second of the
    // simulated clock.
    advance_clock_us(((uint32_t)r.cx << 16) | r.dx);
    clear_carry(r);
    set_hi(r.ax, 0);
}

// The descriptor keeps the base in two places: bytes 00h 00h 10h with high byte 00h give
// 00100000h, the 1 MB mark.
uint32_t descriptor_base(const uint8_t (&base)[3], uint8_t base_high) {
    return (uint32_t)base[0] | ((uint32_t)base[1] << 8) | ((uint32_t)base[2] << 16) | ((uint32_t)base_high << 24);
}

void i15_move(Registers& r) {  // AH=87h: ES:SI -> GDT, CX words
    // 8000h words are 64 KB, the most one call moves; CX=0 passes and copies nothing.
    if (r.cx > 0x8000) {
        set_hi(r.ax, 0x01);
        set_carry(r);
        return;
    }
    BlockMoveTable t;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&t);
    for (uint16_t i = 0; i < sizeof t; ++i) bytes[i] = mem8(r.es, (uint16_t)(r.si + i));
    uint32_t src = descriptor_base(t.source_base, t.source_base_high);
    uint32_t dst = descriptor_base(t.target_base, t.target_base_high);
    uint32_t n = (uint32_t)r.cx * 2;
    std::vector<uint8_t> buf(n);
    // The whole source is read before the first byte is written, so overlapping ranges copy
    // correctly.
    for (uint32_t i = 0; i < n; ++i) buf[i] = read_physical(src + i);
    for (uint32_t i = 0; i < n; ++i) write_physical(dst + i, buf[i]);
    set_hi(r.ax, 0);
    clear_carry(r);
    set_zero(r);
}

void i15_ext_size(Registers& r) {  // AH=88h
    uint32_t kb = st().hw.extended_kb;
    // AX holds at most FFFFh, so 65536 KB or more is reported as 65535 instead of wrapping to a
    // small number.
    r.ax = (uint16_t)(kb > 0xFFFF ? 0xFFFF : kb);
    clear_carry(r);
}

void i15_config(Registers& r) {  // AH=C0h
    // int15 lets AH=C0h through on machines that are not AT class, so the check has to be made
    // here.
    if (!st().hw.has_system_config_table) {
        unsupported15(r);
        return;
    }
    r.es = ROM;
    r.bx = CONFIG_TABLE;
    set_hi(r.ax, 0);
    clear_carry(r);
}

const ServiceEntry INT15[] = {
    {0x24, i15_a20}, {0x86, i15_wait}, {0x87, i15_move}, {0x88, i15_ext_size}, {0xC0, i15_config},
};

}  // namespace

void int15(Registers& r) {
    uint8_t ah = hi(r.ax);
    // A PC or XT BIOS knows none of these but the configuration call.
    if (!at_class() && ah != 0xC0) {
        unsupported15(r);
        return;
    }
    if (!dispatch(INT15, sizeof INT15 / sizeof INT15[0], ah, r)) unsupported15(r);
}

// ---------------------------------------------------------------------------
// INT 17h: printers as the BDA lists them; LPT1 prints into the printer log.

void int17(Registers& r) {
    uint16_t n = r.dx;
    if (n > 2 || bda16((uint16_t)(BDA(lpt) + n * 2)) == 0) return;
    State& s = st();
    switch (hi(r.ax)) {
    case 0x00:
        // Only LPT1 keeps characters, and only while the status bits in 29h are clear: status 90h
        // prints, 20h does not. The status goes back in AH either way.
        if (n == 0 && (s.printer_status & 0x29) == 0) s.printer += (char)lo(r.ax);
        set_hi(r.ax, s.printer_status);
        return;
    case 0x01:
    case 0x02:
        set_hi(r.ax, s.printer_status);
        return;
    default:
        return;
    }
}

void set_printer_status(uint8_t status) { st().printer_status = status; }
const std::string& printer_bytes() { return st().printer; }

// ---------------------------------------------------------------------------
// INT 1Ah

namespace {

// Holds for 0 to 99: 59 becomes (5 << 4) | 9 = 59h.
uint8_t bcd(unsigned v) { return (uint8_t)(((v / 10) << 4) | (v % 10)); }

void i1a_ticks(Registers& r) {
    read_clock_us();
    refresh_bda_ticks();
    uint32_t t = (uint32_t)mem16(BDA_SEGMENT, BDA(ticks)) | ((uint32_t)mem16(BDA_SEGMENT, (uint16_t)(BDA(ticks) + 2)) << 16);
    r.cx = (uint16_t)(t >> 16);
    r.dx = (uint16_t)t;
    // The midnight flag is reported once and then cleared, so the next call does not count the
    // same day change twice.
    set_lo(r.ax, st().midnight ? 1 : 0);
    st().midnight = false;
}

void i1a_set_ticks(Registers& r) {
    uint64_t ticks = ((uint32_t)r.cx << 16) | r.dx;
    // 1800B0h ticks make a day of 86,400,000,000 microseconds; a count of C0058h, half of that,
    // sets the clock to 43,200,000,000, noon.
    st().time_us = ticks * 86400000000ull / 0x1800B0;
    refresh_bda_ticks();
}

void i1a_rtc_time(Registers& r) {
    uint64_t us = read_clock_us();
    unsigned sec = (unsigned)(us / 1000000);
    // 13:45:30 is second 49530 of the day and gives CX=1345h, DX=3000h.
    r.cx = make_word(bcd(sec / 3600), bcd(sec / 60 % 60));
    r.dx = make_word(bcd(sec % 60), 0);
    clear_carry(r);
}

void i1a_rtc_date(Registers& r) {
    uint16_t y;
    uint8_t m, d;
    current_date(y, m, d);
    r.cx = make_word(bcd(y / 100), bcd(y % 100));
    r.dx = make_word(bcd(m), bcd(d));
    clear_carry(r);
}

const ServiceEntry INT1A[] = {
    {0x00, i1a_ticks}, {0x01, i1a_set_ticks}, {0x02, i1a_rtc_time}, {0x04, i1a_rtc_date},
};

}  // namespace

void int1a(Registers& r) {
    uint8_t ah = hi(r.ax);
    // The tick calls 00h and 01h also work on a PC or XT; from 02h on an AT class machine is
    // needed, and the call fails with carry without it.
    if (ah >= 0x02 && !at_class()) {
        set_carry(r);
        return;
    }
    dispatch(INT1A, sizeof INT1A / sizeof INT1A[0], ah, r);
}

}  // namespace sim
