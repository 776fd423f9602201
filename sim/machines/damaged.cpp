// DOS 5.0 on a 386 after a program ran wild: the MCB of a resident at the
// top of conventional memory (loaded there with the last-fit strategy) is
// overwritten, so the chain breaks after the free memory behind the
// program; and the device driver chain has been bent into a loop (COM4
// links back to AUX). DOS still allocates from the free block, which lies
// before the damage.
#include "sim/machines/builds.h"
#include "sim/machines/machine_kit.h"

namespace machines {

void build_damaged() {
    sim::MachineOptions o = demo_machine_options();
    o.dos_major = 5;
    o.dos_minor = 0;
    o.machine_id = 0xFC;
    o.adapter = sim::Adapter::vga;
    o.conventional_kb = 640;
    o.extended_kb = 3072;
    o.xms = true;
    o.dos_high = true;
    o.hma_free = 0x0E00;
    o.residents = {{"DOSKEY", 0x0110, "C:\\DOS\\DOSKEY.COM", true, ""}};
    o.block_devices = 4;
    sim::Machine m = sim::build_basic_machine(o);
    // C: does not answer (drive not ready); D: does.
    sim::dos().drives[2].error = 0x0015;

    // The resident at the top: its block ends the chain ('Z').
    const uint16_t top_paras = 0x0300;
    uint16_t top_mcb = (uint16_t)(m.top - top_paras - 1);
    sim::write_mcb(m.free_mcb, 'M', 0, (uint16_t)(top_mcb - m.free_mcb - 1));
    sim::write_mcb(top_mcb, 'Z', (uint16_t)(top_mcb + 1), top_paras, "TOPVIEW");
    sim::PspFields ps;
    ps.parent = m.command_psp;
    sim::write_psp((uint16_t)(top_mcb + 1), ps);
    // ... and what overwrote its header.
    sim::put_text(far_ptr(top_mcb, 0), std::string_view("\x13\x37\x00\x00\xC3", 5));

    std::vector<FarPtr> chain = sim::device_chain(m.nul);
    FarPtr aux = chain[3];
    DeviceHeader last = sim::get<DeviceHeader>(chain.back());
    last.next = aux;
    sim::put(chain.back(), last);
}

}  // namespace machines
