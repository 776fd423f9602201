// SCREEN INFORMATION: the adapter and what the BIOS said of the display
// when the program started (not the program's own screen): mode, rows and
// columns, character height, video memory, active page, cursor shape, and
// the VESA BIOS extension where there is one.
#include "sysinfo/sysinfo.h"
#include "dosaccess/inquiry/info_services.h"
#include "dosaccess/probes.h"
#include "dosaccess/services.h"
#include "dosaccess/start_screen.h"
#include "report/facts.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "sysinfo/info_lines.h"

namespace {

bool ega_class(uint8_t a) { return a == ADAPTER_EGA || a == ADAPTER_EGA_MONO || a == ADAPTER_EGA_64K; }
bool rows_in_bda(uint8_t a) { return ega_class(a) || a == ADAPTER_VGA || a == ADAPTER_MCGA; }

// Video memory in KB: an EGA says how much it carries (INT 10h AH=12h
// BL=10h: BL 0..3 for 64..256 KB); the others have a fixed amount.
uint16_t video_memory_kb(uint8_t a) {
    if (ega_class(a)) {
        uint16_t bx = ega_information();
        if (lo(bx) <= 3) return (uint16_t)(64 * (lo(bx) + 1));
        return 64;
    }
    switch (a) {
    case ADAPTER_MDA: return 4;
    case ADAPTER_HERCULES: return 64;
    case ADAPTER_CGA: return 16;
    case ADAPTER_MCGA: return 64;
    default: return 256;
    }
}

Text79 mode_text(uint8_t mode) {
    Text79 t = hex_byte(mode);
    t += "h  ";
    if (mode <= 3 || mode == 7) {
        t += "text";
        t += (mode == 7 || mode == 0 || mode == 2) ? ", monochrome" : ", colour";
    } else {
        t += "graphics";
    }
    return t;
}

void vesa_line(uint8_t a) {
    VbeInfo v;
    if (a != ADAPTER_VGA || !vesa_info(v)) {
        emit_info_field("VESA BIOS", "not present");
        fact_flag("vesa", false);
        return;
    }
    fact_flag("vesa", true);
    fact_number("vesa_version_major", hi(v.version));
    fact_number("vesa_version_minor", lo(v.version));
    // The version word holds the major and the minor number a byte each.
    Text79 t = "version ";
    t += dec_text(hi(v.version));
    t += '.';
    t += dec_text(lo(v.version));
    if (v.version >= 0x0101) {
        t += ", ";
        t += dec_text((uint32_t)v.memory_64k * 64u);
        t += " KB";
    }
    // The maker's text, printable characters only, up to the line's end.
    if (!is_null(v.oem_text)) {
        Text<40> oem;
        for (uint16_t i = 0; i < oem.capacity(); ++i) {
            char c = (char)peek_byte(v.oem_text.seg, (uint16_t)(v.oem_text.off + i));
            if (c < ' ' || c > '~') break;
            oem += c;
        }
        if (!oem.empty()) {
            t += ", ";
            t += oem;
        }
        fact_text("vesa_oem", oem);
    }
    emit_info_field("VESA BIOS", t);
}

}  // namespace

void report_screen_info() {
    uint8_t a = identified_adapter();
    if (!start_screen.kept) keep_start_screen();
    const StartScreen& at_start = start_screen;
    emit_info_title("SCREEN INFORMATION");
    emit_info_field("Video adapter", adapter_text(a));
    uint8_t mode = at_start.mode;
    emit_info_field("Video mode", mode_text(mode));
    uint16_t columns = at_start.columns;
    uint16_t rows = rows_in_bda(a) ? (uint16_t)(at_start.rows_minus_1 + 1) : 25;
    Text79 t = dec_text(rows);
    t += " rows, ";
    t += dec_text(columns);
    t += " columns";
    emit_info_field("Screen size", t);
    uint16_t height = rows_in_bda(a) ? at_start.char_height : (a == ADAPTER_CGA ? 8 : 14);
    t = dec_text(height);
    t += " scan lines";
    emit_info_field("Character height", t);
    t = dec_text(video_memory_kb(a));
    t += " KB";
    emit_info_field("Video memory", t);
    emit_info_field("Active page", dec_text(at_start.active_page));
    uint16_t shape = at_start.cursor_shape;
    if (hi(shape) & 0x20) {
        t = "hidden";
    } else {
        t = "scan lines ";
        t += dec_text(hi(shape) & 0x1F);
        t += " to ";
        t += dec_text(lo(shape) & 0x1F);
    }
    emit_info_field("Cursor shape", t);
    if (facts_wanted()) {
        fact_object("screen");
        fact_text("adapter", adapter_text(a));
        fact_number("mode", mode);
        fact_number("rows", rows);
        fact_number("columns", columns);
        fact_number("character_height", height);
        fact_number("video_memory_kb", video_memory_kb(a));
        fact_number("active_page", at_start.active_page);
        fact_number("cursor_start", hi(shape));
        fact_number("cursor_end", lo(shape));
    }
    vesa_line(a);
    fact_end();
}
