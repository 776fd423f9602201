// An IBM PC XT (machine id FEh) with a CGA, 640 KB, a hard disk controller
// ROM at C800h and no extended memory, running DOS 3.30: PRINT, APPEND,
// GRAPHICS (which releases its environment) and a mouse driver resident.
// COM1 at 1200 baud 7E1 and LPT1; no second serial port.
#include "sim/machines/builds.h"
#include "sim/machines/machine_kit.h"

namespace machines {

void build_xt() {
    sim::MachineOptions o = demo_machine_options();
    o.dos_major = 3;
    o.dos_minor = 30;
    o.machine_id = 0xFE;
    o.cpu_family = 0;
    o.adapter = sim::Adapter::cga;
    o.conventional_kb = 640;
    o.extended_kb = 0;
    o.files = 20;
    o.fcbs = 4;
    o.buffers = 15;
    o.lastdrive = 5;
    o.block_devices = 3;
    o.residents = {
        {"PRINT", 0x0170, "C:\\DOS\\PRINT.COM", true, " /D:LPT1"},
        {"APPEND", 0x0120, "C:\\DOS\\APPEND.EXE", true, " C:\\DOS"},
        {"GRAPHICS", 0x00D0, "C:\\DOS\\GRAPHICS.COM", true, ""},
        {"MOUSE", 0x0210, "C:\\MOUSE\\MOUSE.COM", true, ""},
    };
    sim::Machine m = sim::build_basic_machine(o);
    uint16_t print = m.resident_psps[0], append = m.resident_psps[1], graphics = m.resident_psps[2],
             mouse = m.resident_psps[3];

    hook(0x1C, print, 0x0110);
    hook(0x28, print, 0x0118);
    sim::install_mux_id(far_ptr(print, 0x0120), 0x01);
    hook(0x21, append, 0x0110);
    sim::install_mux_id(far_ptr(append, 0x0118), 0xB7);
    hook(0x05, graphics, 0x0110);
    release_environment(graphics);
    hook(0x33, mouse, 0x0110);
    hook(0x10, mouse, 0x0118);

    open_file(0, {1, "SPOOL.TMP", print, 2, 2048});

    set_uart(0x3F8, 96, 0x1A);
    poke_word(BDA_SEGMENT, offsetof(BiosDataArea, com[1]), 0);  // no COM2
    sim::write_option_rom(0xC800, 0x10, "XT FIXED DISK CONTROLLER ");
    no_memory(0xA000, 0xB800);
    no_memory(0xC000, 0xC800);
    no_memory(0xCA00, 0xF000);
}

}  // namespace machines
