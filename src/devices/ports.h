// Port details of the COM and LPT devices: base address and time-out from
// the BIOS data area, line settings from the UART.
#pragma once

#include <stdint.h>
#include "devices/driver_table.h"

// Fills port_remark and the detail lines of a COM or LPT entry (the walk
// has emptied them); other entries are left alone.
void port_step(DriverEntry& entry);
// Fills detail_line_1 with the settings of the UART at base.
void read_uart_settings(DriverEntry& entry, uint16_t base);
