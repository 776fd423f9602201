// Facts DOS does not give: the display, the VGA, the CMOS set-up, MS-Windows.
#pragma once

#include <stdint.h>

enum DisplayAdapter : uint8_t {
    ADAPTER_MDA, ADAPTER_HERCULES, ADAPTER_CGA, ADAPTER_EGA_MONO, ADAPTER_EGA_64K, ADAPTER_EGA,
    ADAPTER_MCGA, ADAPTER_VGA
};

// Classifies the adapter from the BIOS answers (INT 10h 1A00h, 12h, BDA).
// The BIOS answers alike for an MDA and a Hercules card: both are MDA here.
DisplayAdapter display_adapter();
// display_adapter, with an MDA told from a Hercules card by the card
// itself: bit 7 of a Hercules card's status port (3BAh) follows the
// vertical retrace, an MDA's stays as it is. On an MDA it polls the port
// for two ticks of the BIOS clock at most (some 110 ms): for the reports,
// not for every screen decision.
DisplayAdapter identified_adapter();
// The MDA, a Hercules card and an EGA on a monochrome display: text mode 7
// at B000h is all they show.
bool monochrome_adapter(DisplayAdapter a);
uint16_t display_rows();
bool ega_bios_present();
bool vga_present();
uint16_t cmos_extended_kb();
bool windows_running();

// An expanded memory manager found the standard way: the segment of the
// INT 67h vector holds the name "EMMXXXX0" at offset 0Ah (the device
// header of the manager's driver, linked into the chain or not).
bool ems_name_at_vector();
