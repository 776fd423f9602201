// The drivers in the report: the stand-alone DEVICE DRIVERS section and the
// driver lines under each memory area.
#include "devices/devices.h"
#include "dosaccess/layout/device_header.h"
#include "devices/driver_table.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "dosaccess/layout/mcb.h"

namespace {

struct KnownDriver {
    const char* name_start;
    const char* remark;
};

// Tried in this order; the first whose text begins the name wins.
const KnownDriver known_driver_remarks[] = {
    {"CON ", "ANSI.SYS/codepage"},
    {"EMM", "Expanded Memory Manager"},
    {"$MM", "Expanded Memory Manager, inactive"},
    {"\\MM", "Memory Manager, inactive"},
    {"&MM", "Memory Manager, inactive"},
    {"XMS", "Extended Memory Manager"},
    {"4DOSSTAK", "4DOS, KEYSTACK.SYS"},
    {"QEMM", "Expanded Memory Manager"},
    {"SMARTAAR", "Cache, SMARTDRV.SYS"},
    {"SETVER", "Set MS-DOS version"},
    {"PRN", "PRINTER.SYS"},
    {"DO$MAX", "Memory manager"},
    {"POWER", "Advanced Power Management"},
};

const char* known_remark(const Text8& name) {
    for (const KnownDriver& k : known_driver_remarks)
        if (name.starts_with(k.name_start)) return k.remark;
    return nullptr;
}

// DOS takes the first device of a name; later ones of the same name are
// not in use.
bool name_taken_before(int16_t index) {
    for (int16_t i = 0; i < index; ++i)
        if (driver_table.entry[i].name.equals(driver_table.entry[index].name)) return true;
    return false;
}

void emit_detail(const Text79& detail) {
    if (detail.length() <= 1) return;
    out_line = detail;
    emit_line();
}

}  // namespace

void list_all_drivers() {
    emit_blank();
    out_line = "DEVICE DRIVERS";
    emit_line();
    out_line = "DEV.NAME  ADDRESS      ATTR  STRAT  IRT";
    emit_line();
    out_line = "OR UNITS  DEV.HEADER   DATA  PTR    PTR    REMARKS (n/u=not in use)";
    emit_line();
    out_line = "--------  -----------  ----  -----  -----  -----------------------------------";
    emit_line();
    for (int16_t i = 0; i <= driver_table.last_index; ++i) {
        const DriverEntry& e = driver_table.entry[i];
        out_line = e.name;
        out_line += spaces(3);
        out_line += hex_address(e.header_segment, e.header_offset);
        out_line += spaces(3);
        out_line += hex_word(e.attributes);
        out_line += spaces(2);
        out_line += hex_word(e.strategy);
        out_line += spaces(3);
        out_line += hex_word(e.interrupt);
        out_line += spaces(3);
        out_line += attribute_names(e.attributes);
        if (i > 0 && !out_line.starts_with("BLOCK") && name_taken_before(i)) out_line += "n/u";
        if (has_port_details(e)) {
            const PortDetails d = port_details(e);
            const Text79 line_1 = detail_line_1(d);
            const Text79 line_2 = detail_line_2(d);
            if (line_1.length() > 1) out_line += line_1;
            if (line_2.length() > 1) out_line += line_2;
        }
        emit_line();
    }
}

void list_drivers_in_area(uint16_t segment, uint16_t paragraphs) {
    if (sel.drivers_alone) return;
    // Signed, so that an area of no paragraphs holds nothing.
    int32_t lo = (int32_t)segment * 16;
    int32_t hi = lo + (int32_t)paragraphs * 16 - 1;
    int32_t first_mcb = (int32_t)snapshot.first_mcb * 16;
    bool label = true;
    for (int16_t i = 0; i <= driver_table.last_index; ++i) {
        const DriverEntry& e = driver_table.entry[i];
        int32_t lin = (int32_t)linear(e.header_segment, e.header_offset);
        if (lin < lo || lin > hi) continue;
        // NUL heads the chain from DOS's own data, which a kernel may keep
        // above its first MCB: no DEVICE= line loaded it.
        bool nul = e.header_segment == snapshot.nul_device.seg && e.header_offset == snapshot.nul_device.off;
        bool above_dos = lin >= first_mcb && !nul;
        uint16_t sub_block = (uint16_t)(e.header_segment - 1);
        if (snapshot.dos_major < 5 || !above_dos) {
            // A driver inside DOS itself (or any driver before DOS 5,
            // which names no DEVICE= lines).
            out_line = spaces(label ? 15 : 26);
            if (label) out_line += "Dev.driver ";
            out_line += e.name;
            out_line += ' ';
            out_line += hex_address(e.header_segment, e.header_offset);
        } else if (peek_byte(sub_block, e.header_offset) == 'D') {
            // DOS 5+ keeps a sub-block header in front of a DEVICE= driver
            // with its size and file name.
            SubBlockHeader h;
            peek_block(sub_block, 0, &h, sizeof h);
            out_line = hex_word(sub_block);
            out_line += spaces(6);
            out_line += hex_word(h.size);
            out_line += " DEVICE=";
            // The name is padded with zero bytes: blanks in the report.
            bool ended = false;
            for (uint16_t k = 0; k < 8; ++k) {
                uint8_t c = (uint8_t)h.name[k];
                if (c == 0) ended = true;
                out_line += (ended || c < 0x20) ? ' ' : (char)c;
            }
            out_line += spaces(5);
            out_line += e.name;
        } else {
            out_line = hex_word(e.header_segment);
            out_line += spaces(10);
            out_line += " DEVICE=";
            out_line += spaces(13);
            out_line += e.name;
        }
        if (e.name.starts_with("BLOCK") && sel.sel_device_drivers && above_dos)
            out_line += (e.attributes & ATTR_LOGICAL_DEVICES) ? " (ext.disk driver) " : " (RAM-disk)        ";
        out_line += ' ';
        // The details are copied out of the sections' code memory for the
        // port devices alone.
        Text79 detail_1, detail_2;
        if (has_port_details(e)) {
            const PortDetails d = port_details(e);
            out_line += d.port_remark;
            detail_1 = detail_line_1(d);
            detail_2 = detail_line_2(d);
        }
        const char* remark = above_dos ? known_remark(e.name) : nullptr;
        if (remark != nullptr) {
            out_line += '(';
            out_line += remark;
            out_line += ')';
        }
        emit_line();
        label = false;
        emit_detail(detail_1);
        emit_detail(detail_2);
    }
}
