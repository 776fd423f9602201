// DOSBox 0.74's low memory, as a capture of the real one holds it (memsize
// 16, ems, xms and umb on): DOS's segment is 0080h with the list of lists at
// 0080:0026, prefilled with FFh where DOSBox fills in nothing (no drive
// parameter block, no CLOCK$ or CON pointer); the first file table at
// 0080:00CC and the second at 00A6:0000 each claim 100 entries and hold
// none, and both run over what follows them (CON at 00A0:0000, the
// directory structures at 0108:0000, the first MCB). The command
// interpreter's blocks (0117h, 012Ah) lie below the first MCB at 016Fh, so a
// chain walk never meets them; the chain is then DOSBox's one-paragraph
// owner-8 block, a free block of 4 paragraphs, the 0040h-owned block of 10h
// paragraphs, and the programs. Paragraph 9FFFh is the upper memory link:
// the last conventional block ends at 9FFEh. DOS's services, the XMS driver
// and the EMS manager live where DOSBox has them: its callbacks in the BIOS
// segment and its private area at C800h.
#include <cstring>

#include "dosaccess/layout/cds.h"
#include "sim/builder.h"
#include "sim/machines/dosbox_memory.h"
#include "sim/machines/machine_kit.h"

namespace machines {

namespace {

const uint16_t DOS_SEGMENT = 0x0080, LOL_AT = 0x0026;
const uint16_t COMMAND_MCB = 0x0117, COMMAND_PSP = 0x0118, COMMAND_ENV_MCB = 0x012A;
const uint16_t COMMAND_PARAS = 0x0012, COMMAND_ENV_PARAS = 0x0044;
const uint16_t FIRST_MCB = 0x016F;
const uint16_t QUARN_ENV_MCB = 0x0187, QUARN_ENV_PARAS = 0x0008;
const uint16_t LAST_PARA = 0x9FFF;          // kept for the upper memory link
const FarPtr FIRST_SFT = far_ptr(DOS_SEGMENT, 0x00CC), SECOND_SFT = far_ptr(0x00A6, 0x0000);
const FarPtr CON_HEADER = far_ptr(0x00A0, 0x0000), CDS_AT = far_ptr(0x0108, 0x0000);
const FarPtr BUFFER_INFO = far_ptr(DOS_SEGMENT, 0x006D);
const FarPtr FCB_TABLE = far_ptr(0xC834, 0x0000), BUFFER_HEAD = far_ptr(0xC83A, 0x0000);
// DOSBox's callbacks: an IRET stub at 0070:0008 for INT 01h-04h, DOS's
// services in the BIOS segment, the program end address.
const FarPtr LOW_STUB = far_ptr(0x0070, 0x0008);
const FarPtr TERMINATE = far_ptr(0xF000, 0x20C8), DOS_RETURN = far_ptr(0xF000, 0x1060);
const FarPtr XMS_AT = far_ptr(0xC800, 0x0200), XMS_ENTRY = far_ptr(0xC800, 0x0220);
const FarPtr EMS_ENTRY = far_ptr(0xC841, 0x0004);

struct Service {
    uint8_t vector;
    uint16_t off;
};
const Service SERVICES[] = {{0x20, 0x1480}, {0x21, 0x14A0}, {0x25, 0x14C0}, {0x26, 0x14E0}, {0x27, 0x1500},
                            {0x28, 0x1520}, {0x29, 0x1540}, {0x2A, 0x15C0}, {0x2B, 0x1060}, {0x2C, 0x1060},
                            {0x2D, 0x1060}, {0x2E, 0x1060}};

const std::vector<std::string> DOSBOX_VARIABLES = {"PATH=Z:\\", "COMSPEC=Z:\\COMMAND.COM"};

void clear_low_memory(uint16_t top) {
    for (uint32_t seg = 0x0050; seg < top; seg += 0x1000) {
        uint32_t n = std::min<uint32_t>(0x10000, (top - seg) * 16u);
        sim::fill(far_ptr((uint16_t)seg, 0), n, 0x00);
    }
}

void lay_list_of_lists(const sim::MachineOptions& o) {
    const FarPtr lol = far_ptr(DOS_SEGMENT, LOL_AT);
    sim::ListOfLists l;
    l.first_mcb = FIRST_MCB;
    l.first_dpb = sim::END_OF_CHAIN;
    l.first_sft = FIRST_SFT;
    l.max_sector_bytes = 512;
    l.buffers = BUFFER_INFO;
    l.cds = CDS_AT;
    l.fcb_table = FCB_TABLE;
    l.block_devices = 0;
    l.lastdrive = 1;
    l.nul_next = CON_HEADER;
    l.buffers_x = 50;
    l.lookahead_buffers = 50;
    l.boot_drive = 0;
    l.extended_kb = (uint16_t)std::min<uint32_t>(o.extended_kb, 0xFFFF);
    sim::write_list_of_lists(lol, sim::DosLayout::dos5, l);
    // What the writer fills in and DOSBox leaves: the NUL header's routines,
    // the boot drive (DOSBox keeps 0), the upper memory fields.
    const uint16_t nul = (uint16_t)(LOL_AT + 0x22);
    sim::put_word(far_ptr(DOS_SEGMENT, (uint16_t)(nul + 6)), 0);
    sim::put_word(far_ptr(DOS_SEGMENT, (uint16_t)(nul + 8)), 0);
    sim::put_byte(far_ptr(DOS_SEGMENT, (uint16_t)(LOL_AT + 0x43)), 0);
    sim::put_byte(far_ptr(DOS_SEGMENT, (uint16_t)(LOL_AT + 0x44)), 1);
    // DOSBox's FFh prefill where its DOS keeps nothing.
    sim::fill(far_ptr(DOS_SEGMENT, 0x0014), 6, 0xFF);
    sim::fill(far_ptr(DOS_SEGMENT, 0x001E), 4, 0xFF);
    sim::fill(far_ptr(DOS_SEGMENT, 0x007E), 11, 0xFF);
    sim::fill(far_ptr(DOS_SEGMENT, (uint16_t)(LOL_AT + 0x37)), 8, 0x00);
    sim::put_byte(far_ptr(DOS_SEGMENT, 0x0004), 1);
    sim::put_word(far_ptr(DOS_SEGMENT, (uint16_t)(LOL_AT + 0x66)), o.upper_memory != sim::UpperMemory::none ? LAST_PARA : 0xFFFF);
    sim::put_word(far_ptr(DOS_SEGMENT, (uint16_t)(LOL_AT + 0x68)), FIRST_MCB);
    // The disk buffer information: DOSBox's one made-up head in its private
    // area, links FFFFh, drive FFh (not in use), one FAT copy, no DPB.
    BufferInfoDos5 info{};
    info.first_buffer = BUFFER_HEAD;
    sim::put(BUFFER_INFO, info);
    sim::fill(BUFFER_HEAD, 0x20, 0x00);
    DiskBufferDos4 b{};
    b.next = b.previous = 0xFFFF;
    b.drive = 0xFF;
    b.copies = 1;
    b.dpb = sim::END_OF_CHAIN;
    sim::put(BUFFER_HEAD, b);
}

void lay_tables() {
    // Two file table headers that claim 100 entries each and hold none.
    sim::put(FIRST_SFT, FileTableHeader{SECOND_SFT, 100});
    sim::put(SECOND_SFT, FileTableHeader{sim::END_OF_CHAIN, 100});
    // DOSBox's device name table behind the second header.
    for (uint16_t off : {0x0A8A, 0x0A9A, 0x0AAA}) sim::put_text(far_ptr(0, off), "CON ");
    // The FCB table as DOSBox 0.74 leaves it: the header, zeros to 40h,
    // then the next table of its own.
    sim::fill(FCB_TABLE, 0xA0, 0x00);
    sim::put(FCB_TABLE, FileTableHeader{sim::END_OF_CHAIN, 100});
    for (uint8_t i = 0; i < 0x1A; ++i) sim::put_byte(far_ptr(FCB_TABLE.seg, (uint16_t)(0x40 + i)), i);
    static const uint8_t tail[17] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    poke_block(FCB_TABLE.seg, 0x60, tail, sizeof tail);
    // The device chain: NUL and a CON header whose strategy and interrupt
    // entries are FFFFh, nothing else.
    sim::write_device(CON_HEADER, sim::END_OF_CHAIN, 0x8013, 0xFFFF, 0xFFFF, "CON");
    // The directory structures: one entry, "C:\" and nothing else.
    CdsDos4 entry{};
    std::memcpy(entry.common.path, "C:\\", 3);
    sim::put(CDS_AT, entry);
}

// The PSP DOSBox sets up for a program: its far call at 05h leads to
// DEAD:FFFF and the DOS version stands at 40h.
void dosbox_psp(uint16_t psp, const sim::PspFields& fields) {
    sim::write_psp(psp, fields);
    static const uint8_t call[5] = {0xEA, 0xFF, 0xFF, 0xAD, 0xDE};
    poke_block(psp, 0x05, call, sizeof call);
    sim::put_word(far_ptr(psp, 0x40), 0x0005);
}

void lay_command_interpreter() {
    sim::write_mcb(COMMAND_MCB, 'M', COMMAND_PSP, COMMAND_PARAS);
    sim::write_mcb(COMMAND_ENV_MCB, 'M', COMMAND_PSP, COMMAND_ENV_PARAS);
    sim::write_environment((uint16_t)(COMMAND_ENV_MCB + 1), DOSBOX_VARIABLES, "Z:\\COMMAND.COM");
    sim::PspFields p;
    p.environment = (uint16_t)(COMMAND_ENV_MCB + 1);
    p.memory_top = COMMAND_PSP;     // as DOSBox leaves it
    p.terminate = DOS_RETURN;
    p.ctrl_break = far_ptr(COMMAND_PSP, 0x0000);
    p.critical_error = far_ptr(COMMAND_PSP, 0x0110);
    p.command_tail = "/INIT AUTOEXEC.BAT";
    dosbox_psp(COMMAND_PSP, p);
    // Its tail has no blank before it and no 0Dh after it; its stack is in
    // DOSBox's private area.
    sim::put_byte(far_ptr(COMMAND_PSP, (uint16_t)(0x81 + p.command_tail.size())), 0x00);
    sim::put_far(far_ptr(COMMAND_PSP, 0x2E), far_ptr(0xC843, 0x05E6));
    // Its critical error handler: a far jump to DOSBox's return callback.
    sim::put_byte(p.critical_error, 0xEA);
    sim::put_far(far_ptr(COMMAND_PSP, 0x0111), DOS_RETURN);
    sim::set_vector(0x22, TERMINATE);
    sim::set_vector(0x23, p.ctrl_break);
    sim::set_vector(0x24, p.critical_error);
    for (FarPtr at : {TERMINATE, p.ctrl_break, p.critical_error})
        if (!sim::has_handler(at)) sim::set_handler(at, [](Registers&) {});
}

uint16_t lay_chain(const sim::MachineOptions& o) {
    sim::write_mcb(FIRST_MCB, 'M', OWNER_CONFIG, 0x0001);
    sim::write_mcb(0x0171, 'M', OWNER_FREE, 0x0004);
    sim::write_mcb(0x0176, 'M', 0x0040, 0x0010);
    const uint16_t prog_mcb = (uint16_t)(QUARN_ENV_MCB + 1 + QUARN_ENV_PARAS);
    const uint16_t psp = (uint16_t)(prog_mcb + 1);
    // DOSBox's shell passes its own two variables on; the demo machines'
    // QUARN= (where the help file is) comes after them, as after a SET.
    std::vector<std::string> vars = DOSBOX_VARIABLES;
    if (o.quarn_variable) vars.push_back("QUARN=" + o.quarn_value);
    sim::write_mcb(QUARN_ENV_MCB, 'M', psp, QUARN_ENV_PARAS);
    sim::write_environment((uint16_t)(QUARN_ENV_MCB + 1), vars, o.program_path);
    sim::write_mcb(prog_mcb, 'M', psp, o.program_paras, "QUARN");
    sim::PspFields p;
    p.parent = COMMAND_PSP;
    p.environment = (uint16_t)(QUARN_ENV_MCB + 1);
    p.memory_top = LAST_PARA;
    p.terminate = TERMINATE;
    p.ctrl_break = far_ptr(COMMAND_PSP, 0x0000);
    p.critical_error = far_ptr(COMMAND_PSP, 0x0110);
    p.command_tail = o.arguments.empty() ? "" : " " + o.arguments;
    dosbox_psp(psp, p);
    const uint16_t free_mcb = (uint16_t)(psp + o.program_paras);
    const bool upper = o.upper_memory != sim::UpperMemory::none;
    sim::write_mcb(free_mcb, upper && o.upper_memory == sim::UpperMemory::linked ? 'M' : 'Z', OWNER_FREE,
                   (uint16_t)(LAST_PARA - free_mcb - 1));
    if (upper) {
        sim::write_mcb(LAST_PARA, 'M', OWNER_CONFIG, (uint16_t)(o.umb_start - LAST_PARA - 1), "SC");
        sim::write_mcb(o.umb_start, 'Z', OWNER_FREE, o.umb_paras);
    }
    return psp;
}

// DOSBox's XMS driver (no HMA, INT 15h AH=88h answers 0) and its EMS
// manager, whose INT 67h segment has the name at offset 0Ah.
void install_memory_managers(const sim::MachineOptions& o) {
    sim::set_a20(true);
    sim::install_xms(XMS_AT, XMS_ENTRY);
    sim::move_service(0x15, far_ptr(0xF000, 0x11C0));
    sim::EmsConfig c;
    c.frame = o.ems_frame;
    c.total_pages = o.ems_pages;
    c.handles = o.ems_handles;
    c.entry = EMS_ENTRY;
    sim::enable_ems(c);
    sim::put_text(far_ptr(EMS_ENTRY.seg, 0x000A), "EMMXXXX0");
}

}  // namespace

void lay_dosbox_low_memory(const sim::MachineOptions& o) {
    for (const Service& s : SERVICES) sim::move_service(s.vector, far_ptr(0xF000, s.off));
    clear_low_memory((uint16_t)(o.conventional_kb * 64));
    for (uint8_t n = 0x01; n <= 0x04; ++n) sim::set_vector(n, LOW_STUB);
    static const uint8_t stub[5] = {0xFE, 0x38, 0x2C, 0x00, 0xCF};
    poke_block(LOW_STUB.seg, LOW_STUB.off, stub, sizeof stub);
    // No CP/M-style call jump at 0000:00C0: vectors 30h and 31h lead to
    // DOSBox's return callback like the other unused ones.
    sim::set_vector(0x30, DOS_RETURN);
    sim::set_vector(0x31, DOS_RETURN);
    lay_list_of_lists(o);
    lay_tables();
    lay_command_interpreter();
    const uint16_t psp = lay_chain(o);
    install_memory_managers(o);
    sim::Dos& d = sim::dos();
    d.list_of_lists = far_ptr(DOS_SEGMENT, LOL_AT);
    d.current_psp = psp;
    d.dta = far_ptr(psp, offsetof(Psp, tail_length));
    // DOSBox's swappable data area keeps the transfer address, the current
    // PSP and the current drive.
    sim::put_byte(far_ptr(0x00B2, 0x0002), 0xFF);
    sim::put_far(far_ptr(0x00B2, 0x000C), d.dta);
    sim::put_word(far_ptr(0x00B2, 0x0010), psp);
    sim::put_byte(far_ptr(0x00B2, 0x0016), 2);
}

}  // namespace machines
