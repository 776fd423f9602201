// The processor of the real-mode machine. QUARN.EXE runs on a 386 or later
// only (its code uses 32-bit registers), so the tests start at the 386: a
// 486 lets the alignment check flag (EFLAGS bit 18) change, a processor
// with CPUID lets the ID flag (bit 21) change. EFLAGS is put back at once.
#include "dosaccess/machine/machine.h"
#include "dosaccess/machine/recording.h"

namespace {

const uint32_t EFLAGS_AC = 1u << 18;
const uint32_t EFLAGS_ID = 1u << 21;

bool eflags_bit_changes(uint32_t bit) {
    uint32_t before, after;
    asm volatile(
        "pushfl\n\t"
        "popl %0\n\t"
        "movl %0, %1\n\t"
        "xorl %2, %1\n\t"
        "pushl %1\n\t"
        "popfl\n\t"
        "pushfl\n\t"
        "popl %1\n\t"
        "pushl %0\n\t"
        "popfl"
        : "=&r"(before), "=&r"(after)
        : "r"(bit)
        : "cc", "memory");
    return ((before ^ after) & bit) != 0;
}

bool has_cpuid() { return eflags_bit_changes(EFLAGS_ID); }

}  // namespace

// The one function that holds the CPUID instruction (the verifier allows it
// nowhere else).
bool cpuid(uint32_t leaf, CpuidResult& out) {
    bool present = has_cpuid();
    if (!present) out = CpuidResult{0, 0, 0, 0};
    if (present) {
        uint32_t a, b, c, d;
        asm volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(leaf), "c"(0u) : "memory");
        out.eax = a;
        out.ebx = b;
        out.ecx = c;
        out.edx = d;
    }
    if (machine_recording) record_cpuid(leaf, present, out);
    return present;
}

uint8_t cpu_family() {
    CpuidResult r;
    uint8_t family = cpuid(1, r) ? (uint8_t)((r.eax >> 8) & 0x0F) : (eflags_bit_changes(EFLAGS_AC) ? 4 : 3);
    if (machine_recording) record_cpu_family(family);
    return family;
}
