// What the device driver chain walk tells the rest of the cycle.
#pragma once

// An expanded memory manager's driver is in the chain (set by any walk,
// cleared by the cycle reset).
extern bool ems_present;
// The walk before the menu: checks the chain's start, records nothing.
extern bool driver_prescan;
