#include "sysinfo/info_lines.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/probes.h"
#include "report/format.h"
#include "report/screen_array.h"

void emit_info_title(const char* title) {
    emit_blank();
    out_line = title;
    emit_line();
}

void emit_info_field(const char* label, const char* value, uint16_t n) {
    emit_field(label, cstr_length(label), value, n);
}

// 655360 gives "  655360   640K"; the KB figure is cut, not rounded, so 1023 bytes show as 0K.
Text<20> bytes_and_kb(uint32_t bytes) {
    Text<20> t = dec_right(bytes, 8);
    t += ' ';
    t += dec_right(bytes / 1024u, 5);
    t += 'K';
    return t;
}

Text<8> bcd_version(uint16_t v) {
    // Each nibble as its hexadecimal digit: a BCD version reads as decimal,
    // and a driver whose word is not BCD (JemmEx's revision 031Dh) shows as
    // "3.1D" rather than as the character after '9'.
    static const char digits[] = "0123456789ABCDEF";
    Text<8> t;
    uint8_t major = hi(v);
    if (major >= 0x10) t += digits[major >> 4];
    t += digits[major & 0x0F];
    t += '.';
    t += digits[(v >> 4) & 0x0F];
    t += digits[v & 0x0F];
    return t;
}

Text<8> quoted_char(char c) {
    if (c == 0) return "none";
    Text<8> t = "\"";
    t += c;
    t += '"';
    return t;
}

const char* adapter_text(uint8_t adapter) {
    switch (adapter) {
    case ADAPTER_MDA: return "MDA (monochrome)";
    case ADAPTER_HERCULES: return "Hercules (monochrome)";
    case ADAPTER_CGA: return "CGA";
    case ADAPTER_EGA_MONO: return "EGA, monochrome display";
    case ADAPTER_EGA_64K: return "EGA with 64 KB";
    case ADAPTER_EGA: return "EGA";
    case ADAPTER_MCGA: return "MCGA";
    case ADAPTER_VGA: return "VGA";
    default: return "unknown";
    }
}
