// Whole sessions on damaged machines: the input chooses the machine, the
// switches, the keys and the damage (harness.h).
#include "harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t damage_from = 0;
    fuzz::CaseSettings c = fuzz::decode_case(data, size, damage_from);
    fuzz::run_case(c, data + damage_from, size - damage_from);
    return 0;
}
