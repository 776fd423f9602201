// A small simulated PC for the memory map's tests: a basic machine gives the
// BIOS and DOS services and holds the screen array low in memory; the test
// then lays out the few structures its case needs in the work area from
// 3000h on and runs the walk itself.
#pragma once

#include <gtest/gtest.h>

#include "support/case_fixture.h"
#include "support/report_lines.h"
#include "support/program_state.h"

#include <cstdio>
#include <string>
#include <vector>

#include "devices/driver_state.h"
#include "sim/builder.h"
#include "sim/sim.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "interrupts/interrupts.h"
#include "memmap/memmap.h"
#include "memmap/walk_state.h"
#include "report/screen_array.h"
#include "console/console.h"

namespace memmap_test {

using support::joined;
using support::report;
using support::hex4;

const uint16_t WORK_AREA = 0x3000;




inline std::string dashes(int n) { return std::string(n, '-'); }

// The fields of a PSP the block lines show; the rest stays zero.
struct Psp {
    uint16_t top = 0, parent = 0x4000, env = 0;
    FarPtr terminate = {0, 0}, ctrl_break = {0, 0}, critical_error = {0, 0};
    uint16_t handles = 0;
    FarPtr handle_table = {0, 0};
    std::string tail;
    int tail_length = -1;  // -1: the tail's own length
};

inline void put_psp(uint16_t seg, const Psp& p) {
    sim::fill(far_ptr(seg, 0), sizeof(::Psp), 0);
    PspHeader h{};
    h.memory_top = p.top;
    h.terminate_address = p.terminate;
    h.ctrl_break_address = p.ctrl_break;
    h.critical_error_address = p.critical_error;
    h.parent_psp = p.parent;
    h.environment_segment = p.env;
    h.handle_table_size = p.handles;
    h.handle_table_address = p.handle_table;
    sim::put(far_ptr(seg, 0), h);
    // The tail as given, also past the PSP's 127 bytes.
    const uint16_t tail = offsetof(::Psp, tail);
    sim::put_byte(far_ptr(seg, offsetof(::Psp, tail_length)),
                  (uint8_t)(p.tail_length < 0 ? p.tail.size() : p.tail_length));
    sim::put_text(far_ptr(seg, tail), p.tail);
    sim::put_byte(far_ptr(seg, (uint16_t)(tail + p.tail.size())), 0x0D);
}

inline void clear_paragraphs(uint16_t from, uint16_t to) {
    for (uint32_t seg = from; seg < to; seg += 0x1000) {
        uint32_t n = (to - seg) >= 0x1000 ? 0x10000u : (to - seg) * 16u;
        sim::fill(far_ptr((uint16_t)seg, 0), n, 0);
    }
}

class MemmapTest : public support::CaseFixture {
protected:
    // A basic machine of the DOS version and INT 12h size; the snapshot
    // holds only what each test sets (first MCB 3000h, a current PSP that
    // owns nothing, an AT).
    void start(uint8_t dos_major = 5, uint8_t dos_minor = 0, uint16_t kb = 640) {
        sim::MachineOptions o;
        o.dos_major = dos_major;
        o.dos_minor = dos_minor;
        o.conventional_kb = kb;
        sim::build_basic_machine(o);
        support::reset_program_state();
        run_config.umb_scan_form = true;
        run_config.umb_start = 0xA000;
        run_config.umb_interval = 1;
        support::allocate_floor_screen_array();
        screen_array_reset();
        ASSERT_LT(screen_array_end(), WORK_AREA) << "the screen array must lie below the work area";
        allocated = true;

        snapshot.dos_major = dos_major;
        snapshot.dos_minor = dos_minor;
        snapshot.first_mcb = WORK_AREA;
        snapshot.current_psp = 0x9F00;
        snapshot.MachineId = 0xFC;
        ems_present = false;
        clear_paragraphs(WORK_AREA, 0xA000);
        sim::put_byte(far_ptr(0xA000, 0), 0);
        memmap_cycle_reset();
    }
    void TearDown() override {
        if (allocated) screen_array_release();
        allocated = false;
    }

    static uint32_t screen_array_end() { return support::screen_array_end(); }

    bool allocated = false;
};

}  // namespace memmap_test
