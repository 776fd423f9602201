/*
 * Composes the processor's description from the detected family, adding the vendor and signature
 * when CPUID answers.
 */
#include "sysinfo/processor.h"
#include "dosaccess/machine/machine.h"
#include "report/format.h"

namespace {

const char* family_name(uint8_t family) {
    switch (family) {
    case 0: return "8088/8086";
    case 1: return "80186";
    case 2: return "80286";
    case 3: return "80386";
    case 4: return "80486";
    default: return "Pentium class";
    }
}

// Takes the lowest byte first, the order in which CPUID packs its text, and skips unprintable
// bytes.
void append_register(Text79& t, uint32_t r) {
    for (int i = 0; i < 4; ++i) {
        char c = (char)(r >> (8 * i));
        if (c >= ' ' && c <= '~') t += c;
    }
}

}  // namespace

Text79 processor_text() {
    Text79 t = family_name(cpu_family());
    CpuidResult v, s;
    if (!cpuid(0, v)) return t;
    t += ", ";
    // The vendor text runs through EBX, EDX, ECX, not in register order.
    append_register(t, v.ebx);
    append_register(t, v.edx);
    append_register(t, v.ecx);
    // Leaf 0 returned the highest leaf in EAX, so leaf 1 is asked for only if it exists; a
    // signature of 0481h reads as family 4 model 8 stepping 1.
    if (v.eax >= 1 && cpuid(1, s)) {
        t += ", family ";
        t += dec_text((s.eax >> 8) & 0x0F);
        t += " model ";
        t += dec_text((s.eax >> 4) & 0x0F);
        t += " stepping ";
        t += dec_text(s.eax & 0x0F);
    }
    return t;
}
