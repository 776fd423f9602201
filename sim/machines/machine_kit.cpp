/*
 * Writes into the machine last set up by the sim's builder what resident programs, drivers and
 * settings leave in memory, so sim::build_basic_machine() has to run first. The functions that lay
 * out a chain by hand share a cursor x, the segment of the next MCB, and most of them move it past
 * what they wrote. Programs and drivers are laid as 'M' blocks, so something must follow them,
 * such as a lay_free() block with 'Z'. The PSP from lay_program() is what hook() and
 * release_environment() take.
 */
#include "sim/machines/machine_kit.h"

#include <cctype>
#include <cstring>

namespace machines {

namespace {

// Rounds up: 16 bytes take 1 paragraph, 17 take 2.
uint16_t paras_for(uint32_t bytes) { return (uint16_t)((bytes + 15) / 16); }

std::string upper(std::string s) {
    for (char& c : s) c = (char)std::toupper((unsigned char)c);
    return s;
}

}  // namespace

sim::MachineOptions demo_machine_options() {
    sim::MachineOptions o;
    o.quarn_variable = true;
    o.quarn_value = "C:\\HELP";
    return o;
}

sim::MachineOptions dos622_machine_options(uint32_t extended_kb) {
    sim::MachineOptions o = demo_machine_options();
    o.dos_major = 6;
    o.dos_minor = 22;
    o.machine_id = 0xFC;
    o.adapter = sim::Adapter::vga;
    o.conventional_kb = 640;
    o.extended_kb = extended_kb;
    return o;
}

std::vector<std::string> interpreter_variables() {
    std::vector<std::string> vars;
    uint16_t env = sim::basic_machine().command_env;
    std::string cur;
    // A zero byte ends a string, and a zero with nothing collected ends the list, so the program
    // path behind it is not read. The bound stops the scan in a block without that end.
    for (uint16_t i = 0; i < 0x8000; ++i) {
        char c = (char)peek_byte(env, i);
        if (c == 0) {
            if (cur.empty()) break;
            vars.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return vars;
}

uint16_t lay_program(uint16_t& x, const Program& p) {
    const sim::Machine& m = sim::basic_machine();
    bool d3 = sim::dos().major >= 3, d4 = sim::dos().major >= 4;
    std::string path = d3 ? (p.path.empty() ? "C:\\" + upper(p.name) + ".COM" : p.path) : "";
    uint16_t env = 0;
    uint16_t prog_mcb = x;
    if (p.environment) {
        std::vector<std::string> vars = interpreter_variables();
        // One byte for the list's closing zero, a second if there are no strings, and three for
        // the count word and the path's own zero. With "A=1" and the path "C:\X.COM" that is 1 +
        // 11 + 4 = 16 bytes, one paragraph.
        uint32_t bytes = 1 + (vars.empty() ? 1 : 0) + (path.empty() ? 0 : path.size() + 3);
        for (const std::string& v : vars) bytes += v.size() + 1;
        uint16_t env_paras = paras_for(bytes);
        prog_mcb = (uint16_t)(x + 1 + env_paras);
        env = (uint16_t)(x + 1);
        // The owner is the PSP written further down, whose segment is already fixed by the
        // environment's size.
        sim::write_mcb(x, 'M', (uint16_t)(prog_mcb + 1), env_paras);
        sim::write_environment(env, vars, path);
    }
    uint16_t psp = (uint16_t)(prog_mcb + 1);
    sim::write_mcb(prog_mcb, 'M', psp, p.paras, d4 ? upper(p.name) : "");
    sim::PspFields ps;
    ps.parent = m.command_psp;
    ps.environment = env;
    ps.command_tail = p.command_tail;
    sim::write_psp(psp, ps);
    x = (uint16_t)(psp + p.paras);
    return psp;
}

FarPtr lay_high_driver(uint16_t& x, const std::string& file, const std::string& device_name,
                       uint16_t attributes, uint16_t paras) {
    // One paragraph more than the driver, for the sub-block header. With paras 20h at D000h the
    // header is at D002h and x moves to D022h.
    sim::write_mcb(x, 'M', OWNER_CONFIG, (uint16_t)(paras + 1), "SD");
    uint16_t sub = (uint16_t)(x + 1);
    sim::write_sub_block(sub, 'D', paras, upper(file));
    FarPtr header = far_ptr((uint16_t)(sub + 1), 0);
    sim::write_device(header, sim::END_OF_CHAIN, attributes, 0x0012, 0x001D, device_name);
    sim::link_device_after(sim::basic_machine().nul, header);
    x = (uint16_t)(x + 2 + paras);
    return header;
}

void lay_free(uint16_t& x, uint16_t end, char sig) {
    // x must be below end: the MCB takes one paragraph itself, and with x equal to end the size
    // would wrap to FFFFh.
    sim::write_mcb(x, sig, 0, (uint16_t)(end - x - 1));
    x = end;
}

uint16_t lay_container(uint16_t x, char sig, uint16_t paras, const std::string& name) {
    // x is passed by value here, so the caller works out the block after the container itself, at
    // x + 1 + paras.
    sim::write_mcb(x, sig, OWNER_CONFIG, paras, name);
    return (uint16_t)(x + 1);
}

void add_secondary_cache(uint16_t lookahead, uint16_t stacks, uint16_t stack_size) {
    const sim::Machine& m = sim::basic_machine();
    uint16_t f = m.system_block;
    uint16_t end = (uint16_t)(f + 1 + sim::read_mcb(f).size);
    uint16_t l = 0, s = 0, l_size = 0;
    for (uint16_t x = (uint16_t)(f + 1); x < end;) {
        const SubBlockHeader sub = sim::get<SubBlockHeader>(far_ptr(x, 0));
        if (sub.type == 'L') l = x, l_size = sub.size;
        if (sub.type == 'S') s = x;
        x = (uint16_t)(x + 1 + sub.size);
    }
    uint16_t b_size = paras_for((uint32_t)lookahead * 512);
    // Counts the 16 header bytes and the control entries but not the stacks, for which the caller
    // must have left room too.
    uint32_t stack_entries = 16u + (uint32_t)stacks * STACK_CONTROL_SIZE;
    // Nothing to move, or no room: the machine stays as built.
    if (l == 0 || s != l + 1 + l_size || (uint32_t)(end - s - 1) * 16 < (b_size + 1u) * 16 + stack_entries)
        return;
    // Saved first, because the new 'B' sub-block is written over the old place of this table.
    std::string cds = sim::peek_bytes((uint16_t)(l + 1), 0, (uint16_t)(l_size * 16));

    uint16_t b = l;
    sim::write_sub_block(b, 'B', b_size);
    sim::fill(far_ptr((uint16_t)(b + 1), 0), (uint32_t)b_size * 16, 0);
    uint16_t new_l = (uint16_t)(b + 1 + b_size);
    sim::write_sub_block(new_l, 'L', l_size);
    sim::poke_bytes((uint16_t)(new_l + 1), 0, cds);
    // 'S' moves up by b_size + 1 paragraphs; 8 look-ahead buffers are 4096 bytes, so 101h.
    uint16_t new_s = (uint16_t)(new_l + 1 + l_size);
    sim::write_sub_block(new_s, 'S', (uint16_t)(end - new_s - 1));
    sim::write_stacks((uint16_t)(new_s + 1), stacks, stack_size, far_ptr((uint16_t)(new_s + 1), 16));

    // Read, changed and written back so that the other fields survive. The pointer must follow the
    // moved table, or DOS's drive table would be read from the zeroed buffers.
    sim::ListOfLists lol = sim::list_of_lists(m.list_of_lists, m.layout);
    lol.cds = far_ptr((uint16_t)(new_l + 1), 0);
    lol.lookahead_buffers = lookahead;
    sim::write_list_of_lists(m.list_of_lists, m.layout, lol);
    BufferInfoDos5 info = sim::get<BufferInfoDos5>(m.buffers);
    info.lookahead_buffer = far_ptr((uint16_t)(b + 1), 0);
    info.lookahead_count = lookahead;
    sim::put(m.buffers, info);
}

void hook(uint8_t vector, uint16_t psp, uint16_t off) {
    // psp serves just as a segment and need not hold a PSP. Registering a handler, even an idle
    // one, gives machine_faults() the handler it looks for at the vector's address.
    sim::install_resident(vector, far_ptr(psp, off), [](Registers&) { return false; });
}

void release_environment(uint16_t psp) {
    PspHeader p = sim::get<PspHeader>(far_ptr(psp, 0));
    if (p.environment_segment == 0) return;
    sim::free_block(p.environment_segment);
    // Cleared after the block is freed, since the field is what names it; a second call then
    // returns early.
    p.environment_segment = 0;
    sim::put(far_ptr(psp, 0), p);
}

void open_file(uint16_t index, const sim::FileEntry& e) {
    FarPtr first = sim::basic_machine().first_sft;
    // index counts from the start of the second table, which is reached through the first one's
    // link.
    FarPtr second = sim::get<FileTableHeader>(first).next;
    sim::write_file_entry(second, index, sim::basic_machine().layout, e);
}

void set_uart(uint16_t base, uint16_t divisor, uint8_t line_control) {
    sim::Uart u;
    u.base = base;
    u.divisor = divisor;
    u.line_control = line_control;
    sim::add_uart(u);
}

void set_timeouts(uint8_t lpt, uint8_t com) {
    // Field by field: reading the whole data area would read the tick count,
    // and the simulated clock moves on when it is read.
    const uint16_t lpt_at = offsetof(BiosDataArea, lpt_timeout), com_at = offsetof(BiosDataArea, com_timeout);
    for (uint16_t i = 0; i < 3; ++i) poke_byte(BDA_SEGMENT, (uint16_t)(lpt_at + i), lpt);
    for (uint16_t i = 0; i < 4; ++i) poke_byte(BDA_SEGMENT, (uint16_t)(com_at + i), com);
}

void set_drive(uint8_t index, uint16_t flags, const std::string& path) {
    const sim::Machine& m = sim::basic_machine();
    bool big = sim::dos().major >= 4;
    uint16_t size = big ? CDS_SIZE_DOS4 : CDS_SIZE_DOS3;
    FarPtr at = far_ptr(m.cds.seg, (uint16_t)(m.cds.off + index * size));
    CdsDos3 c;
    peek_block(at.seg, at.off, &c, sizeof c);
    std::memset(c.path, 0, sizeof c.path);
    std::memcpy(c.path, path.data(), path.size() < sizeof c.path - 1 ? path.size() : sizeof c.path - 1);
    c.flags = flags;
    c.dpb = far_ptr(0, 0);
    // Offset of the backslash that acts as the root: 2 for a network path, otherwise the whole
    // length, so "C:\HELP" gives 7 and the drive's root is that folder.
    c.root_offset = (flags & CDS_NETWORK) ? 2 : (uint16_t)path.size();
    poke_block(at.seg, at.off, &c, sizeof c);
    std::vector<sim::Dos::Drive>& drives = sim::dos().drives;
    if (drives.size() <= index) drives.resize((size_t)index + 1);
    drives[index].remote = (flags & CDS_NETWORK) != 0;
    drives[index].removable = false;
}

void no_memory(uint16_t from_seg, uint16_t to_seg) {
    // An empty or reversed range does nothing. B000h to B800h fills 800h * 16 = 32768 bytes from
    // linear B0000h.
    if (to_seg > from_seg) sim::fill_physical((uint32_t)from_seg * 16, (uint32_t)(to_seg - from_seg) * 16, 0xFF);
}

}  // namespace machines
