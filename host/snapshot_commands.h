// quarn's snapshot commands: running on a captured machine, writing a
// snapshot of a simulated one, and comparing two snapshots.
#pragma once

#include <string>

#include "dosaccess/machine/snapshot_format.h"
#include "host/options.h"
#include "sim/machines/machines.h"

namespace host {

// Starts the simulated PC as the machine in the file; false (with a message
// on standard error) when the file cannot be used. info gets the capture's
// start-up facts.
bool start_snapshot_machine(const std::string& path, SnapshotInfo* info = nullptr);

// --save-snapshot FILE: the program captures the simulated machine (as
// QUARN /W does on DOS) and the file is moved to FILE. Exit code 0, or 2.
int save_snapshot_command(const machines::MachineEntry& machine, const Options& opt);

// --diff A B: the report lines that changed. 0 equal, 1 different, 2 a file
// cannot be used.
int diff_command(const std::string& a, const std::string& b);

}  // namespace host
