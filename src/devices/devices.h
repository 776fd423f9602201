// The device driver chain report: the walk from the NUL device and the two
// ways its drivers reach the report.
#pragma once

#include <stdint.h>

// Walks the chain from the snapshot's NUL device. With driver_prescan set it
// only checks the chain's start and sets ems_present; otherwise it rebuilds
// driver_table (sorted by address unless drivers_alone). A faulty start
// turns sel_device_drivers off and reports it.
void walk_driver_chain();
// The stand-alone "DEVICE DRIVERS" section, in chain order.
void list_all_drivers();
// The lines of the drivers whose header lies in segment*16 ..
// segment*16 + paragraphs*16 - 1; nothing while drivers_alone is on.
void list_drivers_in_area(uint16_t segment, uint16_t paragraphs);
