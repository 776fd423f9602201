#include "devices/driver_state.h"
#include "devices/driver_table.h"

bool ems_present;
bool driver_prescan;
DriverTable driver_table;

namespace {
const PortDetails no_port_details{};
}

const PortDetails& port_details(const DriverEntry& e) {
    return e.port >= 0 && e.port <= driver_table.last_port ? driver_table.ports[e.port] : no_port_details;
}
