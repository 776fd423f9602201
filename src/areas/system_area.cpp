// The SYSTEM AREA section: what lies below the first MCB, where DOS keeps no
// chain (vector table, BIOS and DOS data, the two kernel files, the disk
// buffer and the drive parameter blocks), then the USER RAM heading.
#include "areas/system_area.h"
#include "devices/devices.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "dosaccess/list_of_lists.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "interrupts/interrupts.h"
#include "report/facts.h"
#include "memmap/memmap.h"
#include "report/format.h"
#include "report/screen_array.h"

namespace {

// The device drivers whose header lies in an area.
void driver_lines(uint16_t start, uint16_t paragraphs) {
    if (sel.sel_device_drivers) list_drivers_in_area(start, paragraphs);
}

void area_line(const Text<4>& start, const Text<4>& size, const char* what) {
    if (facts_wanted()) {
        fact_item("system_area");
        fact_text("segment", start);
        uint16_t paras = 0;
        for (uint16_t i = 0; i < size.length() && is_hex_digit(size.ch[i]); ++i)
            paras = (uint16_t)(paras * 16 + hex_digit_value(size.ch[i]));
        fact_number("paragraphs", paras);
        Text79 w = what;
        uint16_t from = 1;
        while (w.at1(from) == ' ') ++from;
        fact_text("what", w.range1(from, w.length()));
        fact_end();
    }
    out_line = start;
    out_line += spaces(6);
    out_line += size;
    out_line += what;
    emit_line();
}

void address_line(const char* label, FarPtr at) {
    out_line = spaces(15);
    out_line += label;
    out_line += hex_address(at.seg, at.off);
}

// Paragraphs the drive parameter blocks need: the bytes per block by DOS
// version; a last paragraph of one byte only is not counted.
uint16_t drive_blocks_need() {
    uint16_t per_block = snapshot.dos_major <= 2 ? 94 : snapshot.dos_major == 3 ? 32 : 33;
    uint16_t total = (uint16_t)(block_device_count() * per_block);
    uint16_t need = (uint16_t)(total / 16);
    if (total % 16 > 1) ++need;
    return need;
}

}  // namespace

void emit_area_heading(const char* title) {
    out_line = title;
    emit_line();
    out_line = "START     SIZE";
    emit_line();
    out_line = "SEGM.     PARA";
    emit_line();
    out_line = "----      ----";
    emit_line();
}

void report_system_area() {
    const uint16_t f = snapshot.first_mcb;
    const uint16_t n = snapshot.nul_device.seg;
    const uint16_t b = snapshot.max_block_size;
    const FarPtr d = read_list_of_lists().first_dpb;

    // A kernel may keep its data segment in the chain, above the first MCB
    // (a DOS 7.10-class kernel): the area below the MCB then ends at the
    // MCB, DOS's own area is not one of it, and no size may wrap round.
    const bool dos_below = n > 0x70 && n < f;
    const uint16_t kernel_io = (uint16_t)((dos_below ? n : f > 0x70 ? f : 0x70) - 0x70);
    const uint16_t buffer_paras = (uint16_t)(b / 16);
    const uint16_t dpb = (uint16_t)(d.seg + d.off / 16);
    const bool dpb_below = dos_below && dpb < f && dpb > n + buffer_paras;
    const uint16_t kernel_dos = dpb_below ? (uint16_t)(dpb - n - buffer_paras) : (uint16_t)(f - n);
    const uint16_t dpb_paras = (uint16_t)(f - d.seg - d.off / 16);
    const uint16_t buffer_shown = (uint16_t)(d.seg + (uint16_t)(d.off - b - 1) / 16);
    const uint16_t buffer_tested = (uint16_t)(d.seg + (uint16_t)(d.off - b) / 16);

    emit_area_heading("SYSTEM AREA");

    area_line("0000", "0040", " Interrupt vector table");
    area_vector_lines(0x0000, 0x40);
    area_line("0040", "0010", " BIOS data area");
    area_vector_lines(0x0040, 0x10);
    driver_lines(0x0040, 0x10);
    area_line("0050", "0020", " DOS data area");
    area_vector_lines(0x0050, 0x20);
    driver_lines(0x0050, 0x20);
    area_line("0070", hex_word(kernel_io), " DOS interface to hardware    (IBMBIO.COM/IO.SYS)");
    area_vector_lines(0x0070, kernel_io);
    driver_lines(0x0070, kernel_io);
    if (dos_below) {
        area_line(hex_word(n), hex_word(kernel_dos), " Interrupt handlers, services (IBMDOS.COM/MSDOS.SYS)");
        area_vector_lines(n, kernel_dos);
    }
    address_line("DOS info table      ", snapshot.DosInfoTable);
    if (!dos_below) out_line += " (above the first MCB)";
    emit_line();
    if (dos_below) driver_lines(n, kernel_dos);
    if (snapshot.dos_major >= 5) {
        address_line("Disk buffer info    ", snapshot.buffer_info);
        emit_line();
    }
    if (dpb_below) {
        area_line(hex_word(buffer_shown), hex_word((uint16_t)(buffer_paras + 1)),
                  " Disk buffer cache (incl. control paragraph)");
        area_vector_lines(buffer_tested, buffer_paras);
        driver_lines(buffer_tested, buffer_paras);
        out_line = hex_word(dpb);
        out_line += spaces(6);
        out_line += hex_word(dpb_paras);
        out_line += " Drive param. table";
        if (snapshot.dos_major > 2 && dpb_paras > drive_blocks_need()) out_line += "/DOS";
        emit_line();
    }
    if (hma_free()) {
        address_line("Drive parameters    ", d);
        // The size is that of the drive parameter area, known only when it
        // lies below the first MCB.
        if (dpb_below) out_line += size_text((uint16_t)(33 * ((uint16_t)(dpb_paras * 16) / 33)));
        emit_line();
    }
    if (dpb_below) {
        area_vector_lines(dpb, dpb_paras);
        driver_lines(dpb, dpb_paras);
    }

    user_ram_heading();
}
