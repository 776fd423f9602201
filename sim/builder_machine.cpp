// The basic machine: a whole consistent PC with DOS, and the helpers that
// change it afterwards (blocks, residents, upper memory).
#include <algorithm>
#include <cctype>
#include <cstring>

#include "sim/builder.h"
#include "sim/sim_internal.h"

namespace sim {

namespace {

// Lays out a simulated PC running DOS and changes it later. build_basic_machine passes one Build
// through the section functions, low memory to high: those that place blocks write at the cursor x
// and move it on, and the addresses they leave in m serve the sections after them. The result is
// copied to g_machine. allocate_block, load_resident and add_upper_memory then edit the chain of
// memory control blocks (MCBs), found through dos().list_of_lists, which must be set by then.
Machine g_machine;

uint16_t paras(uint32_t bytes) { return (uint16_t)((bytes + 15) / 16); }

// Where DOS of each version puts its segment N (list of lists, NUL) and how
// large its low kernel, the command interpreter and its environment are.
struct VersionLayout {
    uint16_t dos_segment, kernel_paras, command_paras, command_env_paras;
};

VersionLayout version_layout(DosLayout layout, bool high) {
    switch (layout) {
    case DosLayout::dos2: return {0x00A5, 0x0180, 0x0060, 0x000A};
    case DosLayout::dos30: return {0x00C0, 0x0300, 0x0090, 0x000A};
    case DosLayout::dos31: return {0x00C9, 0x0400, 0x00A0, 0x0010};
    case DosLayout::dos4: return {0x00F0, 0x0600, 0x00B0, 0x0020};
    default: return {0x0116, (uint16_t)(high ? 0x0100 : 0x0700), 0x00A0, 0x0020};
    }
}

// Must agree with what write_environment stores, as blocks are sized from it: each string with its
// NUL, a closing NUL, then for a path a 2-byte count, the path and its NUL. COMMAND_VARIABLES take
// 23 + 12 + 12 + 1 = 48 bytes; the 16 characters of C:\DOS\SHARE.EXE add 19, giving 67 bytes or 5
// paragraphs.
uint16_t environment_bytes(const std::vector<std::string>& vars, const std::string& path) {
    uint32_t n = 1;
    for (const std::string& v : vars) n += (uint32_t)v.size() + 1;
    // Without variables a second NUL is needed, since two in a row mark the end.
    if (vars.empty()) n += 1;
    if (!path.empty()) n += 2 + (uint32_t)path.size() + 1;
    return (uint16_t)n;
}

std::string upper(std::string s) {
    for (char& c : s) c = (char)std::toupper((unsigned char)c);
    return s;
}

const std::vector<std::string> COMMAND_VARIABLES = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS",
                                                    "PROMPT=$P$G"};

struct Driver {
    enum Kind { xms, ems, qemm } kind;
    const char* file;
    uint16_t paras;
    uint16_t seg = 0;
};

// One program loaded by the command interpreter: environment, then program.
struct Loaded {
    uint16_t psp, env;
};

Loaded lay_program(uint16_t& x, const ResidentFields& desc, const std::vector<std::string>& vars,
                   const std::string& path, uint16_t parent, uint16_t memory_top, bool named) {
    Loaded l{0, 0};
    uint16_t env_paras = desc.environment ? paras(environment_bytes(vars, path)) : 0;
    uint16_t prog_mcb = desc.environment ? (uint16_t)(x + 1 + env_paras) : x;
    l.psp = (uint16_t)(prog_mcb + 1);
    if (desc.environment) {
        write_mcb(x, 'M', l.psp, env_paras);
        l.env = (uint16_t)(x + 1);
        write_environment(l.env, vars, path);
    }
    write_mcb(prog_mcb, 'M', l.psp, desc.paras, named ? upper(desc.name) : "");
    PspFields p;
    p.parent = parent;
    p.environment = l.env;
    p.memory_top = memory_top;
    p.command_tail = desc.command_tail;
    write_psp(l.psp, p);
    x = (uint16_t)(prog_mcb + 1 + desc.paras);
    return l;
}

// The resident character and block devices of the BIOS part of DOS.
struct BiosDevice {
    const char* name;
    uint16_t attributes;
};
const BiosDevice BIOS_DEVICES[] = {{"CON", 0x8013},  {"AUX", 0x8000},  {"PRN", 0xA0C0},  {"CLOCK$", 0x8008},
                                   {"", 0x0842},     {"COM1", 0x8000}, {"LPT1", 0xA0C0}, {"LPT2", 0xA0C0},
                                   {"LPT3", 0xA0C0}, {"COM2", 0x8000}, {"COM3", 0x8000}, {"COM4", 0x8000}};
const int BIOS_DEVICE_COUNT = sizeof BIOS_DEVICES / sizeof BIOS_DEVICES[0];
const int CON_DEVICE = 0, CLOCK_DEVICE = 3, DISK_DEVICE = 4;
const uint16_t SECTOR_BYTES = 512;
// The CP/M-style call entry the far jump at 0000:00C0 leads to.
const uint16_t CPM_ENTRY_OFFSET = 0x0340;

// Where the simulated DOS keeps its tables in its segment N, as DOS 5 does:
// the list of lists at N:0026, the first file table block at N:00CC, the
// INT 20h-2Fh services from N:0300, one 4-byte stub each; DOS 4's buffer
// record at N:0200 (the long one takes 23h bytes) with its hash-chain heads
// at N:0240, DOS 5's buffer information at N:0210, the HMA query answer at
// N:0380.
const uint16_t LOL_AT = 0x0026, FIRST_SFT_AT = 0x00CC, SERVICES_AT = 0x0300;
const uint16_t BUFFER_RECORD_AT = 0x0200, HASH_HEADS_AT = 0x0240, BUFFER_INFO_AT = 0x0210;
const uint16_t HMA_QUERY_AT = 0x0380;
// The BIOS part of DOS at 0070h: a device header every 20h bytes from
// 0070:0040, each with its strategy and interrupt routines behind it.
const uint16_t BIOS_SEGMENT = 0x0070, BIOS_DEVICES_AT = 0x0040, BIOS_DEVICE_BYTES = 0x20;
const uint16_t BIOS_STRATEGY_AT = 0x12, BIOS_INTERRUPT_AT = 0x18;
// The STACKS= data: the control blocks from offset 20h, behind the header.
const uint16_t STACK_ENTRIES_AT = 0x20;
static_assert(STACK_ENTRIES_AT >= sizeof(StacksHeader), "the control blocks follow the header");
// The paragraphs between the drive parameter blocks and the first MCB.
const uint16_t DPB_SLACK_PARAS = 0x20;
// The code of a program or driver starts at 0100h of its PSP or segment:
// the handlers the builder installs sit there, the far entries of the XMS
// and QEMM drivers behind them.
const uint16_t CODE_AT = 0x0100, XMS_ENTRY_AT = 0x0120, QEMM_ENTRY_AT = 0x0140;

// What the sections of build_basic_machine share while they lay the machine
// out, low to high.
struct Build {
    const MachineOptions& o;
    DosLayout layout;
    bool d3, d4, d5;        // DOS 3+, 4+, 5+
    bool high;              // DOS and its buffers in the HMA
    VersionLayout v;
    uint16_t dos_seg;       // DOS's segment N
    Machine m{};
    FarPtr dev[BIOS_DEVICE_COUNT];
    std::vector<Driver> drivers;
    std::vector<FarPtr> buffers;
    uint16_t nbuf = 0;
    uint16_t x = 0;         // the next paragraph to lay out
    // Positions in resident_psps; SIZE_MAX means the program is not loaded.
    size_t share_index = SIZE_MAX, windows_index = SIZE_MAX, extender_index = SIZE_MAX;

    explicit Build(const MachineOptions& options) : o(options) {}

    // Places an area of n paragraphs at x: a sub-block of type t on DOS 4+,
    // plain paragraphs on DOS 2 and 3. Returns the segment of its data.
    uint16_t area(char t, uint16_t n, const char* name) {
        // The sub-block header costs one paragraph: 0050h paragraphs of data move x by 0051h on
        // DOS 4+, by 0050h before.
        if (d4) {
            write_sub_block(x, t, n, name);
            uint16_t data = (uint16_t)(x + 1);
            x = (uint16_t)(x + 1 + n);
            return data;
        }
        uint16_t data = x;
        x = (uint16_t)(x + n);
        return data;
    }
};

void reset_hardware(const MachineOptions& o) {
    Hardware hw;
    hw.model = o.machine_id;
    hw.adapter = o.adapter;
    hw.conventional_kb = o.conventional_kb;
    hw.extended_kb = o.extended_kb;
    hw.rom_date = o.rom_date;
    hw.cpu_family = o.cpu_family;
    hw.cpuid_signature = o.cpuid_signature;
    hw.vesa_version = o.vesa_version;
    hw.vesa_oem = o.vesa_oem;
    hw.vesa_memory_64k = o.vesa_memory_64k;
    reset(hw);
    // The block devices as DOS's drive services see them: with more than
    // two, A: and B: are diskette drives and the rest hard disk partitions
    // (32 MB, a quarter free), else all are diskettes.
    for (uint8_t i = 0; i < o.block_devices; ++i) {
        Dos::Drive d;
        d.removable = o.block_devices <= 2 || i < 2;
        d.sectors_per_cluster = 4;
        d.clusters = d.removable ? 0 : 0x3FF0;
        d.free_clusters = d.removable ? 0 : 0x0FF8;
        dos().drives.push_back(d);
    }
    // The BIOS's count of fixed disks: one behind the partitions.
    set_mem8(BDA_SEGMENT, offsetof(BiosDataArea, fixed_disks), o.block_devices > 2 ? 1 : 0);
}

// The version's layout and where its fixed structures go.
void plan(Build& b) {
    const MachineOptions& o = b.o;
    b.layout = layout_for(o.dos_major, o.dos_minor);
    b.d3 = b.layout != DosLayout::dos2;
    b.d4 = b.layout == DosLayout::dos4 || b.layout == DosLayout::dos5;
    b.d5 = b.layout == DosLayout::dos5;
    b.high = b.d5 && o.dos_high && o.extended_kb >= 64;
    b.v = version_layout(b.layout, b.high);
    b.dos_seg = b.v.dos_segment;
    Machine& m = b.m;
    m.layout = b.layout;
    m.dos_segment = b.dos_seg;
    m.top = (uint16_t)(o.conventional_kb * 64);
    m.list_of_lists = far_ptr(b.dos_seg, LOL_AT);
    m.first_sft = far_ptr(b.dos_seg, FIRST_SFT_AT);
    m.fcb_table = END_OF_CHAIN;
    m.cds = END_OF_CHAIN;
}

// The BIOS part of DOS at 0070h: the resident character and block devices.
void lay_bios_devices(Build& b) {
    for (int i = 0; i < BIOS_DEVICE_COUNT; ++i)
        b.dev[i] = far_ptr(BIOS_SEGMENT, (uint16_t)(BIOS_DEVICES_AT + i * BIOS_DEVICE_BYTES));
    for (int i = 0; i < BIOS_DEVICE_COUNT; ++i) {
        FarPtr next = i + 1 < BIOS_DEVICE_COUNT ? b.dev[i + 1] : END_OF_CHAIN;
        uint16_t strat = (uint16_t)(b.dev[i].off + BIOS_STRATEGY_AT);
        uint16_t intr = (uint16_t)(b.dev[i].off + BIOS_INTERRUPT_AT);
        const BiosDevice& d = BIOS_DEVICES[i];
        if (d.attributes & ATTR_CHARACTER)
            write_device(b.dev[i], next, d.attributes, strat, intr, d.name);
        else
            write_block_device(b.dev[i], next, d.attributes, strat, intr, b.o.block_devices);
    }
    // DOS's own services live in its segment. DOS 2 sets INT 2Ah to 2Fh to
    // 0000:0000 at start-up and has no multiplex handler: a call through
    // one of them runs into the vector table.
    for (uint8_t n = 0x20; n <= 0x2F; ++n) {
        if (n >= 0x22 && n <= 0x24) continue;
        if (!b.d3 && n >= 0x2A)
            set_vector(n, far_ptr(0, 0));
        else
            move_service(n, far_ptr(b.dos_seg, (uint16_t)(SERVICES_AT + (n - 0x20) * 4)));
    }
    // As every DOS does, the five bytes at 0000:00C0 (vectors 30h and 31h)
    // hold a far jump to the CP/M-style call entry in DOS's segment.
    put_byte(far_ptr(0, 0xC0), 0xEA);
    put(far_ptr(0, 0xC1), far_ptr(b.dos_seg, CPM_ENTRY_OFFSET));
}

// The disk buffer right below the drive parameter blocks, then the DPBs up
// to the first MCB.
void lay_drive_tables(Build& b) {
    const uint16_t low_buffer = (uint16_t)(b.v.kernel_paras * 16);
    const uint16_t dpb_off = (uint16_t)(low_buffer + sizeof(DiskBufferDos3) + SECTOR_BYTES);
    b.m.first_dpb = far_ptr(b.dos_seg, dpb_off);
    write_dpbs(b.m.first_dpb, b.layout, b.o.block_devices, b.dev[DISK_DEVICE], SECTOR_BYTES);
    const uint16_t dpb_para = (uint16_t)(b.dos_seg + dpb_off / 16);
    b.m.first_mcb = (uint16_t)(dpb_para + paras((uint32_t)b.o.block_devices * dpb_size(b.layout)) + DPB_SLACK_PARAS);
    b.x = (uint16_t)(b.m.first_mcb + 1);
}

// The DOS system block (owner 8): drivers, file tables, FCBs, buffers,
// directory structures and stacks, as sub-blocks on DOS 4+.
void lay_system_block(Build& b) {
    const MachineOptions& o = b.o;
    const DosLayout layout = b.layout;
    Machine& m = b.m;
    if (o.xms) b.drivers.push_back({Driver::xms, "HIMEM", 0x0050});
    if (o.ems) b.drivers.push_back({Driver::ems, "EMM386", 0x0100});
    if (o.qemm) b.drivers.push_back({Driver::qemm, "QEMM386", 0x0080});
    for (Driver& d : b.drivers) d.seg = b.area('D', d.paras, d.file);

    std::vector<uint16_t> blocks = o.file_blocks;
    if (blocks.empty() && o.files > 5) blocks.push_back((uint16_t)(o.files - 5));
    std::vector<FarPtr> tables;
    for (uint16_t n : blocks)
        tables.push_back(far_ptr(b.area('F', paras(sizeof(FileTableHeader) + n * entry_size(layout)), ""), 0));
    for (size_t i = 0; i < tables.size(); ++i)
        write_table_block(tables[i], i + 1 < tables.size() ? tables[i + 1] : END_OF_CHAIN, blocks[i], layout);
    write_table_block(m.first_sft, tables.empty() ? END_OF_CHAIN : tables[0], 5, layout);

    if (b.d3 && o.fcb_table) {
        uint16_t seg = b.area('X', paras(sizeof(FileTableHeader) + o.fcbs * entry_size(layout)), "");
        m.fcb_table = far_ptr(seg, 0);
        write_table_block(m.fcb_table, END_OF_CHAIN, o.fcbs, layout);
    } else if (b.d3) {
        m.fcb_table = far_ptr(0, 0);
    }

    const uint16_t buffer_bytes = (uint16_t)(buffer_header_size(layout) + SECTOR_BYTES);
    b.nbuf = std::max<uint16_t>(o.buffers, 1);
    if (!b.d4) {
        b.buffers.push_back(far_ptr(b.dos_seg, (uint16_t)(b.v.kernel_paras * 16)));
        for (uint16_t i = 1; i < b.nbuf; ++i) b.buffers.push_back(far_ptr(b.area('B', paras(buffer_bytes), ""), 0));
        m.buffers = b.buffers[0];
    } else {
        uint16_t seg = 0xFFFF, base = 0x0010;
        if (!b.high) {
            seg = b.area('B', paras((uint32_t)b.nbuf * buffer_bytes), "");
            base = 0;
        }
        for (uint16_t i = 0; i < b.nbuf; ++i) b.buffers.push_back(far_ptr(seg, (uint16_t)(base + i * buffer_bytes)));
        m.buffers = far_ptr(b.dos_seg, b.d5 ? BUFFER_INFO_AT : BUFFER_RECORD_AT);
    }

    if (b.d3) {
        uint16_t cds_size = b.d4 ? CDS_SIZE_DOS4 : CDS_SIZE_DOS3;
        uint16_t seg = b.area('L', paras((uint32_t)o.lastdrive * cds_size), "");
        m.cds = far_ptr(seg, 0);
        write_cds(m.cds, layout, o.lastdrive, o.block_devices, m.first_dpb);
    }
    if (b.d4 && o.stacks) {
        uint16_t seg = b.area('S', paras(STACK_ENTRIES_AT + o.stacks * STACK_CONTROL_SIZE + (uint32_t)o.stacks * o.stack_size), "");
        write_stacks(seg, o.stacks, o.stack_size, far_ptr(seg, STACK_ENTRIES_AT));
    }
    m.system_block = m.first_mcb;
    write_mcb(m.first_mcb, 'M', OWNER_CONFIG, (uint16_t)(b.x - m.first_mcb - 1), b.d5 ? "SD" : "");

    // Buffers need the A20 gate when they sit in the HMA.
    set_a20(b.high || o.xms);
    if (layout == DosLayout::dos4)
        write_buffer_info_dos4(m.buffers, far_ptr(b.dos_seg, HASH_HEADS_AT), b.buffers, o.buffer_hash_chains,
                               o.buffer_record_long, BUFFERS_NOT_IN_EMS, o.buffer_head_page);
    else
        write_buffers(layout, b.buffers);
    if (b.d5) write_buffer_info_dos5(m.buffers, b.buffers[0], 0, b.high);
}

// The command interpreter: program block (its own parent), environment.
void lay_command_interpreter(Build& b) {
    Machine& m = b.m;
    m.command_psp = (uint16_t)(b.x + 1);
    write_mcb(b.x, 'M', m.command_psp, b.v.command_paras, b.d4 ? "COMMAND" : "");
    uint16_t env_mcb = (uint16_t)(b.x + 1 + b.v.command_paras);
    m.command_env = (uint16_t)(env_mcb + 1);
    write_mcb(env_mcb, 'M', m.command_psp, b.v.command_env_paras);
    write_environment(m.command_env, COMMAND_VARIABLES, "");
    PspFields cs;
    // DOS 2's command interpreter keeps 0000h at PSP offset 2Ch: its master
    // environment is only the block of its own that follows its program.
    cs.environment = b.d3 ? m.command_env : 0;
    cs.memory_top = m.top;
    cs.terminate = far_ptr(m.command_psp, 0x0132);
    cs.ctrl_break = far_ptr(m.command_psp, 0x013E);
    cs.critical_error = far_ptr(m.command_psp, 0x0149);
    write_psp(m.command_psp, cs);
    set_vector(0x22, cs.terminate);
    set_vector(0x23, cs.ctrl_break);
    set_vector(0x24, cs.critical_error);
    // DOS 2's command interpreter sets the one vector of 2Ah-2Fh that is
    // not 0000:0000 there: INT 2Eh, its command entry.
    if (!b.d3) {
        const FarPtr entry = far_ptr(m.command_psp, 0x025A);
        set_mem8(entry.seg, entry.off, 0xCF);
        set_handler(entry, [](Registers&) {});
        set_vector(0x2E, entry);
    }
    b.x = (uint16_t)(m.command_env + b.v.command_env_paras);
}

// Residents loaded by the command interpreter (SHARE, Windows and a DOS
// extender after the listed ones), then QUARN.
void lay_programs(Build& b) {
    const MachineOptions& o = b.o;
    Machine& m = b.m;
    std::vector<ResidentFields> residents = o.residents;
    if (o.share && b.d3) {
        b.share_index = residents.size();
        residents.push_back({"SHARE", 0x0110, "C:\\DOS\\SHARE.EXE", true, ""});
    }
    if (o.windows) {
        b.windows_index = residents.size();
        residents.push_back({"WIN", 0x0200, "C:\\WINDOWS\\WIN.COM", true, ""});
    }
    if (o.dos_extender) {
        b.extender_index = residents.size();
        residents.push_back({"DOSX", 0x0100, "C:\\DOSX.EXE", true, ""});
    }
    for (const ResidentFields& r : residents) {
        std::string path = r.path.empty() ? "C:\\" + upper(r.name) + ".COM" : r.path;
        Loaded l = lay_program(b.x, r, COMMAND_VARIABLES, b.d3 ? path : "", m.command_psp, m.top, b.d4);
        m.resident_psps.push_back(l.psp);
    }
    std::vector<std::string> quarn_vars = COMMAND_VARIABLES;
    if (o.quarn_variable) quarn_vars.push_back("QUARN=" + o.quarn_value);
    ResidentFields q{"QUARN", o.program_paras, "", true, o.arguments.empty() ? "" : " " + o.arguments};
    Loaded ql = lay_program(b.x, q, quarn_vars, b.d3 ? o.program_path : "", m.command_psp, m.top, b.d4);
    m.quarn_psp = ql.psp;
    m.quarn_env = ql.env;
}

// Free memory to the top, and upper memory.
void lay_free_memory(Build& b) {
    const MachineOptions& o = b.o;
    Machine& m = b.m;
    const uint16_t x = b.x;
    // The free block's MCB goes right behind QUARN. Without upper memory, x = 2000h and a top of
    // A000h give 7FFFh paragraphs, so x + size + 1 is the top.
    m.free_mcb = x;
    if (o.upper_memory != UpperMemory::none) {
        // Upper memory needs an MCB in the last conventional paragraph, so the free block gives it
        // up: 7FFEh paragraphs, then the link at 9FFFh. Marked 'M', the free block leads on into
        // upper memory; marked 'Z', it ends the chain, and the upper chain must be entered at the
        // link.
        uint16_t link = (uint16_t)(m.top - 1);
        write_mcb(x, o.upper_memory == UpperMemory::linked ? 'M' : 'Z', 0, (uint16_t)(link - x - 1));
        // The link block covers everything up to umb_start, so that adapter memory and ROM are
        // never allocated: for C800h its size is C800h - 9FFFh - 1 = 2800h.
        write_mcb(link, 'M', OWNER_CONFIG, (uint16_t)(o.umb_start - link - 1), "SC");
        uint16_t size = o.umb_paras;
        // A page frame inside the block cuts it short: with umb_start C800h and the frame at
        // D000h, 07FFh paragraphs remain and the block ends where the frame begins.
        if (o.ems && o.ems_frame > o.umb_start && o.ems_frame <= o.umb_start + o.umb_paras)
            size = (uint16_t)(o.ems_frame - o.umb_start - 1);
        write_mcb(o.umb_start, 'Z', 0, size);
        m.umb_first = o.umb_start;
    } else {
        write_mcb(x, 'Z', 0, (uint16_t)(m.top - x - 1));
    }
}

// Standard devices in the first file table block: every PSP holds stdin,
// stdout and stderr on CON, stdaux on AUX, stdprn on PRN.
void lay_standard_files(Build& b) {
    Machine& m = b.m;
    uint16_t programs = (uint16_t)(2 + m.resident_psps.size());
    write_file_entry(m.first_sft, 0, b.layout, FileEntry{programs, "AUX", m.command_psp, 2, 0});
    write_file_entry(m.first_sft, 1, b.layout, FileEntry{(uint16_t)(programs * 3), "CON", m.command_psp, 2, 0});
    write_file_entry(m.first_sft, 2, b.layout, FileEntry{programs, "PRN", m.command_psp, 1, 0});
}

void lay_list_of_lists(Build& b) {
    const MachineOptions& o = b.o;
    Machine& m = b.m;
    ListOfLists l;
    l.first_mcb = m.first_mcb;
    l.first_dpb = m.first_dpb;
    l.first_sft = m.first_sft;
    l.clock_device = b.dev[CLOCK_DEVICE];
    l.con_device = b.dev[CON_DEVICE];
    l.block_devices = o.block_devices;
    l.max_sector_bytes = SECTOR_BYTES;
    l.buffers = m.buffers;
    l.cds = m.cds;
    l.lastdrive = o.lastdrive;
    l.fcb_table = m.fcb_table;
    l.nul_next = b.dev[CON_DEVICE];
    l.buffers_x = b.nbuf;
    l.lookahead_buffers = 0;
    l.extended_kb = (uint16_t)std::min<uint32_t>(o.extended_kb, 0xFFFF);
    write_list_of_lists(m.list_of_lists, b.layout, l);
    const FarPtr lol = m.list_of_lists;
    m.nul = far_ptr(lol.seg, (uint16_t)(lol.off + list_of_lists(lol, b.layout).nul_offset));
}

// Multiplex answers in load order: DOS's own, drivers, residents.
void install_answers(Build& b) {
    const MachineOptions& o = b.o;
    Machine& m = b.m;
    if (b.d5) install_hma_query(far_ptr(b.dos_seg, HMA_QUERY_AT), b.high ? o.hma_free : 0);
    for (const Driver& d : b.drivers) {
        FarPtr header = far_ptr(d.seg, 0);
        switch (d.kind) {
        case Driver::xms:
            write_device(header, END_OF_CHAIN, 0xA000, 0x0040, 0x0050, "XMSXXXX0");
            link_device_after(m.nul, header);
            m.xms_entry = far_ptr(d.seg, XMS_ENTRY_AT);
            install_xms(far_ptr(d.seg, CODE_AT), m.xms_entry);
            break;
        case Driver::ems: {
            EmsConfig c;
            c.frame = o.ems_frame;
            c.total_pages = o.ems_pages;
            c.handles = o.ems_handles;
            install_ems(d.seg, c, o.ems_device_header ? m.nul : far_ptr(0, 0));
            m.ems_handler = far_ptr(d.seg, CODE_AT);
            break;
        }
        case Driver::qemm:
            write_device(header, END_OF_CHAIN, 0xC000, 0x0040, 0x0050, "QEMM386$");
            link_device_after(m.nul, header);
            m.qemm_entry = far_ptr(d.seg, QEMM_ENTRY_AT);
            install_qemm(far_ptr(d.seg, CODE_AT), m.qemm_entry, o.qemm_mux_id, m.umb_first);
            break;
        }
    }
    if (b.share_index != SIZE_MAX) install_share(far_ptr(m.resident_psps[b.share_index], CODE_AT));
    if (b.windows_index != SIZE_MAX) install_windows(far_ptr(m.resident_psps[b.windows_index], CODE_AT));
    if (b.extender_index != SIZE_MAX) install_dos_extender(far_ptr(m.resident_psps[b.extender_index], CODE_AT));
}

// The DOS state the services answer from.
void set_dos_state(const Build& b) {
    const MachineOptions& o = b.o;
    const Machine& m = b.m;
    Dos& d = dos();
    d.major = o.dos_major;
    d.minor = o.dos_minor;
    d.true_major = o.dos_major;
    d.true_minor = o.dos_minor;
    d.true_flags = b.high ? 0x10 : 0x00;
    d.list_of_lists = m.list_of_lists;
    d.current_psp = m.quarn_psp;
    d.switch_char = o.switch_char;
    d.current_drive = 2;
    d.lastdrive = b.d3 ? o.lastdrive : o.block_devices;
    // As after a program start under DOS, the transfer area is the command tail at offset 80h of
    // the PSP.
    d.dta = far_ptr(m.quarn_psp, offsetof(Psp, tail_length));
    if (!o.folder.empty()) set_current_folder(o.folder);
    set_key_mode(o.key_mode);
}

}  // namespace

// Keep the order of the calls: sections rely on x and on addresses set by those before them. The
// caller gets a copy, so what load_resident and add_upper_memory change later shows in
// basic_machine(), not there.
Machine build_basic_machine(const MachineOptions& o) {
    reset_hardware(o);
    Build b(o);
    plan(b);
    lay_bios_devices(b);
    lay_drive_tables(b);
    lay_system_block(b);
    lay_command_interpreter(b);
    lay_programs(b);
    lay_free_memory(b);
    lay_standard_files(b);
    lay_list_of_lists(b);
    install_answers(b);
    set_dos_state(b);
    g_machine = b.m;
    return b.m;
}

const Machine& basic_machine() { return g_machine; }

// ---------------------------------------------------------------------------
// Afterwards

uint16_t allocate_block(uint16_t owner, uint16_t paras_wanted, std::string_view name, uint16_t chain_first) {
    FarPtr lol = dos().list_of_lists;
    uint16_t seg = chain_first ? chain_first : first_mcb_of(lol);
    for (int i = 0; i < 0x4000; ++i) {
        McbHeader b = read_mcb(seg);
        if (b.signature != 'M' && b.signature != 'Z') return 0;
        if (b.owner == 0 && b.size >= paras_wanted) {
            if (b.size > paras_wanted) {
                write_mcb((uint16_t)(seg + paras_wanted + 1), (char)b.signature, 0,
                          (uint16_t)(b.size - paras_wanted - 1));
                b.signature = 'M';
            }
            write_mcb(seg, (char)b.signature, owner, paras_wanted, name);
            return (uint16_t)(seg + 1);
        }
        if (b.signature == 'Z') return 0;
        seg = (uint16_t)(seg + b.size + 1);
    }
    return 0;
}

void set_owner(uint16_t seg, uint16_t owner) {
    put_word(far_ptr((uint16_t)(seg - 1), offsetof(McbHeader, owner)), owner);
}

void free_block(uint16_t seg) { set_owner(seg, OWNER_FREE); }

uint16_t load_resident(const ResidentFields& desc, uint16_t chain_first) {
    bool d3 = dos().major >= 3, d4 = dos().major >= 4;
    std::string path = desc.path.empty() ? "C:\\" + upper(desc.name) + ".COM" : desc.path;
    if (!d3) path.clear();
    uint16_t env = 0;
    if (desc.environment) {
        env = allocate_block(0xFFFF, paras(environment_bytes(COMMAND_VARIABLES, path)), "", chain_first);
        if (!env) return 0;
        write_environment(env, COMMAND_VARIABLES, path);
    }
    uint16_t psp = allocate_block(0xFFFF, desc.paras, d4 ? upper(desc.name) : "", chain_first);
    if (!psp) return 0;
    set_owner(psp, psp);
    if (env) set_owner(env, psp);
    PspFields p;
    p.parent = g_machine.command_psp ? g_machine.command_psp : psp;
    p.environment = env;
    p.memory_top = chain_first ? 0 : (uint16_t)(hardware().conventional_kb * 64);
    p.command_tail = desc.command_tail;
    write_psp(psp, p);
    g_machine.resident_psps.push_back(psp);
    return psp;
}

uint16_t add_upper_memory(UpperMemory kind, uint16_t start, uint16_t paras_free) {
    if (kind == UpperMemory::none) return 0;
    FarPtr lol = dos().list_of_lists;
    uint16_t seg = first_mcb_of(lol);
    uint16_t top = (uint16_t)(hardware().conventional_kb * 64);
    for (int i = 0; i < 0x4000; ++i) {
        McbHeader b = read_mcb(seg);
        if (b.signature == 'Z') break;
        if (b.signature != 'M') return 0;
        seg = (uint16_t)(seg + b.size + 1);
    }
    McbHeader last = read_mcb(seg);
    if (last.signature != 'Z' || seg + last.size + 1 != top || last.size == 0) return 0;
    uint16_t link = (uint16_t)(top - 1);
    write_mcb(seg, kind == UpperMemory::linked ? 'M' : 'Z', last.owner, (uint16_t)(last.size - 1),
              std::string_view(last.name, strnlen(last.name, 8)));
    write_mcb(link, 'M', OWNER_CONFIG, (uint16_t)(start - link - 1), "SC");
    write_mcb(start, 'Z', 0, paras_free);
    g_machine.umb_first = start;
    return start;
}

}  // namespace sim
