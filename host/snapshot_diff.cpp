/*
 * Turns the report lines of two machines into a list of what differs between them. A list file's
 * text is first stripped of page headers; diff_reports then reads the RAM details of each side
 * into blocks and vector owners, and takes vectors, drivers and multiplex entries from the
 * stand-alone lists. Each comparison returns finished text lines, and a section is written only
 * when it has some, so equal machines give an empty result. The parsing relies on fixed columns,
 * exact headings and empty lines as section ends, so a change in the report layout has to be
 * followed here.
 */
#include "host/snapshot_diff.h"

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace host {

namespace {

// Only blanks go, at both ends; a string of nothing but blanks becomes empty.
std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? "" : s.substr(i);
}

// The length is tested first, so a line of any length can be passed. Lower-case digits are
// refused, which keeps ordinary words out and lets the values be compared as text.
bool is_hex4(const std::string& s, size_t at) {
    if (s.size() < at + 4) return false;
    for (size_t i = at; i < at + 4; ++i)
        if (!std::isxdigit((unsigned char)s[i]) || std::islower((unsigned char)s[i])) return false;
    return true;
}

// A block of the RAM details: its MCB line and the owner line above it.
struct Block {
    // Kept as text: with a fixed width and upper-case digits, string order is also numeric order.
    std::string mcb, psp, size;  // four hexadecimal digits each
    std::string what;            // the MCB line after the size ("Environment ...", handle table...)
    std::string owner;           // "PSP xxxx = " left out
};

// Blocks left out of the block comparison. Free upper memory is still compared, as a sum, by
// upper_free_bytes.
bool own_or_free(const Block& b) {
    return b.owner.find("(Current program)") != std::string::npos || b.owner.rfind("Memory not allocated", 0) == 0;
}

// The kind is half of the key blocks are matched by, next to the owner. Text that fits none of the
// known beginnings counts as a program.
std::string kind_of(const Block& b) {
    if (b.what.rfind("Environment", 0) == 0) return "environment";
    if (b.what.rfind("Released environment", 0) == 0) return "released environment";
    if (b.what.rfind("No data available", 0) == 0) return "data";
    return "program";
}

// Blocks of the RAM details, with the area each vector on an "Interrupts"
// line under them points into.
struct RamDetails {
    std::vector<Block> blocks;
    std::map<std::string, std::string> vector_owner;  // "21" -> owner
};

// Reads line by line with state carried along: owner_line names the blocks that follow it, and
// area is whatever block or system area the next vectors belong to.
RamDetails read_ram_details(const std::vector<std::string>& lines) {
    RamDetails r;
    std::string owner_line, area;
    static const std::regex vector_re("([0-9A-F]{2})=([0-9A-F]{4}:[0-9A-F]{4})");
    bool vectors = false;  // on an "Interrupts" line or its continuation
    for (const std::string& l : lines) {
        bool was_vectors = vectors;
        vectors = false;
        if (l.rfind("PSP  ", 0) == 0 && l.size() > 12) {
            // "PSP  xxxx = " is 12 characters long, so the owner starts at column 12. It stays in
            // force for every block line up to the next PSP line.
            owner_line = trim(l.substr(12));
            continue;
        }
        // A block line has three four-digit numbers at columns 0, 5 and 10 and its text from
        // column 15, as in "1000 1001 0010 Environment".
        if (is_hex4(l, 0) && l.size() > 15 && l[4] == ' ' && is_hex4(l, 5) && l[9] == ' ' && is_hex4(l, 10)) {
            Block b{l.substr(0, 4), l.substr(5, 4), l.substr(10, 4), trim(l.substr(15)), owner_line};
            r.blocks.push_back(b);
            area = owner_line;
            continue;
        }
        // A system area or adapter segment line: START, blanks, SIZE, name.
        if (is_hex4(l, 0) && l.size() > 15 && l.compare(4, 6, "      ") == 0 && is_hex4(l, 10)) {
            area = trim(l.substr(15));
            continue;
        }
        size_t at = l.find("Interrupts ");
        // Only blanks may stand before the word, so text that merely contains "Interrupts " does
        // not start a vector list.
        bool heading = at != std::string::npos && trim(l.substr(0, at)).empty();
        // A long list runs on in lines indented by at least 26 blanks. They count only directly
        // under a vector line; any other line ends the list.
        bool continuation = was_vectors && l.rfind(std::string(26, ' '), 0) == 0;
        if (!heading && !continuation) continue;
        vectors = true;
        // The first area that lists a vector owns it: the blocks come before
        // the adapter segment's areas, which list the vectors again.
        for (std::sregex_iterator it(l.begin(), l.end(), vector_re), end; it != end; ++it)
            r.vector_owner.emplace((*it)[1], area);
    }
    return r;
}

// Vectors of the stand-alone interrupt list: "21" -> "CE48:0118".
std::map<std::string, std::string> read_vectors(const std::vector<std::string>& lines) {
    std::map<std::string, std::string> v;
    // Several pairs can share a line, two blanks apart. The number must stand at the line's start
    // or after two blanks, and each match takes those blanks with it.
    static const std::regex pair_re("(?:^|  )([0-9A-F]{2})  ([0-9A-F]{4}:[0-9A-F]{4})");
    bool in_list = false;
    for (const std::string& l : lines) {
        if (l.rfind("INTERRUPTS  ", 0) == 0) {
            in_list = true;
            continue;
        }
        if (!in_list) continue;
        // The empty line ends the list, so later text that happens to look like a pair is not
        // read.
        if (l.empty()) break;
        for (std::sregex_iterator it(l.begin(), l.end(), pair_re), end; it != end; ++it) v[(*it)[1]] = (*it)[2];
    }
    return v;
}

// The lines of a section of the stand-alone lists, from its heading to the
// next empty line, heads left out.
std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& heading, size_t heads) {
    std::vector<std::string> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != heading) continue;
        // The heads lines under the heading are skipped unread: with 3, reading starts at the
        // fourth line after it.
        for (size_t k = i + 1 + heads; k < lines.size() && !lines[k].empty(); ++k) {
            std::string l = trim(lines[k]);
            // "none" stands for an empty list; dropping it keeps it from showing up as an entry
            // that came or went.
            if (l != "none" && l.rfind("Muxint Product", 0) != 0) out.push_back(l);
        }
        break;
    }
    return out;
}

std::string block_text(const Block& b) {
    // A text comparison is enough for four upper-case digits: "9FFF" sorts before "A000".
    std::string where = b.mcb >= "A000" ? " in upper memory" : "";
    // Sizes are in paragraphs of 16 bytes: "0010" is 16 paragraphs, shown as 256 bytes.
    return b.mcb + "  " + b.owner + " (" + kind_of(b) + ", " + std::to_string(std::stoul(b.size, nullptr, 16) * 16) +
           " bytes" + where + ")";
}

// Without lines there is no heading either. The separating empty line goes in only when a section
// already stands above.
void add_section(std::vector<std::string>& out, const std::string& heading, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    if (!out.empty()) out.push_back("");
    out.push_back(heading);
    for (const std::string& l : lines) out.push_back("  " + l);
}

std::vector<std::string> block_changes(const RamDetails& a, const RamDetails& b) {
    // Blocks are matched by owner and kind (their addresses move when a
    // block below them appears); the n-th of a kind with the n-th.
    std::map<std::string, std::vector<const Block*>> in_a, in_b;
    for (const Block& x : a.blocks)
        if (!own_or_free(x)) in_a[x.owner + "|" + kind_of(x)].push_back(&x);
    for (const Block& x : b.blocks)
        if (!own_or_free(x)) in_b[x.owner + "|" + kind_of(x)].push_back(&x);
    std::vector<std::string> out;
    for (const Block& x : b.blocks) {
        if (own_or_free(x)) continue;
        // The maps hold pointers into a.blocks and b.blocks, which must not change while they are
        // in use. The block's place among its like is found by address, so two blocks with equal
        // contents keep separate places.
        const auto& list = in_b[x.owner + "|" + kind_of(x)];
        size_t n = std::find(list.begin(), list.end(), &x) - list.begin();
        auto it = in_a.find(x.owner + "|" + kind_of(x));
        // If a has two blocks of this owner and kind and b has three, the third (n = 2) has no
        // partner and is new.
        if (it == in_a.end() || n >= it->second.size()) {
            out.push_back("appeared  " + block_text(x));
        } else if (it->second[n]->size != x.size) {
            out.push_back("resized   " + block_text(x) + ", was " +
                          std::to_string(std::stoul(it->second[n]->size, nullptr, 16) * 16) + " bytes");
        }
    }
    // The second pass looks only for blocks of a without a partner in b; pairs, resized ones
    // included, were dealt with above.
    for (const Block& x : a.blocks) {
        if (own_or_free(x)) continue;
        const auto& list = in_a[x.owner + "|" + kind_of(x)];
        size_t n = std::find(list.begin(), list.end(), &x) - list.begin();
        auto it = in_b.find(x.owner + "|" + kind_of(x));
        if (it == in_b.end() || n >= it->second.size()) out.push_back("went      " + block_text(x));
    }
    return out;
}

// A vector that no area lists and one whose area has no name read the same.
std::string owner_or_unknown(const std::map<std::string, std::string>& owners, const std::string& v) {
    auto it = owners.find(v);
    return it == owners.end() || it->second.empty() ? "no block" : it->second;
}

// "C841:0004" gives C8410h + 4 = C8414h. The sum is not wrapped at 1 MB, so FFFF:0010 is 100000h.
uint32_t linear(const std::string& far) {
    return (uint32_t)std::stoul(far.substr(0, 4), nullptr, 16) * 16 + (uint32_t)std::stoul(far.substr(5, 4), nullptr, 16);
}

// The block an address lies in, its memory control block included.
const Block* block_at(const RamDetails& r, uint32_t address) {
    for (const Block& x : r.blocks) {
        uint32_t from = (uint32_t)std::stoul(x.mcb, nullptr, 16) * 16;
        // One paragraph for the control block plus the size, the end excluded: MCB 1000 with size
        // 0010 covers 10000h up to, but not including, 10110h.
        uint32_t to = from + 16 + (uint32_t)std::stoul(x.size, nullptr, 16) * 16;
        if (address >= from && address < to) return &x;
    }
    return nullptr;
}

// How a vector changed: moved within what it pointed into (the same
// block's owner, or the system BIOS at F0000h and up; C841:0004 to
// C840:0004 stays in the EMS driver's block), given back (the owner of its
// old place went), or hooked.
const char* vector_label(const std::string& was, const std::string& now, const RamDetails& ra, const RamDetails& rb,
                         bool old_owner_went) {
    // Each address is looked up in its own machine's blocks, and owners are compared rather than
    // segments, so a vector that followed its resident to another address still counts as moved.
    uint32_t from = linear(was), to = linear(now);
    const Block* a = block_at(ra, from);
    const Block* b = block_at(rb, to);
    if ((a && b && a->owner == b->owner) || (from >= 0xF0000 && to >= 0xF0000)) return "moved      ";
    return old_owner_went ? "given back " : "hooked     ";
}

std::vector<std::string> vector_changes(const SnapshotReports& a, const SnapshotReports& b, const RamDetails& ra,
                                        const RamDetails& rb) {
    std::map<std::string, std::string> va = read_vectors(a.alone), vb = read_vectors(b.alone);
    // The union of both lists, so a vector listed on one side only is compared too. The set also
    // puts the output in ascending order of number.
    std::set<std::string> names;
    for (const auto& [n, _] : va) names.insert(n);
    for (const auto& [n, _] : vb) names.insert(n);
    std::set<std::string> owners_a, owners_b;
    for (const Block& x : ra.blocks) owners_a.insert(x.owner);
    for (const Block& x : rb.blocks) owners_b.insert(x.owner);
    std::vector<std::string> out;
    for (const std::string& n : names) {
        // A vector missing from a list counts as 0000:0000, so missing on one side and zero on the
        // other is no change.
        std::string was = va.count(n) ? va[n] : "0000:0000", now = vb.count(n) ? vb[n] : "0000:0000";
        if (was == now) continue;
        std::string old_owner = owner_or_unknown(ra.vector_owner, n), new_owner = owner_or_unknown(rb.vector_owner, n);
        // Only owners of memory blocks are in these sets; a vector that pointed to "no block" is
        // therefore not taken as given back.
        bool old_owner_went = owners_a.count(old_owner) && !owners_b.count(old_owner);
        out.push_back(std::string(vector_label(was, now, ra, rb, old_owner_went)) + n + "h  " + now + " " + new_owner +
                      ", was " + was + " " + old_owner);
    }
    return out;
}

// Whole lines are compared, so an entry with any altered column comes out twice, once as added and
// once as removed. Additions come first, in b's order, then removals in a's.
std::vector<std::string> set_changes(const std::vector<std::string>& a, const std::vector<std::string>& b,
                                     const char* added, const char* removed) {
    std::multiset<std::string> sa(a.begin(), a.end()), sb(b.begin(), b.end());
    std::vector<std::string> out;
    for (const std::string& l : b)
        if (!sa.count(l)) out.push_back(added + l);
    for (const std::string& l : a)
        if (!sb.count(l)) out.push_back(removed + l);
    return out;
}

// Negative means the manager gave no answer, which differs from 0: going from -1 to 2048 KB reads
// "2048 KB, was none".
std::string figure(long v, const char* unit) { return v < 0 ? "none" : std::to_string(v) + unit; }

void free_change(std::vector<std::string>& out, const char* what, long was, long now, const char* unit) {
    if (was != now) out.push_back(std::string(what) + figure(now, unit) + ", was " + figure(was, unit));
}

// Adds the data sizes of the free blocks from segment A000h up; their control blocks are not
// counted.
long upper_free_bytes(const RamDetails& r) {
    long sum = 0;
    for (const Block& b : r.blocks)
        if (b.mcb >= "A000" && b.owner.rfind("Memory not allocated", 0) == 0)
            sum += (long)std::stoul(b.size, nullptr, 16) * 16;
    return sum;
}

}  // namespace

std::vector<std::string> list_file_report_lines(const std::string& text) {
    std::vector<std::string> raw, lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // DOS lines end in CR LF and getline removes only the LF. A CR left in place would keep
        // empty lines from being seen as empty.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        raw.push_back(line);
    }
    for (size_t i = 0; i < raw.size(); ++i) {
        const std::string& l = raw[i];
        if (l.rfind("Date : ", 0) == 0 || l == "\f" || trim(l) == "<END-OF-DATA>") continue;
        if (l.find("O R V A N T I S") != std::string::npos) {
            // The banner, the empty line under it, and the column header.
            if (i + 1 < raw.size() && raw[i + 1].empty()) ++i;
            // Skips the column header and the two lines after it.
            if (i + 3 < raw.size() && raw[i + 1].rfind("MCB  PSP  SIZE", 0) == 0) i += 3;
            continue;
        }
        // The PC info line stands before the first date line.
        if (i + 1 < raw.size() && raw[i + 1].rfind("Date : ", 0) == 0 && lines.empty()) continue;
        // Empty lines are kept, since read_vectors and section stop at them.
        lines.push_back(l);
    }
    return lines;
}

std::vector<std::string> diff_reports(const SnapshotReports& a, const SnapshotReports& b) {
    RamDetails ra = read_ram_details(a.all), rb = read_ram_details(b.all);
    std::vector<std::string> out;
    add_section(out, "MEMORY BLOCKS", block_changes(ra, rb));
    add_section(out, "INTERRUPT VECTORS", vector_changes(a, b, ra, rb));
    const char* drivers_heading = "DEVICE DRIVERS";
    // The driver list has three lines of column heads under its heading; the multiplex lists below
    // have none.
    add_section(out, drivers_heading,
                set_changes(section(a.alone, drivers_heading, 3), section(b.alone, drivers_heading, 3),
                            "added    ", "removed  "));
    add_section(out, "MULTIPLEX INTERRUPT ($2F)",
                set_changes(section(a.alone, "MULTIPLEX INTERRUPT ($2F)", 0),
                            section(b.alone, "MULTIPLEX INTERRUPT ($2F)", 0), "appeared  ", "went      "));
    add_section(out, "ALTERNATE MULTIPLEX INTERRUPT ($2D)",
                set_changes(section(a.alone, "ALTERNATE MULTIPLEX INTERRUPT ($2D)", 0),
                            section(b.alone, "ALTERNATE MULTIPLEX INTERRUPT ($2D)", 0), "appeared  ", "went      "));
    // Figures that stayed equal add nothing, so this section too disappears when nothing changed.
    std::vector<std::string> free;
    free_change(free, "Upper memory free : ", upper_free_bytes(ra), upper_free_bytes(rb), " bytes");
    free_change(free, "HMA free          : ", a.hma_free_bytes, b.hma_free_bytes, " bytes");
    free_change(free, "XMS free          : ", a.xms_free_kb, b.xms_free_kb, " KB");
    free_change(free, "XMS largest block : ", a.xms_largest_kb, b.xms_largest_kb, " KB");
    free_change(free, "EMS free          : ", a.ems_free_pages, b.ems_free_pages, " pages");
    free_change(free, "EMS pages         : ", a.ems_total_pages, b.ems_total_pages, " pages");
    add_section(out, "FREE MEMORY", free);
    return out;
}

}  // namespace host
