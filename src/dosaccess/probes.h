// Facts DOS does not give: the display, the VGA, the CMOS set-up, MS-Windows.
#pragma once

#include <stdint.h>

enum DisplayAdapter : uint8_t {
    ADAPTER_MDA, ADAPTER_HERCULES, ADAPTER_CGA, ADAPTER_EGA_MONO, ADAPTER_EGA_64K, ADAPTER_EGA,
    ADAPTER_MCGA, ADAPTER_VGA
};

// Classifies the adapter from the BIOS answers (INT 10h 1A00h, 12h, BDA).
DisplayAdapter display_adapter();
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
