// The consistency check of the demo machines: the sim's check_machine() and
// the checks it does not make, for what the demo machines hold beyond a
// basic machine:
//   - container blocks ("UMB", "SC" with a chain inside) hold a chain that
//     fills them exactly, of blocks with valid owners and PSPs;
//   - a chain that only a memory manager's entry point names (QEMM's first
//     upper block) is walked like the others;
//   - every DOS system block ("SD") other than the first holds sub-blocks
//     that fill it exactly;
//   - every interrupt vector that points into memory above the first MCB
//     points into a block that is owned (not free, not outside every chain)
//     and at code a handler lives at.
#pragma once

#include <string>
#include <vector>

namespace machines {

// Every fault of the machine as it stands, one line each; empty when the
// machine is consistent.
std::vector<std::string> machine_faults();

}  // namespace machines
