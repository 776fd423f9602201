// The ALTERNATE MULTIPLEX INTERRUPT section: every program that answers the
// INT 2Dh installation check under its multiplex number, with the product,
// version and manufacturer of its signature and its private entry point.
#include "report/facts.h"
#include "dosaccess/machine/machine.h"
#include "interrupts/interrupts.h"
#include "interrupts/vector_tables.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "dosaccess/services.h"

namespace {

const uint8_t ALTERNATE_MULTIPLEX = 0x2D;
const uint16_t PRODUCT_AT = 8;
const uint16_t DESCRIPTION_AT = 16;
const uint16_t DESCRIPTION_LAST = 80;
const uint16_t DESCRIPTION_CHARS = 64;

// Eight bytes of the signature, whatever their values.
Text8 signature_field(FarPtr sig, uint16_t at) {
    Text8 t;
    for (uint16_t i = 0; i < 8; ++i) t += (char)peek_byte(sig.seg, (uint16_t)(sig.off + at + i));
    return t;
}

Text<DESCRIPTION_CHARS> description(FarPtr sig) {
    Text<DESCRIPTION_CHARS> t;
    for (uint16_t at = DESCRIPTION_AT; at <= DESCRIPTION_LAST; ++at) {
        uint8_t b = peek_byte(sig.seg, (uint16_t)(sig.off + at));
        if (b == 0) break;
        t += (char)b;
    }
    return t;
}

// "major.minor": each part at most two digits, the minor part with a
// leading zero below 10; filled with blanks to 7 characters.
Text<7> version_text(uint8_t major, uint8_t minor) {
    Text<2> high = dec_text(major);
    Text<2> low = dec_text(minor);
    Text<7> t = high;
    t += '.';
    if (low.length() == 1) t += '0';
    t += low;
    t.pad_to(7);
    return t;
}

}  // namespace

void list_alternate_multiplex() {
    emit_blank();
    out_line = "ALTERNATE MULTIPLEX INTERRUPT ($2D)";
    emit_line();
    // With no handler at all the calls would jump to 0000:0000: nobody can
    // answer, so the scan is left out.
    bool any = false;
    if (!is_null(dos_vector(ALTERNATE_MULTIPLEX))) {
        for (uint16_t m = 0; m <= 0xFF; ++m) {
            Registers r;
            if (!alternate_multiplex_check((uint8_t)m, r)) continue;
            if (!any) {
                out_line = "Muxint Product  Version Manufact Entry point";
                emit_line();
                any = true;
            }
            FarPtr sig = far_ptr(r.dx, r.di);
            Text8 product = signature_field(sig, PRODUCT_AT);
            Text8 manufacturer = signature_field(sig, 0);
            Text<7> version = version_text(hi(r.cx), lo(r.cx));
            Text<DESCRIPTION_CHARS> text = description(sig);

            FarPtr private_entry = alternate_multiplex_entry((uint8_t)m, r);
            Text<9> entry = is_null(private_entry) ? Text<9>("INT 2D")
                                                   : hex_address(private_entry.seg, private_entry.off);

            if (facts_wanted()) {
                fact_item("alternate_multiplex");
                fact_number("mux", m);
                fact_text("product", product);
                fact_text("manufacturer", manufacturer);
                fact_text("version", version);
                fact_text("description", text);
                fact_text("entry", entry);
                fact_end();
            }
            out_line = "  ";
            out_line += hex_byte((uint8_t)m);
            out_line += "   ";
            out_line += product;
            out_line += ' ';
            out_line += version;
            out_line += ' ';
            out_line += manufacturer;
            out_line += "  ";
            out_line += entry;
            emit_line();
            if (!text.empty()) {
                out_line = spaces(7);
                out_line += text;
                emit_line();
            }
        }
    }
    if (!any) {
        out_line = "none";
        emit_line();
    }
}
