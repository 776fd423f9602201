// A 386 with a VGA and 8 MB running DOS 6.22 with a QEMM-like memory manager
// (no EMS page frame) that provides the upper memory itself: the upper chain
// at CC00h is not linked to conventional memory, and only the manager's
// entry point (multiplex D2h, function 12h) names its first block. MOUSE,
// DOSKEY and SHARE are loaded high into it.
#include "sim/machines/builds.h"
#include "sim/machines/machine_kit.h"

namespace machines {

void build_qemm() {
    sim::MachineOptions o = dos622_machine_options(7168);
    o.qemm = true;
    o.qemm_mux_id = 0xD2;
    o.upper_memory = sim::UpperMemory::unlinked;
    o.umb_start = 0xCC00;
    o.files = 30;
    o.buffers = 20;
    o.residents = {{"SMARTDRV", 0x0290, "C:\\DOS\\SMARTDRV.EXE", true, ""}};
    sim::Machine m = sim::build_basic_machine(o);
    uint16_t smartdrv = m.resident_psps[0];

    // The manager's upper memory is its own: no link block at 9FFFh, the
    // last conventional block runs to the top.
    sim::write_mcb(m.free_mcb, 'Z', 0, (uint16_t)(m.top - m.free_mcb - 1));
    sim::fill(far_ptr((uint16_t)(m.top - 1), 0), 16, 0);

    uint16_t x = m.umb_first;
    uint16_t mouse = lay_program(x, {"MOUSE", 0x0220, "C:\\DOS\\MOUSE.COM", true, ""});
    uint16_t doskey = lay_program(x, {"DOSKEY", 0x0100, "C:\\DOS\\DOSKEY.COM", true, ""});
    uint16_t share = lay_program(x, {"SHARE", 0x0110, "C:\\DOS\\SHARE.EXE", true, " /L:40"});
    lay_free(x, 0xF000, 'Z');

    hook(0x13, smartdrv, 0x0120);
    hook(0x33, mouse, 0x0110);
    sim::install_mux_id(far_ptr(doskey, 0x0110), 0x48);
    hook(0x21, doskey, 0x0118);
    sim::install_share(far_ptr(share, 0x0110));

    set_uart(0x3F8, 12, 0x03);
    set_uart(0x2F8, 6, 0x03);
    sim::write_option_rom(0xC800, 0x20, "FIXED DISK BIOS ");
    no_memory(0xB000, 0xB800);
}

}  // namespace machines
