// A 286 AT with a VGA, 640 KB and 1 MB of extended memory, running DOS 5.0
// loaded high into the HMA by HIMEM; no upper memory and no EMS. DOSKEY,
// a mouse driver and SNAPSHOT (which releases its environment) resident.
#include "sim/machines/builds.h"
#include "sim/machines/machine_kit.h"

namespace machines {

void build_at_dos5() {
    sim::MachineOptions o = demo_machine_options();
    o.dos_major = 5;
    o.dos_minor = 0;
    o.machine_id = 0xFC;
    o.cpu_family = 2;
    o.adapter = sim::Adapter::vga;
    o.conventional_kb = 640;
    o.extended_kb = 1024;
    o.xms = true;
    o.dos_high = true;
    o.hma_free = 0x0F10;
    o.files = 30;
    o.buffers = 30;
    o.residents = {
        {"DOSKEY", 0x0110, "C:\\DOS\\DOSKEY.COM", true, ""},
        {"MOUSE", 0x0230, "C:\\DOS\\MOUSE.COM", true, ""},
        {"SNAPSHOT", 0x0090, "C:\\UTIL\\SNAPSHOT.COM", true, " /K:F12"},
    };
    sim::Machine m = sim::build_basic_machine(o);
    uint16_t doskey = m.resident_psps[0], mouse = m.resident_psps[1], snapshot = m.resident_psps[2];
    sim::install_mux_id(far_ptr(doskey, 0x0110), 0x48);
    hook(0x21, doskey, 0x0118);
    hook(0x33, mouse, 0x0110);
    hook(0x10, mouse, 0x0118);
    hook(0x09, snapshot, 0x0110);
    release_environment(snapshot);

    set_uart(0x3F8, 12, 0x03);
    set_uart(0x2F8, 12, 0x03);
    sim::write_option_rom(0xC800, 0x20, "FIXED DISK BIOS ");
    no_memory(0xB000, 0xB800);
    no_memory(0xCC00, 0xF000);
    add_startup_files("at-dos5");
}

}  // namespace machines
