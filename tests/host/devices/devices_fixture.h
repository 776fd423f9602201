// A small simulated PC for the device driver tests: a basic machine gives
// the BIOS and DOS services and holds the screen array low in memory; a
// test lays out the device chain its case needs from 4000h on (or uses the
// machine's own chain) and calls the walk and the lists itself.
#pragma once

#include <gtest/gtest.h>

#include "support/case_fixture.h"
#include "support/report_lines.h"
#include "support/program_state.h"

#include <string>
#include <vector>

#include "devices/devices.h"
#include "devices/driver_state.h"
#include "devices/driver_table.h"
#include "sim/builder.h"
#include "sim/sim.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "report/screen_array.h"
#include "console/console.h"

namespace devices_test {

using support::joined;
using support::report;

// Headers below FIRST_MCB stand for drivers inside DOS.
const uint16_t WORK_AREA = 0x4000;
const uint16_t FIRST_MCB = 0x5000;



inline std::string blanks(int n) { return std::string(n, ' '); }

// The five lines the stand-alone section starts with.
inline std::vector<std::string> section_head() {
    return {"",
            "DEVICE DRIVERS",
            "DEV.NAME  ADDRESS      ATTR  STRAT  IRT",
            "OR UNITS  DEV.HEADER   DATA  PTR    PTR    REMARKS (n/u=not in use)",
            "--------  -----------  ----  -----  -----  -----------------------------------"};
}

inline std::vector<std::string> with_head(const std::vector<std::string>& rows) {
    std::vector<std::string> lines = section_head();
    lines.insert(lines.end(), rows.begin(), rows.end());
    return lines;
}

// One header of a test chain: a character device by name, or a block
// device when units is 0 or more.
struct Dev {
    FarPtr at;
    uint16_t attributes;
    std::string name;
    int units = -1;
    uint16_t strategy = 0x0012, interrupt = 0x0018;
};

class DevicesTest : public support::CaseFixture {
protected:
    void start(uint8_t dos_major = 5) {
        sim::MachineOptions o;
        o.dos_major = dos_major;
        o.dos_minor = dos_major == 3 ? 30 : 0;
        sim::build_basic_machine(o);
        prepare(dos_major);
    }
    // The program's state for a machine already built.
    void prepare(uint8_t dos_major) {
        support::reset_program_state();
        support::allocate_floor_screen_array();
        screen_array_reset();
        allocated = true;
        ASSERT_LE(screen_array_end(), WORK_AREA) << "the screen array must lie below the work area";
        snapshot.dos_major = dos_major;
        snapshot.first_mcb = FIRST_MCB;
        snapshot.nul_device = sim::basic_machine().nul;
        ems_present = false;
        driver_prescan = false;
        for (uint16_t seg = WORK_AREA; seg < 0x9000; seg = (uint16_t)(seg + 0x1000))
            sim::fill(far_ptr(seg, 0), 0x10000, 0);
    }
    void TearDown() override {
        if (allocated) screen_array_release();
        allocated = false;
    }

    // Writes the headers linked in this order, the last one ending the
    // chain, and makes the first the snapshot's NUL device.
    void chain(const std::vector<Dev>& devs) {
        for (size_t i = 0; i < devs.size(); ++i) {
            const Dev& d = devs[i];
            FarPtr next = i + 1 < devs.size() ? devs[i + 1].at : sim::END_OF_CHAIN;
            if (d.units >= 0)
                sim::write_block_device(d.at, next, d.attributes, d.strategy, d.interrupt, (uint8_t)d.units);
            else
                sim::write_device(d.at, next, d.attributes, d.strategy, d.interrupt, d.name);
        }
        snapshot.nul_device = devs.front().at;
    }

    void prescan() {
        driver_prescan = true;
        walk_driver_chain();
        driver_prescan = false;
    }

    static uint32_t screen_array_end() { return support::screen_array_end(); }

    bool allocated = false;
};

}  // namespace devices_test
