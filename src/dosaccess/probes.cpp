// Hardware probes: the display adapter and its height, the VGA's readable
// graphics controller, the CMOS extended memory size and MS-Windows.
#include "dosaccess/probes.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "dosaccess/layout/bios_data_area.h"
#include "dosaccess/services.h"

namespace {

// Display codes of INT 10h AX=1A00h.
DisplayAdapter adapter_of_display_code(uint8_t code, bool& known) {
    known = true;
    switch (code) {
    case 0x01: return ADAPTER_MDA;
    case 0x02: return ADAPTER_CGA;
    case 0x04: return ADAPTER_EGA;
    case 0x05: return ADAPTER_EGA_MONO;
    case 0x07:
    case 0x08: return ADAPTER_VGA;
    case 0x0A:
    case 0x0B:
    case 0x0C: return ADAPTER_MCGA;
    default: known = false; return ADAPTER_CGA;
    }
}

}  // namespace

// The video BIOS is asked from the newest interface down: the display
// combination call (VGA, MCGA), the EGA information call, and last the
// equipment word and video mode of the BIOS data area. A Hercules card
// answers like an MDA here (identified_adapter tells them apart).
DisplayAdapter display_adapter() {
    uint8_t code;
    if (display_combination(code)) {
        bool known;
        DisplayAdapter a = adapter_of_display_code(code, known);
        if (known) return a;
    }
    uint16_t ega = ega_information();
    if (lo(ega) != 0x10) {
        if (hi(ega) == 1) return ADAPTER_EGA_MONO;
        if (lo(ega) == 0) return ADAPTER_EGA_64K;
        return ADAPTER_EGA;
    }
    uint16_t equipment = peek_word(BDA_SEGMENT, offsetof(BiosDataArea, equipment));
    if ((equipment & 0x30) == 0x30 || peek_byte(BDA_SEGMENT, offsetof(BiosDataArea, video_mode)) == 7) return ADAPTER_MDA;
    return ADAPTER_CGA;
}

namespace {

// Bit 7 of port 3BAh changes within a frame (20 ms at 50 Hz) on a Hercules
// card. The poll ends at the first change, after two BIOS clock ticks
// (55 to 110 ms), or after 65535 reads (over 60 ms on the ISA bus, where a
// read takes about a microsecond) should the clock not run.
bool vertical_retrace_toggles() {
    const uint16_t STATUS_PORT = 0x3BA;
    uint16_t start = peek_word(BDA_SEGMENT, offsetof(BiosDataArea, ticks));
    uint8_t first = (uint8_t)(port_in(STATUS_PORT) & 0x80);
    for (uint16_t i = 0; i < 0xFFFF; ++i) {
        if ((uint8_t)(port_in(STATUS_PORT) & 0x80) != first) return true;
        if ((i & 0xFF) == 0 && (uint16_t)(peek_word(BDA_SEGMENT, offsetof(BiosDataArea, ticks)) - start) >= 2)
            return false;
    }
    return false;
}

}  // namespace

DisplayAdapter identified_adapter() {
    DisplayAdapter a = display_adapter();
    if (a == ADAPTER_MDA && vertical_retrace_toggles()) return ADAPTER_HERCULES;
    return a;
}

bool monochrome_adapter(DisplayAdapter a) {
    return a == ADAPTER_MDA || a == ADAPTER_HERCULES || a == ADAPTER_EGA_MONO;
}

uint16_t display_rows() {
    DisplayAdapter a = display_adapter();
    if (a != ADAPTER_EGA && a != ADAPTER_VGA && a != ADAPTER_MCGA) return 25;
    return (uint16_t)(font_last_row() + 1);
}

bool ega_bios_present() {
    uint8_t info = peek_byte(BDA_SEGMENT, offsetof(BiosDataArea, ega_info));
    uint16_t ega = ega_information();
    if (hi(ega) == 0xFF) return false;
    return hi(ega) == ((info >> 1) & 1) && lo(ega) == ((info >> 5) & 3);
}

// An EGA's graphics controller registers are write-only, a VGA's read
// back. The bit mask register is left at its normal FFh either way.
bool vga_present() {
    if (!ega_bios_present()) return false;
    port_out(0x3CE, 8);
    port_out(0x3CF, 0x01);
    port_out(0x3CE, 8);
    uint8_t value = port_in(0x3CF);
    port_out(0x3CE, 8);
    port_out(0x3CF, 0xFF);
    return value == 0x01;
}

namespace {

uint8_t cmos_read(uint8_t index) {
    interrupts_off();
    port_out(0x70, index);
    uint8_t value = port_in(0x71);
    interrupts_on();
    return value;
}

}  // namespace

uint16_t cmos_extended_kb() {
    if (!system_configuration_present() || snapshot.MachineId != AT_CLASS) return 0;
    uint8_t low = cmos_read(0x17);
    uint8_t high = cmos_read(0x18);
    return make_word(high, low);
}

bool windows_running() {
    if (snapshot.dos_major < 3) return false;
    uint8_t enhanced = lo(multiplex_call(0x1600).ax);
    bool running = enhanced != 0x00 && enhanced != 0x80;
    // Standard and real mode answer AX=4680h with AX=0000h.
    if (!running) running = multiplex_call(0x4680).ax == 0x0000;
    return running && !run_config.show_all;
}

