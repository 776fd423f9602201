// Small helpers for the simulated PC's own tests.
#pragma once

#include <stdint.h>

#include <string>

#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "sim/builder.h"
#include "sim/sim.h"

// Calls interrupt n with AX (and optionally BX, CX, DX) and returns the
// registers as the interrupt left them.
inline Registers intr(uint8_t n, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    return interrupt_call(n, ax, bx, cx, dx);
}

// The basic machine with one option changed through a lambda.
template <class F>
inline sim::Machine machine_with(F change) {
    sim::MachineOptions o;
    change(o);
    return sim::build_basic_machine(o);
}

// DOS call with DS:DX pointing at an ASCIIZ name placed in the transfer
// buffer.
inline Registers dos_name_call(uint16_t ax, const std::string& name, uint16_t cx = 0) {
    FarPtr t = transfer_buffer();
    sim::put_asciiz(t, name);
    Registers r{};
    r.ax = ax;
    r.cx = cx;
    r.ds = t.seg;
    r.dx = t.off;
    call_interrupt(0x21, r);
    return r;
}
