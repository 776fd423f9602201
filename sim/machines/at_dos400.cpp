// A 286 AT with an EGA and 640 KB running MS-DOS 4.00 as its published
// source builds it, with FILES=20 and BUFFERS=20 (no /X): the long buffer
// record (01h at 0Ch, EMS mode FFh at 17h), one hash chain of all 20
// buffers in the BUFFERS= sub-block, its head's EMS page word 0000h.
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
    o.buffers = 20;
    o.buffer_hash_chains = 1;
    o.buffer_head_page = 0x0000;
    o.residents = {{"MOUSE", 0x0230, "C:\\MOUSE\\MOUSE.COM", true, ""}};
    sim::Machine m = sim::build_basic_machine(o);
    hook(0x33, m.resident_psps[0], 0x0110);
    sim::write_option_rom(0xC800, 0x20, "AT FIXED DISK BIOS ");
    no_memory(0xB000, 0xB800);
    no_memory(0xCC00, 0xF000);
}

}  // namespace machines
