// The demo machines: named simulated PCs that `quarn --machine NAME` runs
// and the tests use. Each build function starts the simulated PC afresh and
// lays out a whole, consistent machine with DOS, ending with the program
// QUARN as the current process (its command tail empty; the caller sets it).
#pragma once

#include <string>
#include <vector>

namespace machines {

struct MachineEntry {
    const char* name;
    const char* description;   // one line, for --list-machines
    void (*build)();
};

// All machines; the first is the default one.
const std::vector<MachineEntry>& all_machines();
// The machine of that name, nullptr when there is none.
const MachineEntry* find_machine(const std::string& name);
const MachineEntry& default_machine();

}  // namespace machines
