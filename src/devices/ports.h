// Port details of the COM and LPT devices: base address and time-out from
// the BIOS data area, line settings from the UART.
#pragma once

#include <stdint.h>
#include "devices/driver_table.h"

// Fills the port remark and the detail lines of the COM or LPT device of
// that name (empty on entry); for other devices they stay empty.
void port_step(const Text8& name, PortDetails& details);
// Fills detail_1 with the settings of the UART at base.
void read_uart_settings(PortDetails& details, uint16_t base);
