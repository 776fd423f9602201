#include "devices/driver_state.h"

bool ems_present;
bool driver_prescan;
