// COUNTRY INFORMATION: DOS's country record (INT 21h AH=38h) and the code
// pages (AX=6601h, DOS 3.30 and later). DOS 2 gives only the date format,
// the currency symbol and the two number separators.
#include "sysinfo/sysinfo.h"
#include "dosaccess/inquiry/info_services.h"
#include "dosaccess/snapshot.h"
#include "report/facts.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "sysinfo/info_lines.h"

namespace {

// Puts the three parts in the order the format number gives, with the separator between them:
// format 1 with '.' becomes "Europe dd.mm.yyyy". A NUL separator is replaced by '-', so the parts
// never run together.
Text79 date_text(uint16_t format, char sep) {
    if (sep == 0) sep = '-';
    Text79 t;
    const char* parts[3];
    switch (format) {
    case 0: parts[0] = "mm"; parts[1] = "dd"; parts[2] = "yyyy"; t = "USA "; break;
    case 1: parts[0] = "dd"; parts[1] = "mm"; parts[2] = "yyyy"; t = "Europe "; break;
    case 2: parts[0] = "yyyy"; parts[1] = "mm"; parts[2] = "dd"; t = "Japan "; break;
    // An unlisted format must return from here: parts is filled only by the three known cases, and
    // the loop below would read unset pointers.
    default:
        t = "unknown (";
        t += dec_text(format);
        t += ')';
        return t;
    }
    for (int i = 0; i < 3; ++i) {
        if (i > 0) t += sep;
        t += parts[i];
    }
    return t;
}

// The symbol, at most 4 characters, from the NUL-ended field.
Text<8> currency_symbol(const CountryInfo& c) {
    // The loop stops at four characters even when no NUL has come; with the two quotes that makes
    // at most 6 of the 8 the text holds.
    Text<8> t = "\"";
    for (uint16_t i = 0; i < 4 && c.currency[i] != 0; ++i) t += c.currency[i];
    t += '"';
    return t;
}

Text79 currency_text(const CountryInfo& c, bool full) {
    Text79 t = currency_symbol(c);
    if (!full) return t;
    // Bit 2 is tested first because it settles the symbol's place by itself; bits 0 and 1 count
    // only when it is clear. A value of 3 gives " after the amount, with a blank".
    if (c.currency_format & 0x04) {
        t += " in place of the decimal separator";
    } else {
        t += (c.currency_format & 0x01) ? " after the amount" : " before the amount";
        t += (c.currency_format & 0x02) ? ", with a blank" : ", no blank";
    }
    t += ", ";
    t += dec_text(c.currency_digits);
    t += " decimals";
    return t;
}

}  // namespace

void report_country_info() {
    emit_info_title("COUNTRY INFORMATION");
    CountryInfo c;
    uint16_t country = 0;
    // This return comes before fact_object, so no record is left open when DOS gives nothing.
    if (!country_record(c, country)) {
        emit_info_field("Country", "DOS gives no country information");
        return;
    }
    bool full = snapshot.dos_major >= 3;
    if (facts_wanted()) {
        fact_object("country");
        if (full) fact_number("country", country);
        fact_number("date_format", c.date_format);
        // The facts take the symbol without its quotes: "DM" with them is 4 long, so the bounds
        // are 2 and 3.
        fact_text("currency", currency_symbol(c).range1(2, (uint16_t)(currency_symbol(c).length() - 1)));
        // Only the field's first character is used; a NUL there makes the length 0 and the fact an
        // empty text.
        fact_text("thousands_separator", c.thousands, c.thousands[0] ? 1 : 0);
        fact_text("decimal_separator", c.decimal, c.decimal[0] ? 1 : 0);
        if (full) {
            fact_text("date_separator", c.date_separator, c.date_separator[0] ? 1 : 0);
            fact_text("time_separator", c.time_separator, c.time_separator[0] ? 1 : 0);
            fact_text("list_separator", c.list_separator, c.list_separator[0] ? 1 : 0);
            fact_flag("clock_24_hour", (c.time_format & 1) != 0);
            fact_number("currency_format", c.currency_format);
            fact_number("currency_digits", c.currency_digits);
            fact_address("case_map", c.case_map);
        }
    }
    emit_info_field("Country code", full ? Text79(dec_text(country)) : Text79("not given by DOS 2"));
    // Under DOS 2 the '-' is passed in directly, since the record's separator field is not filled
    // there.
    emit_info_field("Date format", date_text(c.date_format, full ? c.date_separator[0] : '-'));
    if (full) {
        Text79 t = (c.time_format & 1) ? "24-hour clock" : "12-hour clock";
        t += ", separator ";
        t += quoted_char(c.time_separator[0]);
        emit_info_field("Time format", t);
    }
    emit_info_field("Currency", currency_text(c, full));
    emit_info_field("Thousands separator", quoted_char(c.thousands[0]));
    emit_info_field("Decimal separator", quoted_char(c.decimal[0]));
    if (full) {
        emit_info_field("List separator", quoted_char(c.list_separator[0]));
        emit_info_field("Case map routine", hex_address(c.case_map.seg, c.case_map.off));
    }
    // Neither variable has a starting value, so both are read only in the branch where code_pages
    // succeeded.
    uint16_t active, system;
    if (code_pages(active, system)) {
        fact_number("active_code_page", active);
        fact_number("system_code_page", system);
        emit_info_field("Active code page", dec_text(active));
        emit_info_field("System code page", dec_text(system));
    } else {
        // The version is compared as one number: 3.20 becomes 320, below 330, while 3.30 and later
        // get the other text.
        emit_info_field("Code page", snapshot.dos_major * 100 + snapshot.dos_minor < 330
                                         ? "not kept before DOS 3.30"
                                         : "DOS gives none");
    }
    // The country record stays open until here so that the code page numbers go into it too.
    fact_end();
}
