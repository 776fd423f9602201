/*
 * Holds the driver walk's shared state and turns an entry's stored port record into display lines.
 */
#include "devices/driver_state.h"
#include "devices/driver_table.h"

bool ems_present;
bool driver_prescan;
constinit DriverTable driver_table;

namespace {
Text79 detail_line(const Text<79 - DETAIL_INDENT>& text, bool indented) {
    Text79 line;
    if (text.empty()) return line;
    if (indented) line.pad_to(DETAIL_INDENT);
    line += text;
    return line;
}
}  // namespace

Text79 detail_line_1(const PortDetails& d) { return detail_line(d.detail_1, d.indented); }
Text79 detail_line_2(const PortDetails& d) { return detail_line(d.detail_2, d.indented); }

// Once a walk empties the table, last_port is -1, so even a leftover port of 0 fails the test.
bool has_port_details(const DriverEntry& e) { return e.port >= 0 && e.port <= driver_table.last_port; }

PortDetails port_details(const DriverEntry& e) {
    return has_port_details(e) ? port_table.get((uint16_t)e.port) : PortDetails{};
}
