// A Pentium-class PC (as QEMU has it) with a VGA and 32 MB, running a kernel laid out as FreeDOS 1.4's
// high in the HMA with JemmEx-like memory management. It answers as kernel
// 2043 does: AH=30h 7.10 with OEM FDh and BL 2Bh (BH 10h for AL=01h, DOS
// in the HMA), AX=3306h 7.10 with DX 1000h, so QUARN needs /V there; no
// FCB table (the list of lists' FCB pointer is 0000:0000), FILES= in two
// sub-blocks, the disk buffers in the HMA, upper memory linked into the
// chain with the "SC" block reaching into the adapter segment, where the
// memory manager keeps its code at CD00h (and the vectors it took point).
#include <stddef.h>
#include "dosaccess/layout/file_table.h"
#include "sim/machines/builds.h"
#include "sim/machines/machine_kit.h"

namespace machines {

void build_freedos() {
    sim::MachineOptions o = demo_machine_options();
    o.dos_major = 7;
    o.dos_minor = 10;
    o.machine_id = 0xFC;
    // The processor QEMU gives the real kernel's runs: family 6 model 6
    // stepping 3, GenuineIntel.
    o.cpu_family = 5;
    o.cpuid_signature = 0x0663;
    o.adapter = sim::Adapter::vga;
    o.conventional_kb = 640;
    o.extended_kb = 31 * 1024;
    o.xms = true;
    o.dos_high = true;
    o.hma_free = 0x37CF;
    o.files = 20;
    o.file_blocks = {3, 12};
    o.buffers = 20;
    o.upper_memory = sim::UpperMemory::linked;
    o.umb_start = 0xCD2C;
    o.umb_paras = 0x32D3;
    // FreeDOS keeps no FCB table (and no FCBS= sub-block).
    o.fcb_table = false;
    sim::Machine m = sim::build_basic_machine(o);
    // The kernel opens AUX, CON and PRN for the PSP it keeps at 0060h, in
    // its own first file table.
    for (uint16_t i = 0; i < 3; ++i)
        sim::put_word(far_ptr(m.first_sft.seg, (uint16_t)(m.first_sft.off + sizeof(FileTableHeader) +
                                                          i * sizeof(SftEntryDos4) + offsetof(SftEntryDos4, named) +
                                                          offsetof(SftEntryNamePart, owner_psp))),
                      0x0060);
    sim::dos().oem = 0xFD;
    sim::dos().version_bl = 0x2B;
    // The memory manager's code between the VGA ROM and the first UMB, in
    // the "SC" block; the vectors it took point there.
    sim::write_option_rom(0xC000, 0x4E, "VGA BIOS");
    sim::fill(far_ptr(0xCD00, 0), 0x2C0, 0x90);
    for (uint8_t v : {0x06, 0x13, 0x15, 0x19, 0x4B}) hook(v, 0xCD00, (uint16_t)(0x10 + v));
    set_uart(0x3F8, 12, 0x03);
    no_memory(0xB000, 0xB800);
    add_startup_files("freedos");
}

}  // namespace machines
