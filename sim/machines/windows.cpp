// A DOS box inside MS-Windows 3.1 in enhanced mode (INT 2Fh AX=1600h
// answers 3.10) on a 486 with 16 MB: DOS 6.22 high, HIMEM and EMM386 with
// the page frame at E000h, upper memory linked at CC00h with MOUSE and
// DOSKEY loaded high, SMARTDRV and WIN below the program. MSCDEX (high)
// serves the CD-ROM drive D:, E: is a network drive and F: a SUBST of
// C:\WINDOWS\SYSTEM; the video BIOS has a VESA extension 1.2.
#include "sim/machines/builds.h"
#include "sim/machines/machine_kit.h"

namespace machines {

void build_windows() {
    sim::MachineOptions o = dos622_machine_options(15360);
    o.xms = true;
    o.ems = true;
    o.ems_frame = 0xE000;
    o.dos_high = true;
    o.hma_free = 0x0A20;
    o.upper_memory = sim::UpperMemory::linked;
    o.umb_start = 0xCC00;
    o.umb_paras = 0x13FF;
    o.windows = true;
    o.files = 60;
    o.buffers = 30;
    o.residents = {{"SMARTDRV", 0x0290, "C:\\DOS\\SMARTDRV.EXE", true, " 2048 1024"}};
    o.cpu_family = 4;
    o.cpuid_signature = 0x0480;     // a 486 DX4, family 4 model 8 stepping 0
    o.vesa_version = 0x0102;
    o.vesa_oem = "ORVIDEO SVGA BIOS";
    o.lastdrive = 8;                // H:
    sim::Machine m = sim::build_basic_machine(o);
    uint16_t smartdrv = m.resident_psps[0];

    uint16_t mouse = sim::load_resident({"MOUSE", 0x0220, "C:\\DOS\\MOUSE.COM", true, ""}, m.umb_first);
    uint16_t doskey = sim::load_resident({"DOSKEY", 0x0100, "C:\\DOS\\DOSKEY.COM", true, ""}, m.umb_first);
    hook(0x13, smartdrv, 0x0120);
    hook(0x33, mouse, 0x0110);
    sim::install_mux_id(far_ptr(doskey, 0x0110), 0x48);
    hook(0x21, doskey, 0x0118);
    // D: a CD-ROM drive of MSCDEX (loaded high), E: a network drive, F: SUBST.
    uint16_t mscdex = sim::load_resident({"MSCDEX", 0x0100, "C:\\DOS\\MSCDEX.EXE", true, " /D:CD001"}, m.umb_first);
    sim::install_mscdex(far_ptr(mscdex, 0x0110), 3, 1);
    set_drive(3, CDS_NETWORK | CDS_PHYSICAL, "D:\\");
    set_drive(4, CDS_NETWORK, "\\\\SERVER\\DATA");
    set_drive(5, CDS_SUBST | CDS_PHYSICAL, "C:\\WINDOWS\\SYSTEM");

    open_file(0, {1, "386SPART.PAR", m.resident_psps[1], 2, 8388608});
    set_uart(0x3F8, 12, 0x03);
    sim::write_option_rom(0xC800, 0x20, "FIXED DISK BIOS ");
    no_memory(0xB000, 0xB800);
}

}  // namespace machines
