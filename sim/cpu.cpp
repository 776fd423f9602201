// The processor of the simulated PC, as the hardware record describes it.
#include <cstring>

#include "dosaccess/machine/recording.h"
#include "sim/sim_internal.h"

namespace {

// Answers questions about the processor family and CPUID from the hardware record, unless the
// front supplies a function of its own. The global cpu_family and cpuid wrap those answers and
// hand them to the recorder while machine_recording is set.
uint8_t simulated_family() {
    const sim::Hardware& hw = sim::hardware();
    sim::Front& f = sim::st().front;
    if (f.cpu_family) return f.cpu_family();
    if (hw.cpuid_signature != 0) return (uint8_t)((hw.cpuid_signature >> 8) & 0x0F);
    return hw.cpu_family;
}

bool simulated_cpuid(uint32_t leaf, CpuidResult& out) {
    const sim::Hardware& hw = sim::hardware();
    sim::Front& f = sim::st().front;
    if (f.cpuid) return f.cpuid(leaf, out);
    if (hw.cpuid_signature == 0) return false;
    out = CpuidResult{0, 0, 0, 0};
    if (leaf == 0) {
        char v[12] = {};
        std::memcpy(v, hw.cpu_vendor.data(), hw.cpu_vendor.size() < 12 ? hw.cpu_vendor.size() : 12);
        out.eax = 1;
        // CPUID spreads the twelve vendor bytes over EBX, EDX and ECX, in that order; a shorter
        // name is padded with zeros.
        std::memcpy(&out.ebx, v, 4);
        std::memcpy(&out.edx, v + 4, 4);
        std::memcpy(&out.ecx, v + 8, 4);
    } else if (leaf == 1) {
        out.eax = hw.cpuid_signature;
        out.edx = hw.cpuid_features;
    }
    return true;
}

}  // namespace

uint8_t cpu_family() {
    uint8_t family = simulated_family();
    if (machine_recording) record_cpu_family(family);
    return family;
}

bool cpuid(uint32_t leaf, CpuidResult& out) {
    bool present = simulated_cpuid(leaf, out);
    // Callers and the recorder get zeros on failure, whatever a front's function left in out.
    if (!present) out = CpuidResult{0, 0, 0, 0};
    if (machine_recording) record_cpuid(leaf, present, out);
    return present;
}
