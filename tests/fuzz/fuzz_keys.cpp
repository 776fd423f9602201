// Key scripts: the input is the key file itself, read by the program as
// its redirected standard input (QUARN < KEYS.BIN) on the default machine.
#include <string>

#include "harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CaseSettings c;
    c.keys.assign((const char*)data, size);
    fuzz::run_case(c, nullptr, 0);
    return 0;
}
