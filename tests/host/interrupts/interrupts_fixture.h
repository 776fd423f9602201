// A basic simulated PC with the report store ready, for the interrupts
// sections: tests set vectors and install residents, call a section and
// compare the report lines it emitted.
#pragma once

#include <gtest/gtest.h>

#include "support/case_fixture.h"
#include "support/report_lines.h"
#include "support/program_state.h"

#include <cstdio>
#include <string>
#include <vector>

#include "sim/builder.h"
#include "sim/sim.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "interrupts/interrupts.h"
#include "report/screen_array.h"
#include "console/console.h"

namespace interrupts_test {

using support::joined;
using support::report;
using support::hex4;

// Memory above the program's blocks that the basic machine leaves free:
// residents' code and signatures go here.
const uint16_t RESIDENT_SEG = 0x8000;

inline std::string hex2(unsigned v) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}
using support::address;



class InterruptsTest : public support::CaseFixture {
protected:
    // A basic machine; the snapshot holds the version and machine id.
    void start(uint8_t machine_id = 0xFC, uint16_t kb = 640, uint32_t extended_kb = 3072,
               uint8_t dos_major = 5, uint8_t dos_minor = 0) {
        sim::MachineOptions o;
        o.machine_id = machine_id;
        o.conventional_kb = kb;
        o.extended_kb = extended_kb;
        o.dos_major = dos_major;
        o.dos_minor = dos_minor;
        sim::build_basic_machine(o);
        support::reset_program_state();
        screen_array_allocate();
        screen_array_reset();
        allocated = true;
        snapshot.dos_major = dos_major;
        snapshot.dos_minor = dos_minor;
        snapshot.MachineId = machine_id;
    }
    void TearDown() override {
        if (allocated) screen_array_release();
        allocated = false;
    }

    bool allocated = false;
};

}  // namespace interrupts_test
