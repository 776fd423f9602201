// A machine shaped like DOSBox 0.74's DOS (5.00): its second file table
// claims 100 entries at 00A6:0000 and so runs over the first MCB at 016Fh,
// its EMS manager is no device of the chain (only the name at offset 0Ah
// of the INT 67h segment says it is there), and its upper memory is one
// free block at D000h that the "SC" block at 9FFFh links to.
#include "sim/machines/builds.h"
#include "sim/machines/machine_kit.h"

namespace machines {

void build_dosbox() {
    sim::MachineOptions o = demo_machine_options();
    o.dos_major = 5;
    o.dos_minor = 0;
    o.machine_id = 0xFC;
    o.cpu_family = 4;
    o.adapter = sim::Adapter::vga;
    o.conventional_kb = 640;
    o.extended_kb = 15360;
    o.xms = true;
    o.ems = true;
    o.ems_device_header = false;
    o.ems_frame = 0xE000;
    o.upper_memory = sim::UpperMemory::unlinked;
    o.umb_start = 0xD000;
    o.umb_paras = 0x0FFF;
    sim::Machine m = sim::build_basic_machine(o);
    // The second file table: a header that claims 100 entries of 59 bytes
    // from two paragraphs below the first MCB.
    FarPtr second = far_ptr((uint16_t)(m.first_mcb - 2), 0);
    sim::put_far(m.first_sft, second);
    sim::put_far(second, sim::END_OF_CHAIN);
    sim::put_word(far_ptr(second.seg, 4), 100);
    sim::write_option_rom(0xC000, 0x40, "VGA BIOS");
    no_memory(0xB000, 0xB800);
}

}  // namespace machines
