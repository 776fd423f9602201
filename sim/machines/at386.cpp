// The default machine: a 386 with 8 MB and DOS 6.22 set up the usual way of
// its time. CONFIG.SYS:
//   DEVICE=HIMEM.SYS, DEVICE=EMM386.EXE RAM (page frame D000h), DOS=HIGH,UMB
//   DEVICEHIGH=SETVER.EXE, DEVICEHIGH=ANSI.SYS
//   FILES=40 FCBS=4 BUFFERS=20,8 LASTDRIVE=E STACKS=9,256
// AUTOEXEC.BAT: SMARTDRV, PRINT and CLIPSAVE (a resident with an alternate
// multiplex signature) in conventional memory; MOUSE, DOSKEY and KEYB
// loaded high. CLIPSAVE and MOUSE release their environments.
// Upper memory: the link block "SC" from 9FFFh over video memory and the
// ROMs at C000h (VGA) and C800h (hard disk), a container "UMB" at CC00h,
// the page frame behind an "SC" block at CFFFh, and a second container
// "UMB" at E000h that ends the chain.
#include "sim/machines/builds.h"

#include "sim/machines/machine_kit.h"

namespace machines {

void build_at386() {
    sim::MachineOptions o = dos622_machine_options(7168);
    o.ems = true;
    o.ems_frame = 0xD000;
    o.ems_pages = 128;
    o.xms = true;
    o.dos_high = true;
    o.hma_free = 0x0B50;
    o.upper_memory = sim::UpperMemory::linked;
    o.umb_start = 0xCC00;
    o.umb_paras = 0x03FF;
    o.files = 40;
    o.fcbs = 4;
    o.buffers = 20;
    o.lastdrive = 5;
    o.stacks = 9;
    // Room for the secondary cache's sub-block (see add_secondary_cache):
    // this STACKS area is 8 x 512 bytes and a paragraph larger than 9,256.
    o.stack_size = 713;
    o.residents = {
        {"SMARTDRV", 0x0290, "C:\\DOS\\SMARTDRV.EXE", true, " /X"},
        {"PRINT", 0x01A0, "C:\\DOS\\PRINT.EXE", true, " /D:LPT1"},
        {"CLIPSAVE", 0x00C0, "C:\\UTIL\\CLIPSAVE.COM", true, ""},
    };
    sim::Machine m = sim::build_basic_machine(o);
    uint16_t smartdrv = m.resident_psps[0], print = m.resident_psps[1], clipsave = m.resident_psps[2];
    add_secondary_cache(8, 9, 256);

    // Upper memory, laid out as DOS=UMB and EMM386 leave it.
    uint16_t x = lay_container(0xCC00, 'M', 0x03FE, "UMB");
    lay_high_driver(x, "SETVER", "SETVERXX", 0x8000, 0x0017);
    uint16_t mouse = lay_program(x, {"MOUSE", 0x0220, "C:\\DOS\\MOUSE.COM", true, ""});
    uint16_t doskey = lay_program(x, {"DOSKEY", 0x0100, "C:\\DOS\\DOSKEY.COM", true, " /INSERT"});
    lay_free(x, 0xCFFF, 'M');
    sim::write_mcb(0xCFFF, 'M', OWNER_CONFIG, 0x1000, "SC");
    x = lay_container(0xE000, 'Z', 0x0FFF, "UMB");
    FarPtr ansi = lay_high_driver(x, "ANSI", "CON", 0x8013, 0x0110);
    // DOS takes the console driver loaded last as CON.
    sim::ListOfLists lol = sim::list_of_lists(m.list_of_lists, m.layout);
    lol.con_device = ansi;
    sim::write_list_of_lists(m.list_of_lists, m.layout, lol);
    uint16_t keyb = lay_program(x, {"KEYB", 0x01A0, "C:\\DOS\\KEYB.COM", true, " GR,,C:\\DOS\\KEYBOARD.SYS"});
    lay_free(x, 0xF000, 'Z');

    // What the residents hook, in load order.
    hook(0x13, smartdrv, 0x0120);
    hook(0x19, smartdrv, 0x0128);
    hook(0x17, print, 0x0110);
    hook(0x1C, print, 0x0118);
    hook(0x28, print, 0x0120);
    sim::install_mux_id(far_ptr(print, 0x0128), 0x01);
    sim::install_amis(far_ptr(clipsave, 0x0110),
                      {0xC5, "KESTREL", "CLIPSAVE", "Text screen clipboard", 2, 15,
                       far_ptr(clipsave, 0x0180), far_ptr(clipsave, 0x0200)});
    hook(0x09, clipsave, 0x0118);
    release_environment(clipsave);
    hook(0x33, mouse, 0x0110);
    hook(0x10, mouse, 0x0118);
    release_environment(mouse);
    sim::install_mux_id(far_ptr(doskey, 0x0110), 0x48);
    hook(0x21, doskey, 0x0118);
    hook(0x09, keyb, 0x0110);
    hook(0x16, keyb, 0x0118);
    hook(0x2F, keyb, 0x0120);

    // Files the residents keep open, besides the standard devices.
    open_file(0, {1, "CLIPSAVE.DAT", clipsave, 2, 4000});
    open_file(1, {1, "KEYBOARD.SYS", keyb, 0, 34566});

    // COM1 9600 baud 8N1, COM2 2400 baud 7E1; LPT1 20 s, COM 1 s.
    set_uart(0x3F8, 12, 0x03);
    set_uart(0x2F8, 48, 0x1A);
    set_timeouts(20, 1);
    sim::write_option_rom(0xC800, 0x20, "FIXED DISK BIOS (C)1991 ");
    no_memory(0xB000, 0xB800);
}

}  // namespace machines
