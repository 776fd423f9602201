// A machine shaped like DOSBox 0.74's DOS (5.00), its low memory laid out
// as DOSBox's (dosbox_memory.cpp): its file tables claim 100 entries each
// and run over the first MCB at 016Fh, its EMS manager is no device of the chain (only the name at offset 0Ah
// of the INT 67h segment says it is there), and its upper memory is one
// free block at D000h that the "SC" block at 9FFFh links to. Its FCB
// table is a block of 64 bytes in DOSBox's private area at C834h that
// claims 100 entries: from the second entry on they are the tables that
// follow it. Its disk buffers are one made-up buffer head at C83A:0000
// whose links are FFFFh, whatever BUFFERS says.
//
// Its drives are what DOSBox mounts, not what a PC has: no A: or B:, C:
// (the folder mounted) and Z: (DOSBox's own, no free space). Its directory
// structures keep one entry, for C:, with no flags, and LASTDRIVE reads 1;
// IOCTL 4409h answers for the mounted drives only, error 0Fh for the other
// letters, and AH=0Eh says there are 26. Its DOS says it is in the HMA
// (AX=3306h DH=10h) while its XMS driver (revision 3.01) has no HMA. Its
// device chain is NUL and CON alone.
#include "sim/machines/builds.h"
#include "sim/machines/dosbox_memory.h"
#include "sim/machines/machine_kit.h"

namespace machines {

void build_dosbox() {
    sim::MachineOptions o = demo_machine_options();
    o.dos_major = 5;
    o.dos_minor = 0;
    o.machine_id = 0xFC;
    o.cpu_family = 4;
    o.cpuid_signature = 0x0402;     // a 486 with CPUID, as DOSBox's normal core says
    o.vesa_version = 0x0200;        // machine=svga_s3: an S3 Trio64 with 2 MB
    o.vesa_oem = "S3 Incorporated. Trio64";
    o.vesa_memory_64k = 32;
    o.ems_pages = 1024;             // 16 MB of EMS, handle 0 with 8 pages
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
    // The basic machine lays out the hardware and DOS's state; the low
    // memory, XMS and EMS are then DOSBox's own.
    sim::MachineOptions basic = o;
    basic.xms = false;
    basic.ems = false;
    basic.upper_memory = sim::UpperMemory::none;
    sim::build_basic_machine(basic);
    lay_dosbox_low_memory(o);
    sim::write_option_rom(0xC000, 0x40, "VGA BIOS");
    // The drives.
    sim::Dos& d = sim::dos();
    d.drives.assign(26, sim::Dos::Drive());
    for (sim::Dos::Drive& v : d.drives) v.present = false;
    sim::Dos::Drive& c = d.drives[2];
    c.present = true;
    c.sectors_per_cluster = 127;
    c.bytes_per_sector = 512;
    c.clusters = 0x3FFF;
    c.free_clusters = 0x0FBF;
    sim::Dos::Drive& z = d.drives[25];
    z = c;
    z.clusters = 0x4081;
    z.free_clusters = 0;
    d.lastdrive = 26;
    // DOSBox's DOS answers the network redirector's check (AX=1100h) and
    // MSCDEX's (AX=1500h: no CD-ROM drive unless one is mounted) with
    // AL=FFh; AX=150Bh says no drive is a CD-ROM. Its code is in DOSBox's
    // private area.
    sim::install_resident(0x2F, far_ptr(0xC800, 0x0100), [](Registers& r) {
        if (r.ax == 0x1100) {
            set_lo(r.ax, 0xFF);
            return true;
        }
        if (r.ax == 0x1500) {
            set_lo(r.ax, 0xFF);
            r.bx = 0;
            return true;
        }
        if (r.ax == 0x150B) {
            r.ax = 0;
            r.bx = 0xADAD;
            return true;
        }
        return false;
    });
    // DOSBox's INT 2Fh entry is a callback in its BIOS segment.
    sim::move_service(0x2F, far_ptr(0xF000, 0x15A0));
    d.true_flags = 0x10;
    d.xms_revision = 0x0301;
    d.xms_hma = false;
    no_memory(0xB000, 0xB800);
    // DOSBox's BIOS names itself (F000:E034 and E061, as DOSBox 0.74 has it).
    sim::put_text(far_ptr(0xF000, 0xE034), "The DOSBox Team");
    sim::put_text(far_ptr(0xF000, 0xE061), "DOSBox FakeBIOS v1.0");
    add_startup_files("dosbox");
}

}  // namespace machines
