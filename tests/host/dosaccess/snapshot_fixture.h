// What the snapshot tests and the debug screen tests share: a basic machine
// of a DOS version with the version gate's part of the snapshot done, and
// texts of what the screens show.
#pragma once

#include <string>

#include "sim/builder.h"
#include "sim/sim.h"
#include "support/program_state.h"
#include "support/report_lines.h"
#include "base/run_config.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "console/console.h"

namespace snapshot_test {

template <uint16_t N>
inline std::string str(const Text<N>& t) {
    return std::string(t.ch, t.length());
}

using support::address;
using support::hex4;

inline bool same(FarPtr a, FarPtr b) { return a.seg == b.seg && a.off == b.off; }

inline std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// A row of the step screen: the label, and from column 30 its state.
inline std::string step(const std::string& label, const std::string& state) {
    return label + std::string(29 - label.size(), ' ') + state;
}

// The largest free block of the memory control block chain, in paragraphs.
inline uint16_t largest_free(uint16_t mcb) {
    uint16_t largest = 0;
    for (int n = 0; n < 1000; ++n) {
        McbHeader b = sim::read_mcb(mcb);
        if (b.owner == 0 && b.size > largest) largest = b.size;
        if (b.signature == 'Z') break;
        mcb = (uint16_t)(mcb + b.size + 1);
    }
    return largest;
}

// A basic machine of the version, with the version gate's part of the
// snapshot done.
inline const sim::Machine& start(uint8_t major, uint8_t minor, sim::MachineOptions o = {}) {
    o.dos_major = major;
    o.dos_minor = minor;
    sim::build_basic_machine(o);
    console_init();
    run_config = RunConfig();
    snapshot = DosSnapshot();
    DosVersion v = dos_version();
    snapshot.dos_major = v.major;
    snapshot.dos_minor = v.minor;
    return sim::basic_machine();
}

}  // namespace snapshot_test
