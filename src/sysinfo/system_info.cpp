// SYSTEM INFORMATION: the processor, the machine and its BIOS, DOS and
// where it runs, the display, the memory summary of every kind of memory,
// and what each program holds of conventional and upper memory.
#include "sysinfo/sysinfo.h"
#include "devices/driver_state.h"
#include "dosaccess/inquiry/info_services.h"
#include "dosaccess/probes.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "memmap/memmap.h"
#include "memmap/memory_tally.h"
#include "report/facts.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "sysinfo/info_lines.h"
#include "sysinfo/processor.h"

namespace {

// 64 KB less 16 bytes: segment FFFFh passes 1 MB at offset 0010h and ends at offset FFFFh.
const uint32_t HMA_BYTES = 65520;
// Being 32 bits wide, it makes a page count times the page size a 32-bit product: 256 pages give
// 4194304 bytes.
const uint32_t EMS_PAGE_BYTES = 16384;
const uint16_t NAME_WIDTH = 30;

// The names bring their own leading space and brackets, so the result goes straight after the
// number; an unlisted number adds nothing.
const char* oem_name(uint8_t oem) {
    switch (oem) {
    case 0x00: return " (IBM)";
    case 0x01: return " (Compaq)";
    case 0xEE: return " (DR DOS)";
    case 0xFD: return " (FreeDOS)";
    case 0xFF: return " (Microsoft)";
    default: return "";
    }
}

Text<8> version_text(uint16_t major, uint16_t minor) {
    Text<8> t = dec_text(major);
    t += '.';
    t += dec_2(minor);
    return t;
}

void machine_lines() {
    Text79 t = hex_byte(snapshot.MachineId);
    t += "h  ";
    t += snapshot.machine_name;
    Text79 cpu = processor_text();
    emit_info_field("Processor", cpu);
    emit_info_field("Machine id", t);
    emit_info_field("BIOS date", snapshot.RomDate);
    if (facts_wanted()) {
        fact_object("hardware");
        fact_text("processor", cpu);
        fact_number("processor_family", cpu_family());
        fact_number("machine_id", snapshot.MachineId);
        fact_text("machine_name", snapshot.machine_name);
        fact_text("bios_date", snapshot.RomDate);
        fact_end();
    }
}

void dos_lines() {
    uint8_t oem = dos_oem();
    Text79 t = version_text(snapshot.dos_major, snapshot.dos_minor);
    t += "  OEM ";
    t += hex_byte(oem);
    t += 'h';
    t += oem_name(oem);
    emit_info_field("DOS version", t);
    TrueVersion v;
    const char* where = "low memory";  // the line
    const char* place = "low memory";  // the fact
    bool hma_claimed = false;
    if (true_version(v)) {
        hma_claimed = (v.flags & 0x10) != 0;
        t = version_text(v.major, v.minor);
        t += "  revision ";
        t += dec_text(v.revision);
        emit_info_field("DOS true version", t);
        // DOS can only be in the HMA that an XMS driver gives it: a claim
        // of the HMA with no XMS driver, or with one that has no HMA, is not
        // believed (DOSBox's DOS makes it, and its XMS has no HMA).
        XmsInfo xms = {};
        if (v.flags & 0x08)
            where = place = "ROM";
        else if (!(v.flags & 0x10))
            where = "low memory";
        else if (!xms_info(xms))
            where = "low memory (DOS says HMA; no XMS driver)";
        else if (xms.hma_exists)
            where = place = "HMA";
        else
            where = "low memory (DOS says HMA; XMS has no HMA)";
    }
    emit_info_field("DOS runs in", where);
    emit_info_field("Video adapter", adapter_text(identified_adapter()));
    if (facts_wanted()) {
        fact_object("dos");
        fact_text("version", version_text(snapshot.dos_major, snapshot.dos_minor));
        fact_number("oem", oem);
        // The place alone ("low memory" for an HMA claim not borne out),
        // and whether DOS claims the HMA.
        fact_text("runs_in", place);
        fact_flag("claims_hma", hma_claimed);
        fact_address("list_of_lists", snapshot.DosInfoTable);
        fact_hex("first_mcb", snapshot.first_mcb);
        fact_address("nul_device", snapshot.nul_device);
        fact_hex("current_psp", snapshot.current_psp);
        fact_end();
    }
}

// A row of the memory table; the use columns stay empty where nothing
// tells the use (extended memory without an XMS driver).
void memory_row(const char* label, uint32_t total, bool has_use, uint32_t free, bool has_largest,
                uint32_t largest) {
    if (facts_wanted()) {
        fact_item("memory_summary");
        fact_text("memory", label);
        fact_number("total", total);
        // Unknown use leaves these facts out instead of writing zeros, so a reader can tell
        // unknown from nothing used.
        if (has_use) {
            // Unsigned subtraction would wrap to a huge number if free exceeded total, so used is
            // then 0; 655360 total and 600000 free give 55360.
            fact_number("used", total >= free ? total - free : 0);
            fact_number("free", free);
        }
        if (has_largest) fact_number("largest", largest);
        fact_end();
    }
    out_line = label;
    out_line.pad_to(13);
    out_line += ' ';
    out_line += bytes_and_kb(total);
    if (has_use) {
        out_line += ' ';
        out_line += bytes_and_kb(total >= free ? total - free : 0);
        out_line += ' ';
        out_line += bytes_and_kb(free);
    }
    // The figure follows whatever was written before it, so a row with a largest block but no use
    // would put it under USED. The calls in memory_table ask for it only together with use.
    if (has_largest) {
        out_line += ' ';
        out_line += bytes_and_kb(largest);
    }
    emit_line();
}

// Conventional FREE is what DOS has free once this program has ended: all
// of its blocks count. The pager's status row shows another figure (its
// "Free memory" is the memory not allocated and the program block alone),
// so the two are told apart under the table.
void own_memory_note() {
    const MemoryTally& m = memory_tally;
    for (uint16_t i = 0; i < m.program_count; ++i) {
        if (m.programs[i].psp != snapshot.current_psp || m.programs[i].conventional_paras == 0) continue;
        emit_blank();
        out_line = "FREE conventional memory includes QUARN's ";
        out_line += dec_text(m.programs[i].conventional_paras * 16u);
        out_line += " bytes, free once it ends;";
        emit_line();
        out_line = "the status row's Free memory includes only its program block, ";
        out_line += dec_text(own_paragraphs * 16u);
        out_line += " bytes.";
        emit_line();
        return;
    }
}

void memory_table(bool have_xms, const XmsInfo& xms, bool have_ems, const EmsInfo& ems) {
    const MemoryTally& m = memory_tally;
    emit_blank();
    const char* const heads[] = {"TOTAL", "USED", "FREE", "LARGEST"};
    out_line = "MEMORY";
    out_line.pad_to(13);
    for (const char* h : heads) {
        out_line += spaces((int16_t)(16 - cstr_length(h)));
        out_line += h;
    }
    emit_line();
    out_line = "------------ ";
    for (int i = 0; i < 4; ++i) out_line += " ---------------";
    emit_line();
    memory_row("Conventional", (uint32_t)conventional_kb() * 1024u, true, m.conventional_free_paras * 16u, true,
               m.conventional_largest_paras * 16u);
    if (m.upper_walked)
        memory_row("Upper", m.upper_total_paras * 16u, true, m.upper_free_paras * 16u, true, m.upper_largest_paras * 16u);
    // DOS 5 and later say how much of the HMA is free; before, the HMA is
    // the XMS driver's to hand out, shown without figures of use.
    if (have_xms && xms.hma_exists) {
        bool known = snapshot.dos_major >= 5;
        uint32_t free = known ? hma_free_bytes() : 0;
        if (free > HMA_BYTES) free = HMA_BYTES;
        memory_row("HMA", HMA_BYTES, known, free, false, 0);
    }
    if (have_xms) {
        uint32_t total = (uint32_t)cmos_extended_kb() * 1024u;
        uint32_t free = (uint32_t)xms.free_kb * 1024u;
        if (total < free) total = free;
        memory_row("Extended XMS", total, true, free, true, (uint32_t)xms.largest_kb * 1024u);
    } else if (snapshot.MachineId == AT_CLASS) {
        uint32_t total = (uint32_t)cmos_extended_kb() * 1024u;
        memory_row("Extended", total, false, 0, false, 0);
    }
    if (have_ems)
        memory_row("Expanded EMS", ems.total_pages * EMS_PAGE_BYTES, true, ems.free_pages * EMS_PAGE_BYTES, false,
                   0);
    own_memory_note();
}

void manager_lines(bool have_xms, const XmsInfo& xms, bool have_ems, const EmsInfo& ems) {
    emit_blank();
    Text79 t;
    if (have_xms) {
        t = bcd_version(xms.version);
        t += "  driver ";
        t += bcd_version(xms.revision);
        t += xms.hma_exists ? ", HMA present" : ", no HMA";
        emit_info_field("XMS version", t);
        if (facts_wanted()) {
            fact_object("xms");
            fact_text("version", bcd_version(xms.version));
            fact_text("driver_version", bcd_version(xms.revision));
            fact_flag("hma_exists", xms.hma_exists);
            fact_number("free_kb", xms.free_kb);
            fact_number("largest_kb", xms.largest_kb);
            fact_end();
        }
    } else {
        emit_info_field("XMS version", "no XMS driver");
    }
    if (have_ems) {
        t = bcd_version((uint16_t)(((ems.version >> 4) << 8) | (ems.version & 0x0F)));
        t.truncate((uint16_t)(t.length() - 1));  // one digit after the point: "4.0"
        t += "  page frame ";
        uint16_t frame = ems_page_frame();
        // FFFFh means there is no page frame: the line says none, while the fact keeps the number.
        // Wrapping the word in a Text gives both arms of the conditional one type.
        t += frame == 0xFFFF ? Text<4>("none") : hex_word(frame);
        t += ", ";
        t += dec_text(ems.total_pages);
        t += " pages, ";
        t += dec_text(ems.free_pages);
        t += " free";
        emit_info_field("EMS version", t);
        if (facts_wanted()) {
            fact_object("ems");
            fact_number("version_bcd", ems.version);
            fact_hex("page_frame", frame);
            fact_number("total_pages", ems.total_pages);
            fact_number("free_pages", ems.free_pages);
            fact_end();
        }
    } else {
        emit_info_field("EMS version", "no expanded memory manager");
    }
}

void program_lines() {
    const MemoryTally& m = memory_tally;
    emit_blank();
    out_line = "PROGRAM";
    out_line.pad_to(NAME_WIDTH + 2 + 15 - 12);
    out_line += "CONVENTIONAL";
    out_line += spaces(2 + 15 - 5);
    out_line += "UPPER";
    emit_line();
    out_line.clear();
    for (uint16_t i = 0; i < NAME_WIDTH; ++i) out_line += '-';
    out_line += "  ---------------  ---------------";
    emit_line();
    // The rows add up to the memory in use: the system's row first, then
    // every owner with its blocks' MCBs. This program's own blocks count as
    // free (it gives them back), so its row says so and is not in USED.
    ProgramMemory system = {0, m.system_conventional_paras, m.system_upper_paras};
    // A walk that ended at a fault in the chain leaves memory that no
    // block accounts for: it gets a row of its own.
    uint32_t rows = m.system_conventional_paras;
    for (uint16_t i = 0; i < m.program_count; ++i)
        if (m.programs[i].psp != snapshot.current_psp) rows += m.programs[i].conventional_paras;
    uint32_t total = (uint32_t)conventional_kb() * 64u;
    uint32_t accounted = rows + m.conventional_free_paras;
    ProgramMemory unwalked = {0, total > accounted ? total - accounted : 0, 0};
    for (int16_t i = -2; i < (int16_t)m.program_count; ++i) {
        if (i == -1 && unwalked.conventional_paras == 0) continue;
        const ProgramMemory& p = i == -2 ? system : i == -1 ? unwalked : m.programs[i];
        Text<50> name = i == -2   ? Text<30>("System: vectors, DOS, MCBs")
                        : i == -1 ? Text<30>("Outside the MCB chain")
                                  : program_names.get((uint16_t)i);
        if (i >= 0 && p.psp == snapshot.current_psp) name += " (free)";
        if (i == -1 && m.programs_dropped) continue;
        if (facts_wanted()) {
            fact_item("programs");
            fact_hex("psp", p.psp);
            fact_text("name", name);
            fact_number("conventional_bytes", p.conventional_paras * 16u);
            fact_number("upper_bytes", p.upper_paras * 16u);
            fact_end();
        }
        out_line = name;
        out_line.truncate(NAME_WIDTH);
        out_line.pad_to(NAME_WIDTH);
        out_line += "  ";
        out_line += bytes_and_kb(p.conventional_paras * 16u);
        out_line += "  ";
        out_line += bytes_and_kb(p.upper_paras * 16u);
        emit_line();
    }
    if (m.programs_dropped) {
        out_line = "(more programs than the list holds)";
        emit_line();
    }
}

}  // namespace

void report_system_info() {
    emit_info_title("SYSTEM INFORMATION");
    machine_lines();
    dos_lines();
    // Both are read once here and passed on, so the table and the manager lines show the same
    // figures.
    XmsInfo xms = {};
    EmsInfo ems = {};
    bool have_xms = xms_info(xms);
    // ems_info is called only when ems_present is set, as the left side is tested first.
    bool have_ems = ems_present && ems_info(ems);
    memory_table(have_xms, xms, have_ems, ems);
    manager_lines(have_xms, xms, have_ems, ems);
    program_lines();
}
