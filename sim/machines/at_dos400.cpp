// A 286 AT with an EGA and 640 KB running DOS 4.00 (before its corrective
// service disk): the short buffer record, 30 buffers in six hash chains.
#include "sim/machines/builds.h"
#include "sim/machines/machine_kit.h"

namespace machines {

void build_at_dos400() {
    sim::MachineOptions o = demo_machine_options();
    o.dos_major = 4;
    o.dos_minor = 0;
    o.machine_id = 0xFC;
    o.cpu_family = 2;
    o.adapter = sim::Adapter::ega_color;
    o.conventional_kb = 640;
    o.extended_kb = 0;
    o.files = 20;
    o.buffers = 30;
    o.buffer_hash_chains = 6;
    o.residents = {{"MOUSE", 0x0230, "C:\\MOUSE\\MOUSE.COM", true, ""}};
    sim::Machine m = sim::build_basic_machine(o);
    hook(0x33, m.resident_psps[0], 0x0110);
    sim::write_option_rom(0xC800, 0x20, "AT FIXED DISK BIOS ");
    no_memory(0xB000, 0xB800);
    no_memory(0xCC00, 0xF000);
}

}  // namespace machines
