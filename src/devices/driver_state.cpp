#include "devices/driver_state.h"
#include "devices/driver_table.h"

bool ems_present;
bool driver_prescan;
DriverTable driver_table;
