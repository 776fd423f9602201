// The builder's levels 1 and 2: bytes, words, far pointers, texts, and one
// writer per DOS structure.
#include <algorithm>
#include <cstring>
#include <vector>

#include "sim/builder.h"
#include "sim/sim_internal.h"

namespace sim {

// ---------------------------------------------------------------------------
// Level 1

void put_byte(FarPtr at, uint8_t v) { poke_byte(at.seg, at.off, v); }
void put_word(FarPtr at, uint16_t v) { poke_word(at.seg, at.off, v); }
// Stored as 8086 code expects a far pointer: offset word first, segment word two bytes later. The
// second offset is cut to 16 bits, so it wraps inside the segment.
void put_far(FarPtr at, FarPtr v) {
    poke_word(at.seg, at.off, v.off);
    poke_word(at.seg, (uint16_t)(at.off + 2), v.seg);
}
// Writes the characters alone; use put_asciiz where a reader needs a closing zero.
void put_text(FarPtr at, std::string_view text) { poke_bytes(at.seg, at.off, text); }
void put_asciiz(FarPtr at, std::string_view text) {
    poke_bytes(at.seg, at.off, text);
    // The zero goes right after the last character, so the target needs text.size() + 1 bytes.
    poke_byte(at.seg, (uint16_t)(at.off + text.size()), 0);
}
// Works in pieces because poke_block is given a 16-bit length, while n can be larger. For n =
// 10000 the pieces are 4096, 4096 and 1808 bytes; n = 0 writes nothing. Offsets wrap at 64K and
// the segment never advances.
void fill(FarPtr at, uint32_t n, uint8_t v) {
    uint8_t piece[4096];
    std::memset(piece, v, sizeof piece);
    for (uint32_t i = 0; i < n; i += sizeof piece) {
        const uint32_t k = n - i < sizeof piece ? n - i : (uint32_t)sizeof piece;
        poke_block(at.seg, (uint16_t)(at.off + i), piece, (uint16_t)k);
    }
}

// Fills exactly eight characters: longer text is cut and shorter text is padded. No terminator is
// added, so an eight-character name ends only with the field. Callers choose the pad: zero for
// memory blocks, space for devices.
void set_name8(char (&field)[8], std::string_view text, char pad) {
    for (size_t i = 0; i < 8; ++i) field[i] = i < text.size() ? text[i] : pad;
}

// Turns a dotted name into the fixed 8 + 3 form without the dot: "CONFIG.SYS" becomes "CONFIG
// SYS". The split is at the first dot, extra characters are dropped, and case is left as given.
std::string fcb_name(std::string_view dotted) {
    std::string out(11, ' ');
    size_t dot = dotted.find('.');
    // Without a dot, find returns npos, and substr(0, npos) takes the whole string as the name.
    std::string_view name = dotted.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : dotted.substr(dot + 1);
    for (size_t i = 0; i < 8 && i < name.size(); ++i) out[i] = name[i];
    for (size_t i = 0; i < 3 && i < ext.size(); ++i) out[8 + i] = ext[i];
    return out;
}

// ---------------------------------------------------------------------------
// Level 2

DosLayout layout_for(uint8_t major, uint8_t minor) {
    // Versions below 2 also get the DOS 2 layout. Only 3.0 has its own; 3.1 and every later 3.x
    // share dos31, and anything above 4 is treated as dos5.
    if (major <= 2) return DosLayout::dos2;
    if (major == 3) return minor == 0 ? DosLayout::dos30 : DosLayout::dos31;
    if (major == 4) return DosLayout::dos4;
    return DosLayout::dos5;
}

// seg is the segment of the header itself; the memory it describes starts at seg + 1. size counts
// 16-byte paragraphs and leaves the header out.
void write_mcb(uint16_t seg, char signature, uint16_t owner, uint16_t size, std::string_view name) {
    McbHeader m{};
    m.signature = (uint8_t)signature;
    m.owner = owner;
    m.size = size;
    set_name8(m.name, name, '\0');
    put(far_ptr(seg, 0), m);
}

McbHeader read_mcb(uint16_t seg) { return get<McbHeader>(far_ptr(seg, 0)); }

// Builds the whole prefix in a local copy and writes it at once. The memory block header at psp -
// 1 must already be in place, and so must the parent's prefix if its addresses are to be
// inherited.
void write_psp(uint16_t psp, const PspFields& desc) {
    Psp full{};
    PspHeader& p = full.head;
    p.int20[0] = 0xCD;
    p.int20[1] = 0x20;
    McbHeader own = read_mcb((uint16_t)(psp - 1));
    // Without an explicit top, the end of the program's own block is used: psp 0x1000 with a block
    // of 0x0200 paragraphs gives 0x1200.
    p.memory_top = desc.memory_top ? desc.memory_top : (uint16_t)(psp + own.size);
    const uint8_t call_dos[5] = {0x9A, 0xF0, 0xFE, 0x1D, 0xF0};
    std::memcpy(p.call_dispatcher, call_dos, 5);
    // A parent of 0 makes the program its own parent, which also switches off the inheritance
    // below.
    p.parent_psp = desc.parent ? desc.parent : psp;
    p.terminate_address = desc.terminate;
    p.ctrl_break_address = desc.ctrl_break;
    p.critical_error_address = desc.critical_error;
    // Inheritance is all or nothing: once the caller gives one of the three addresses, the others
    // stay exactly as passed, even when null.
    if (p.parent_psp != psp && is_null(desc.terminate) && is_null(desc.ctrl_break) &&
        is_null(desc.critical_error)) {
        PspHeader parent = get<PspHeader>(far_ptr(p.parent_psp, 0));
        // The parent segment is believed to hold a prefix only if it starts with the INT opcode;
        // otherwise the three addresses stay null.
        if (parent.int20[0] == 0xCD) {
            p.terminate_address = parent.terminate_address;
            p.ctrl_break_address = parent.ctrl_break_address;
            p.critical_error_address = parent.critical_error_address;
        }
    }
    const uint8_t jft[5] = {1, 1, 1, 0, 2};
    // The first five handles are open on system file table entries 1, 1, 1, 0 and 2; the other
    // fifteen get 0xFF, which marks a closed handle.
    for (int i = 0; i < 20; ++i) p.handle_table[i] = i < 5 ? jft[i] : 0xFF;
    p.environment_segment = desc.environment;
    p.handle_table_size = desc.handle_count;
    // By default the pointer leads back to the table inside this same prefix. A table supplied by
    // the caller is only pointed to, so its contents must be written separately.
    p.handle_table_address = is_null(desc.handle_table)
                                 ? far_ptr(psp, offsetof(PspHeader, handle_table))
                                 : desc.handle_table;
    full.previous_psp = far_ptr(0xFFFF, 0xFFFF);
    full.int21_retf[0] = 0xCD;
    full.int21_retf[1] = 0x21;
    full.int21_retf[2] = 0xCB;
    // Byte 0 of each FCB, the drive, stays 0; the eleven name and extension characters become
    // spaces, the form of an empty name.
    std::memset(full.fcb1 + 1, ' ', 11);
    std::memset(full.fcb2 + 1, ' ', 11);
    put(far_ptr(psp, 0), full);
    // Must follow the put above, which would otherwise overwrite the tail with the zeros of the
    // local copy.
    set_command_tail(psp, desc.command_tail);
}

// The length byte leaves out the closing carriage return. A tail of " /X" gives length 3 and 0x0D
// at index 3. Text beyond PSP_TAIL_MAX is cut, and bytes after the return are not cleared.
void set_command_tail(uint16_t psp, std::string_view tail) {
    size_t n = std::min<size_t>(tail.size(), PSP_TAIL_MAX);
    poke_byte(psp, offsetof(Psp, tail_length), (uint8_t)n);
    poke_bytes(psp, offsetof(Psp, tail), tail.substr(0, n));
    poke_byte(psp, (uint16_t)(offsetof(Psp, tail) + n), 0x0D);
}

// Returns the bytes used, so the caller can size the block. With "A=B" and the path "C:\X" that is
// 4 for the variable, 1 for the closing zero, 2 for the count word and 5 for the path: 12.
uint16_t write_environment(uint16_t seg, const std::vector<std::string>& variables,
                           std::string_view program_path) {
    std::string bytes;
    for (const std::string& v : variables) {
        bytes += v;
        bytes += '\0';
    }
    // An empty environment still needs two zeros: one as an empty string, one to close the list.
    if (variables.empty()) bytes += '\0';
    bytes += '\0';
    // The program path follows the list behind a little-endian word holding 1, the number of
    // strings to come. With no path the word is left out as well.
    if (!program_path.empty()) {
        bytes += '\x01';
        bytes += '\0';
        bytes += program_path;
        bytes += '\0';
    }
    poke_bytes(seg, 0, bytes);
    return (uint16_t)bytes.size();
}

void write_device(FarPtr at, FarPtr next, uint16_t attributes, uint16_t strategy, uint16_t interrupt,
                  std::string_view name) {
    DeviceHeader d{};
    d.next = next;
    d.attributes = attributes;
    d.strategy = strategy;
    d.interrupt = interrupt;
    set_name8(d.name, name, ' ');
    put(at, d);
}

void write_block_device(FarPtr at, FarPtr next, uint16_t attributes, uint16_t strategy,
                        uint16_t interrupt, uint8_t units) {
    DeviceHeader d{};
    d.next = next;
    d.attributes = attributes;
    d.strategy = strategy;
    d.interrupt = interrupt;
    // A block driver has no name; the first byte of the name field holds its number of units, and
    // the other seven stay 0.
    d.name[0] = (char)units;
    put(at, d);
}

// A header's link to the next, as the layout has it.
static void set_next_device(FarPtr header, FarPtr next) {
    // The header is read back and rewritten whole, so its attributes, entry points and name
    // survive the change of link. It must therefore have been written before it is linked.
    DeviceHeader d = get<DeviceHeader>(header);
    d.next = next;
    put(header, d);
}

void link_device_after(FarPtr after, FarPtr dev) {
    // The new device takes over the old link first. In the other order it would read a link
    // already pointing at itself, and the rest of the chain would be lost.
    set_next_device(dev, get<DeviceHeader>(after).next);
    set_next_device(after, dev);
}

std::vector<FarPtr> device_chain(FarPtr first) {
    std::vector<FarPtr> out;
    FarPtr at = first;
    // The limit of 100 headers ends the walk even if the chain loops or leads into unrelated
    // memory. The chain's end is recognised by offset 0xFFFF alone, and the first header is listed
    // without a test.
    for (int i = 0; i < 100; ++i) {
        out.push_back(at);
        FarPtr next = get<DeviceHeader>(at).next;
        if (next.off == 0xFFFF) break;
        at = next;
    }
    return out;
}

uint16_t entry_size(DosLayout layout) {
    switch (layout) {
    case DosLayout::dos2: return SFT_ENTRY_SIZE_DOS2;
    case DosLayout::dos30:
    case DosLayout::dos31: return SFT_ENTRY_SIZE_DOS3;
    default: return SFT_ENTRY_SIZE_DOS4;
    }
}

// Lays out a header followed by count zeroed entries, and returns the size of both so the caller
// can place what comes next. Entries are then filled with write_file_entry, using the same layout,
// since the layout sets their spacing.
uint16_t write_table_block(FarPtr at, FarPtr next, uint16_t count, DosLayout layout) {
    FileTableHeader h{next, count};
    put(at, h);
    uint32_t bytes = (uint32_t)count * entry_size(layout);
    fill(far_ptr(at.seg, (uint16_t)(at.off + sizeof h)), bytes, 0);
    return (uint16_t)(sizeof h + bytes);
}

// The fields DOS 3 and 4 entries share.
template <typename Entry>
static void file_entry_fields(Entry& s, const FileEntry& e, const std::string& name, bool device) {
    s.head.open_count = e.open_count;
    s.head.open_mode = e.open_mode;
    s.head.attribute = 0x20;
    s.head.device_info = device ? 0x80D3 : 0x0002;
    s.head.size = e.size;
    // Copies eleven bytes unconditionally; write_file_entry makes sure name has that length.
    std::memcpy(s.named.name, name.data(), 11);
    s.named.owner_psp = e.owner_psp;
}

void write_file_entry(FarPtr block, uint16_t index, DosLayout layout, const FileEntry& e) {
    FarPtr at = far_ptr(block.seg, (uint16_t)(block.off + sizeof(FileTableHeader) + index * entry_size(layout)));
    // Eleven characters without a dot are taken as already padded; everything else goes through
    // fcb_name.
    std::string name = e.name.size() == 11 && e.name.find('.') == std::string::npos ? e.name : fcb_name(e.name);
    // The trailing space in each pattern keeps ordinary files apart: "CON" is padded to "CON
    // " and matches, while "CONFIG  SYS" does not.
    bool device = name.rfind("CON ", 0) == 0 || name.rfind("AUX ", 0) == 0 || name.rfind("PRN ", 0) == 0;
    if (layout == DosLayout::dos2) {
        SftEntryDos2 s{};
        // This layout keeps count and mode in single bytes, so only the low eight bits of each
        // survive.
        s.open_count = (uint8_t)e.open_count;
        s.open_mode = (uint8_t)e.open_mode;
        s.attribute = 0x20;
        s.drive = device ? 0 : 3;
        std::memcpy(s.name, name.data(), 11);
        put(at, s);
    } else if (layout == DosLayout::dos30 || layout == DosLayout::dos31) {
        SftEntryDos3 s{};
        file_entry_fields(s, e, name, device);
        put(at, s);
    } else {
        SftEntryDos4 s{};
        file_entry_fields(s, e, name, device);
        put(at, s);
    }
}

static DeviceHeader nul_header(FarPtr next) {
    DeviceHeader d{};
    // The NUL device sits inside the list of lists and is the head of the driver chain, so its
    // link leads to the first driver after it.
    d.next = next;
    d.attributes = 0x8004;
    d.strategy = 0x1401;
    d.interrupt = 0x1407;
    set_name8(d.name, "NUL", ' ');
    return d;
}

ListOfLists::ListOfLists() : LolView{} {
    // Chains start out as ended rather than null, so a list written without further setup reads as
    // having no DPBs, files or buffers.
    first_dpb = first_sft = buffers = cds = fcb_table = END_OF_CHAIN;
    max_sector_bytes = 512;
    lastdrive = 5;
    buffers_x = 15;
}

// The fields every layout of the list of lists has, under the same names.
template <typename Lol>
void lol_head(Lol& x, const ListOfLists& l) {
    x.first_dpb = l.first_dpb;
    x.first_sft = l.first_sft;
    x.clock_device = l.clock_device;
    x.con_device = l.con_device;
    x.max_sector_bytes = l.max_sector_bytes;
    x.block_devices = l.block_devices;
    x.first_buffer = l.buffers;
    x.nul_device = nul_header(l.nul_next);
}

// The part DOS 3.0 and later share, at their own offsets.
template <typename Lol>
void lol_dos3(Lol& x, const ListOfLists& l) {
    lol_head(x, l);
    x.cds = l.cds;
    x.fcb_table = l.fcb_table;
    x.fcbs_kept = l.fcbs_kept;
    x.lastdrive = l.lastdrive;
}

void write_list_of_lists(FarPtr at, DosLayout layout, const ListOfLists& l) {
    // The first memory block's segment lies just in front of the list, so the memory before at
    // must be reserved too.
    put_word(far_ptr(at.seg, (uint16_t)(at.off - LOL_FIRST_MCB_BEFORE)), l.first_mcb);
    switch (layout) {
    case DosLayout::dos2: {
        LolDos2 x{};
        lol_head(x, l);
        put(at, x);
        return;
    }
    case DosLayout::dos30: {
        LolDos30 x{};
        lol_dos3(x, l);
        x.string_area = END_OF_CHAIN;
        put(at, x);
        return;
    }
    case DosLayout::dos31: {
        LolDos31 x{};
        lol_dos3(x, l);
        put(at, x);
        return;
    }
    // Serves both dos4 and dos5. The fields shared with DOS 3 sit in x.common, and the rest follow
    // in the outer structure.
    default: {
        LolDos4 x{};
        lol_dos3(x.common, l);
        x.ifs_utility = END_OF_CHAIN;
        x.ifs_chain = END_OF_CHAIN;
        x.buffers = l.buffers_x;
        x.lookahead_buffers = l.lookahead_buffers;
        x.boot_drive = l.boot_drive;
        x.dword_moves = 1;
        x.extended_kb = l.extended_kb;
        put(at, x);
        return;
    }
    }
}

// What the list holds besides the program's record of it.
template <typename Lol>
static void writer_fields(ListOfLists& l, const Lol& x) {
    l.clock_device = x.clock_device;
    l.con_device = x.con_device;
}

ListOfLists list_of_lists(FarPtr at, DosLayout layout) {
    // The constructor's defaults are meant for building a list. The assignment below clears them
    // from the view part, so that they cannot pass for values found in memory.
    ListOfLists l;
    LolView& v = l;
    v = LolView{};  // what the version lacks stays 0, as the program reads it
    switch (layout) {
    case DosLayout::dos2: {
        const LolDos2 x = get<LolDos2>(at);
        view_head(v, x);
        writer_fields(l, x);
        break;
    }
    case DosLayout::dos30: {
        const LolDos30 x = get<LolDos30>(at);
        view_dos3(v, x);
        writer_fields(l, x);
        break;
    }
    case DosLayout::dos31: {
        const LolDos31 x = get<LolDos31>(at);
        view_dos3(v, x);
        writer_fields(l, x);
        break;
    }
    default: {
        const LolDos4 x = get<LolDos4>(at);
        view_dos4(v, x);
        writer_fields(l, x.common);
        // Only this layout has these two fields, so for the others they are not taken from memory.
        l.boot_drive = x.boot_drive;
        l.extended_kb = x.extended_kb;
    }
    }
    l.first_mcb = first_mcb_of(at);
    // The NUL header's place differs between layouts, so its link is fetched through nul_offset
    // once the switch has handled the layout.
    l.nul_next = get<DeviceHeader>(far_ptr(at.seg, (uint16_t)(at.off + l.nul_offset))).next;
    return l;
}

void write_sub_block(uint16_t seg, char type, uint16_t size, std::string_view name) {
    SubBlockHeader s{};
    s.type = (uint8_t)type;
    // The header fills one paragraph, so its data starts at the next segment.
    s.data_segment = (uint16_t)(seg + 1);
    s.size = size;
    set_name8(s.name, name, '\0');
    put(far_ptr(seg, 0), s);
}

uint16_t dpb_size(DosLayout layout) {
    switch (layout) {
    case DosLayout::dos2: return sizeof(DpbDos2);
    case DosLayout::dos30:
    case DosLayout::dos31: return sizeof(DpbDos3);
    default: return sizeof(DpbDos4);
    }
}

// Writes one entry per drive letter, A onwards, so count should not pass 26. The DPBs pointed to
// must lie back to back, as write_dpbs leaves them for the same layout, with at least valid_drives
// of them.
void write_cds(FarPtr at, DosLayout layout, uint8_t count, uint8_t valid_drives, FarPtr first_dpb) {
    // DOS 2 has no current directory table, so nothing is written.
    if (layout == DosLayout::dos2) return;
    bool big = layout == DosLayout::dos4 || layout == DosLayout::dos5;
    uint16_t size = big ? CDS_SIZE_DOS4 : CDS_SIZE_DOS3;
    for (uint8_t i = 0; i < count; ++i) {
        // The larger DOS 4 entry is always built, and poke_block below copies only size bytes of
        // it. This works because the DOS 3 entry forms its beginning.
        CdsDos4 whole{};
        CdsDos3& c = whole.common;
        c.path[0] = (char)('A' + i);
        c.path[1] = ':';
        c.path[2] = '\\';
        bool valid = i < valid_drives;
        c.flags = valid ? CDS_PHYSICAL : 0;
        c.dpb = valid ? far_ptr(first_dpb.seg, (uint16_t)(first_dpb.off + i * dpb_size(layout)))
                      : far_ptr(0, 0);
        c.start_cluster = valid ? 0 : 0xFFFF;
        c.unused_4b = far_ptr(0xFFFF, 0xFFFF);
        // Index of the backslash in "C:\", where the root part of the path begins.
        c.root_offset = 2;
        poke_block(at.seg, (uint16_t)(at.off + i * size), &whole, size);
    }
}

static void dpb_fields(DpbHead& d, uint8_t drive, uint16_t bytes_per_sector) {
    // Drive and unit are the same number because one driver serves all the drives that write_dpbs
    // lays out.
    d.drive = d.unit = drive;
    d.bytes_per_sector = bytes_per_sector;
    d.fats = 2;
}

// Part is the shared inner structure for DOS 2 and 3 but the whole DPB for DOS 4, where these
// fields sit directly in it.
template <typename Part>
static void dpb_links(Part& d, FarPtr driver, uint8_t media, FarPtr next) {
    d.driver = driver;
    d.media = media;
    d.next = next;
}

// Places the DPBs back to back, each linked to the next and the last to END_OF_CHAIN. Returns the
// first address after them, which is at itself when drives is 0.
FarPtr write_dpbs(FarPtr at, DosLayout layout, uint8_t drives, FarPtr driver, uint16_t bytes_per_sector) {
    uint16_t size = dpb_size(layout);
    for (uint8_t i = 0; i < drives; ++i) {
        FarPtr here = far_ptr(at.seg, (uint16_t)(at.off + i * size));
        FarPtr next = i + 1 < drives ? far_ptr(at.seg, (uint16_t)(here.off + size)) : END_OF_CHAIN;
        uint8_t media = i < 2 ? 0xF0 : 0xF8;
        if (layout == DosLayout::dos2) {
            DpbDos2 d{};
            dpb_fields(d.common.head, i, bytes_per_sector);
            dpb_links(d.common, driver, media, next);
            put(here, d);
        } else if (layout == DosLayout::dos30 || layout == DosLayout::dos31) {
            DpbDos3 d{};
            dpb_fields(d.common.head, i, bytes_per_sector);
            dpb_links(d.common, driver, media, next);
            d.free_clusters = 0xFFFF;
            put(here, d);
        } else {
            DpbDos4 d{};
            dpb_fields(d.head, i, bytes_per_sector);
            dpb_links(d, driver, media, next);
            d.free_clusters = 0xFFFF;
            put(here, d);
        }
    }
    return far_ptr(at.seg, (uint16_t)(at.off + drives * size));
}

uint16_t buffer_header_size(DosLayout layout) {
    return layout == DosLayout::dos4 || layout == DosLayout::dos5 ? sizeof(DiskBufferDos4)
                                                                  : sizeof(DiskBufferDos3);
}

// Older layouts get a straight list of far pointers. From DOS 4 the buffers form a ring in both
// directions, linked by offsets alone, so all of them must share the segment of buffers[0].
void write_buffers(DosLayout layout, const std::vector<FarPtr>& buffers) {
    size_t n = buffers.size();
    for (size_t i = 0; i < n; ++i) {
        if (buffer_header_size(layout) == sizeof(DiskBufferDos3)) {
            DiskBufferDos3 b{};
            b.next = i + 1 < n ? buffers[i + 1] : END_OF_CHAIN;
            b.drive = 0xFF;
            b.copies = 1;
            put(buffers[i], b);
        } else {
            DiskBufferDos4 b{};
            b.next = buffers[(i + 1) % n].off;
            // Adding n before subtracting keeps the unsigned index from dropping below 0. With n =
            // 3, buffer 0 gets previous 2 and next 1; a single buffer points to itself both ways.
            b.previous = buffers[(i + n - 1) % n].off;
            b.drive = 0xFF;
            b.copies = 1;
            put(far_ptr(buffers[0].seg, buffers[i].off), b);
        }
    }
}

void write_buffer_info_dos4(FarPtr at, FarPtr heads, const std::vector<FarPtr>& buffers, uint16_t chains,
                            bool long_form, uint8_t ems_mode, uint16_t head_page) {
    size_t n = buffers.size();
    if (chains == 0) chains = 1;
    // No chain may be empty, because ring[0] is used below. With no buffers at all, chains becomes
    // 0 and no heads are written.
    if (chains > n) chains = (uint16_t)n;
    // Buffer i belongs to chain i % chains; each chain is its own circle.
    for (uint16_t c = 0; c < chains; ++c) {
        std::vector<FarPtr> ring;
        // Five buffers in two chains give rings of 0, 2, 4 and 1, 3.
        for (size_t i = c; i < n; i += chains) ring.push_back(buffers[i]);
        write_buffers(DosLayout::dos4, ring);
        BufferHashHeadDos4 h{};
        h.ems_page = head_page;
        h.lru_buffer = ring[0];
        put(far_ptr(heads.seg, (uint16_t)(heads.off + c * sizeof h)), h);
    }
    BufferInfoDos4Long r{};
    r.head.hash_heads = heads;
    r.head.hash_count = chains;
    r.head.lookahead_buffer = END_OF_CHAIN;
    if (!long_form) {
        // The short record has no separate field for the mode, so flag carries it. In the long
        // record flag holds the marker BUFFER_RECORD_LONG and the mode moves to ems_mode.
        r.head.flag = ems_mode;
        put(at, r.head);
        return;
    }
    r.head.flag = BUFFER_RECORD_LONG;
    r.ems_mode = ems_mode;
    r.ems_frame_page = 0xFFFF;
    r.ems_segment_count = 1;
    r.ems_frame_segment = 0xFFFF;
    put(at, r);
}

void write_buffer_info_dos5(FarPtr at, FarPtr first_buffer, uint16_t lookahead_count, bool in_hma) {
    BufferInfoDos5 b{};
    b.first_buffer = first_buffer;
    b.lookahead_count = lookahead_count;
    b.in_hma = in_hma ? 1 : 0;
    put(at, b);
}

void write_stacks(uint16_t data_seg, uint16_t count, uint16_t stack_size, FarPtr entries,
                  const std::vector<uint8_t>& statuses) {
    StacksHeader s{};
    s.stack_count = count;
    s.control_bytes = (uint16_t)(count * STACK_CONTROL_SIZE);
    s.stack_size = stack_size;
    s.data = far_ptr(entries.seg, 0);
    s.array_off = entries.off;
    // Offset of the last control entry: nine stacks give entries.off + 8 * STACK_CONTROL_SIZE. The
    // test on count keeps zero stacks from giving an offset before the array.
    s.last_off = (uint16_t)(entries.off + (count > 0 ? count - 1 : 0) * STACK_CONTROL_SIZE);
    s.next_off = entries.off;
    put(far_ptr(data_seg, 0), s);
    for (uint16_t i = 0; i < count; ++i) {
        FarPtr e = far_ptr(entries.seg, (uint16_t)(entries.off + i * STACK_CONTROL_SIZE));
        fill(e, STACK_CONTROL_SIZE, 0);
        // The status is the entry's first byte and goes in after the clearing; stacks beyond the
        // end of statuses get 0.
        put_byte(e, i < statuses.size() ? statuses[i] : 0);
    }
}

// Builds an image of size_512 * 512 bytes whose byte sum is 0 modulo 256, as a BIOS demands before
// it accepts an option ROM. Everything else must be written before the sum is taken.
void write_option_rom(uint16_t seg, uint8_t size_512, std::string_view text) {
    uint32_t size = (uint32_t)size_512 * 512;
    fill(far_ptr(seg, 0), size, 0);
    OptionRomHeader h{{0x55, 0xAA}, size_512, {0xE9, 0x00, 0x00}};
    put(far_ptr(seg, 0), h);
    // Seven bytes are not available to the text: six for the header and the last one for the
    // checksum.
    put_text(far_ptr(seg, sizeof h), text.substr(0, size > 7 ? size - 7 : 0));
    // A size of 0 still writes the header, but leaves no last byte to hold a checksum.
    if (size == 0) return;
    uint8_t sum = 0;
    std::vector<uint8_t> bytes(size - 1);
    // Read in 32K pieces because the length passed to peek_block is 16 bits wide. The last byte is
    // left out, since it is about to be set.
    for (uint32_t i = 0; i < size - 1; i += 0x8000)
        peek_block(seg, (uint16_t)i, bytes.data() + i, (uint16_t)std::min<uint32_t>(0x8000, size - 1 - i));
    for (uint8_t b : bytes) sum = (uint8_t)(sum + b);
    // The byte that brings the total to 0: a sum of 0x34 gives 0xCC, and a sum of 0 gives 0x100,
    // cut to 0.
    put_byte(far_ptr(seg, (uint16_t)(size - 1)), (uint8_t)(0x100 - sum));
}

BiosDataArea read_bda() { return get<BiosDataArea>(far_ptr(BDA_SEGMENT, 0)); }
// Replaces the whole area, so to change one field, start from read_bda and write the altered copy
// back.
void write_bda(const BiosDataArea& bda) { put(far_ptr(BDA_SEGMENT, 0), bda); }

}  // namespace sim
