// The drivers of the device chain, one record each, as the last full walk
// found them: in chain order, or by header address when the drivers are
// listed under the memory areas.
#pragma once

#include <stdint.h>
#include "base/text.h"
#include "dosaccess/code_table.h"

// The port details of a COM or LPT device. Only those devices have them,
// so the table keeps them apart from the entries, in fewer records, and in
// the sections' code memory rather than the data group. In the
// long form (drivers listed under their memory areas) a detail line's text
// starts after 37 blanks; the record keeps the text without them.
const uint16_t DETAIL_INDENT = 37;
struct PortDetails {
    Text30 port_remark{Zeroed{}};                // base address, "not used" or "special I/O port"
    Text<79 - DETAIL_INDENT> detail_1{Zeroed{}}; // serial ports: line settings
    Text<79 - DETAIL_INDENT> detail_2{Zeroed{}}; // COM and LPT ports: time-out value
    bool indented = false;              // the long form
};
// The detail lines as they are shown; empty when the port has none.
Text79 detail_line_1(const PortDetails& d);
Text79 detail_line_2(const PortDetails& d);

struct DriverEntry {
    Text8 name{Zeroed{}};     // character device: its name; block device:
                              // "BLOCK  " and the last hex digit of its units
    uint16_t header_segment = 0;
    uint16_t header_offset = 0;
    uint16_t attributes = 0;
    uint16_t strategy = 0;
    uint16_t interrupt = 0;
    int8_t port = 0;             // index into port_table, -1 none
};

const int16_t DRIVER_TABLE_SIZE = 41;
// COM1-COM4 and LPT1-LPT4 twice over (a driver that takes over a port's
// name adds its own entry); a port device past these gets no details.
const int16_t PORT_DETAILS_SIZE = 16;

struct DriverTable {
    DriverEntry entry[DRIVER_TABLE_SIZE];
    int16_t last_index = 0;   // -1 when empty
    int16_t last_port = 0;    // the last record of port_table in use, -1 when none
};

// The walk's port details: the first table of the sections' code memory.
constexpr CodeTable<PortDetails, PORT_DETAILS_SIZE> port_table{CODE_SECTIONS, 0};
static_assert(port_table.fits(), "the port details fit the sections' code memory");

// The names of the set attribute bits, each followed by a blank (made when
// a line needs them rather than kept for every entry).
Text35 attribute_names(uint16_t attributes);

// Whether an entry has port details, and what they are (empty texts when
// it has none).
bool has_port_details(const DriverEntry& e);
PortDetails port_details(const DriverEntry& e);

// Every walk empties it first; the pre-scan leaves it empty.
extern DriverTable driver_table;
