// A 286 AT with an EGA (colour display), 640 KB and 1 MB of extended memory,
// running DOS 4.01 with SHARE, FASTOPEN, KEYB and a mouse driver. DOS 4
// keeps its system data in sub-blocks and its buffers behind a record.
#include "sim/machines/builds.h"
#include "sim/machines/machine_kit.h"

namespace machines {

void build_at_dos4() {
    sim::MachineOptions o = demo_machine_options();
    o.dos_major = 4;
    o.dos_minor = 1;
    o.machine_id = 0xFC;
    o.cpu_family = 2;
    o.adapter = sim::Adapter::ega_color;
    o.conventional_kb = 640;
    o.extended_kb = 1024;
    o.share = true;
    o.files = 30;
    o.fcbs = 8;
    o.buffers = 25;
    o.lastdrive = 5;
    o.stacks = 9;
    o.stack_size = 128;
    o.residents = {
        {"FASTOPEN", 0x0180, "C:\\DOS\\FASTOPEN.EXE", true, " C:=50"},
        {"KEYB", 0x01C0, "C:\\DOS\\KEYB.COM", true, " UK,437,C:\\DOS\\KEYBOARD.SYS"},
        {"MOUSE", 0x0230, "C:\\MOUSE\\MOUSE.COM", true, ""},
    };
    sim::Machine m = sim::build_basic_machine(o);
    uint16_t fastopen = m.resident_psps[0], keyb = m.resident_psps[1], mouse = m.resident_psps[2];
    hook(0x21, fastopen, 0x0110);
    hook(0x09, keyb, 0x0110);
    hook(0x16, keyb, 0x0118);
    hook(0x2F, keyb, 0x0120);
    hook(0x33, mouse, 0x0110);

    open_file(0, {1, "KEYBOARD.SYS", keyb, 0, 34566});
    set_uart(0x3F8, 12, 0x03);
    set_uart(0x2F8, 24, 0x07);
    sim::write_option_rom(0xC800, 0x20, "AT FIXED DISK BIOS ");
    no_memory(0xB000, 0xB800);
    no_memory(0xC400, 0xC800);
    no_memory(0xCC00, 0xF000);
}

}  // namespace machines
