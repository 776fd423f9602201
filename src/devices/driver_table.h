// The drivers of the device chain, one record each, as the last full walk
// found them: in chain order, or by header address when the drivers are
// listed under the memory areas.
#pragma once

#include <stdint.h>
#include "base/text.h"

struct DriverEntry {
    Text8 name;               // character device: its name; block device:
                              // "BLOCK  " and the last hex digit of its units
    uint16_t header_segment;
    uint16_t header_offset;
    Text30 port_remark;       // COM and LPT devices: base address or "not used"
    Text79 detail_line_1;     // serial ports: line settings
    Text79 detail_line_2;     // COM and LPT ports: time-out value
    uint16_t attributes;
    uint16_t strategy;
    uint16_t interrupt;
    Text35 attribute_names;   // names of the set attribute bits, each + blank
};

const int16_t DRIVER_TABLE_SIZE = 41;

struct DriverTable {
    DriverEntry entry[DRIVER_TABLE_SIZE];
    int16_t last_index;       // -1 when empty
};

// Every walk empties it first; the pre-scan leaves it empty.
extern DriverTable driver_table;
