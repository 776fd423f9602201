// The first IBM PC (machine id FFh) with a monochrome adapter (text mode 7
// at B000h), 512 KB and two floppy drives, running DOS 2.11 with PRINT and
// MODE resident. No option ROMs, no extended memory, no multiplex.
#include "sim/machines/builds.h"
#include "sim/machines/machine_kit.h"

namespace machines {

void build_pc() {
    sim::MachineOptions o = demo_machine_options();
    o.dos_major = 2;
    o.dos_minor = 11;
    o.machine_id = 0xFF;
    o.cpu_family = 0;
    o.adapter = sim::Adapter::mda;
    o.conventional_kb = 512;
    o.extended_kb = 0;
    o.files = 8;
    o.buffers = 2;
    o.block_devices = 2;
    o.lastdrive = 2;
    o.residents = {
        {"PRINT", 0x0150, "", true, ""},
        {"MODE", 0x0030, "", true, " LPT1:=COM1"},
    };
    sim::Machine m = sim::build_basic_machine(o);
    uint16_t print = m.resident_psps[0], mode = m.resident_psps[1];
    hook(0x1C, print, 0x0110);
    hook(0x28, print, 0x0118);
    hook(0x17, mode, 0x0110);

    poke_word(BDA_SEGMENT, offsetof(BiosDataArea, com[1]), 0);  // COM1 only
    set_uart(0x3F8, 96, 0x03);
    no_memory(0x8000, 0xA000);  // 512 KB: nothing above
    no_memory(0xA000, 0xB000);
    no_memory(0xB800, 0xF000);
}

}  // namespace machines
