// A machine shaped like DOSBox 0.74's DOS (5.00): its second file table
// claims 100 entries at 00A6:0000 and so runs over the first MCB at 016Fh,
// its EMS manager is no device of the chain (only the name at offset 0Ah
// of the INT 67h segment says it is there), and its upper memory is one
// free block at D000h that the "SC" block at 9FFFh links to. Its FCB
// table is a block of 64 bytes in DOSBox's private area at C834h that
// claims 100 entries: from the second entry on they are the tables that
// follow it. Its disk buffers are one made-up buffer head at C83A:0000
// whose links are FFFFh, whatever BUFFERS says.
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
    FileTableHeader first = sim::get<FileTableHeader>(m.first_sft);
    first.next = second;
    sim::put(m.first_sft, first);
    sim::put(second, FileTableHeader{sim::END_OF_CHAIN, 100});
    // The FCB table as DOSBox 0.74 leaves it (read there with INT 21h
    // AH=52h): the header, zeros to 40h, then the next table of its own.
    const FarPtr fcbs = far_ptr(0xC834, 0);
    sim::ListOfLists lol = sim::list_of_lists(m.list_of_lists, m.layout);
    lol.fcb_table = fcbs;
    sim::write_list_of_lists(m.list_of_lists, m.layout, lol);
    sim::fill(fcbs, 0xA0, 0x00);
    sim::put(fcbs, FileTableHeader{sim::END_OF_CHAIN, 100});
    for (uint8_t i = 0; i < 0x1A; ++i) sim::poke_bytes(fcbs.seg, (uint16_t)(0x40 + i), std::string(1, (char)i));
    sim::poke_bytes(fcbs.seg, 0x60, std::string("\xFF\xFF\xFF\xFF\xFF\0\0\0\0\0\x01\0\0\xFF\xFF\xFF\xFF", 17));
    // The buffer head: links FFFFh, drive FFh (not in use), one FAT copy,
    // no DPB.
    const FarPtr head = far_ptr(0xC83A, 0);
    BufferInfoDos5 info = sim::get<BufferInfoDos5>(m.buffers);
    info.first_buffer = head;
    sim::put(m.buffers, info);
    sim::fill(head, 0x20, 0x00);
    DiskBufferDos4 b{};
    b.next = b.previous = 0xFFFF;
    b.drive = 0xFF;
    b.copies = 1;
    b.dpb = sim::END_OF_CHAIN;
    sim::put(head, b);
    sim::write_option_rom(0xC000, 0x40, "VGA BIOS");
    no_memory(0xB000, 0xB800);
}

}  // namespace machines
