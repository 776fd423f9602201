// The processor of the simulated PC, as the hardware record describes it.
#include <cstring>

#include "sim/sim_internal.h"

uint8_t cpu_family() {
    const sim::Hardware& hw = sim::hardware();
    if (hw.cpuid_signature != 0) return (uint8_t)((hw.cpuid_signature >> 8) & 0x0F);
    return hw.cpu_family;
}

bool cpuid(uint32_t leaf, CpuidResult& out) {
    const sim::Hardware& hw = sim::hardware();
    if (hw.cpuid_signature == 0) return false;
    out = CpuidResult{0, 0, 0, 0};
    if (leaf == 0) {
        char v[12] = {};
        std::memcpy(v, hw.cpu_vendor.data(), hw.cpu_vendor.size() < 12 ? hw.cpu_vendor.size() : 12);
        out.eax = 1;
        std::memcpy(&out.ebx, v, 4);
        std::memcpy(&out.edx, v + 4, 4);
        std::memcpy(&out.ecx, v + 8, 4);
    } else if (leaf == 1) {
        out.eax = hw.cpuid_signature;
        out.edx = hw.cpuid_features;
    }
    return true;
}
