// The demo machines' own consistency checks find what they are for: a
// container whose chain does not fill it, a high system block whose
// sub-blocks do not fit, vectors into free memory or at no code, and a
// broken chain that only the memory manager names.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "sim/builder.h"
#include "sim/sim.h"
#include "sim/machines/machine_check.h"
#include "sim/machines/machines.h"

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "\n  " + l;
    return s;
}

}  // namespace

TEST(MachineCheck, FindsWhatBreaksADemoMachine) {
    struct Case {
        const char* machine;
        std::function<void()> damage;
        const char* fault;
    } cases[] = {
        // The free block that ends the first container is one paragraph short.
        {"at386", [] { poke_word(0xCF48, 3, 0x00B5); }, "container CC00: no MCB at CFFE"},
        // The last block of the second container ends before the container.
        {"at386", [] { poke_word(0xE2BA, 3, 0x0D44); },
         "container E000: chain ends at EFFF, before its end F000"},
        // SETVER's sub-block claims more than its block holds.
        {"at386", [] { poke_word(0xCC02, 3, 0x0018); },
         "system block CC01: sub-blocks end at CC1B, the block at CC1A"},
        // A program loaded high whose owner word names no PSP.
        {"at386", [] { poke_word(0xCE47, 1, 0x1234); },
         "MCB CE47: owner 1234 is not the PSP of a program block"},
        // A vector left pointing into memory that was freed.
        {"at386", [] { sim::set_vector(0x60, far_ptr(0xCF49, 0)); },
         "vector 60h at CF49:0000 points into free memory (block CF48)"},
        // A vector into a resident's block where no code of it lives.
        {"at386", [] { sim::set_vector(0x61, far_ptr(0xCC21, 0x0300)); },
         "vector 61h at CC21:0300: no handler lives there"},
        // A vector into the adapter segment outside every ROM and block.
        {"xt", [] { sim::set_vector(0x62, far_ptr(0xD000, 0)); },
         "vector 62h at D000:0000 points outside every memory block"},
        // The chain only the memory manager names breaks.
        {"qemm", [] { poke_byte(0xCE2D, 0, 'X'); }, "upper memory chain from the manager: no MCB at CE2D"},
    };
    for (const Case& c : cases) {
        machines::find_machine(c.machine)->build();
        ASSERT_TRUE(machines::machine_faults().empty()) << c.machine << joined(machines::machine_faults());
        c.damage();
        // The fault itself; what follows from it may come with it.
        std::vector<std::string> faults = machines::machine_faults();
        EXPECT_NE(std::find(faults.begin(), faults.end(), c.fault), faults.end())
            << c.machine << ": " << c.fault << joined(faults);
    }
}
