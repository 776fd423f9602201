#include "program_state.h"

#include <stddef.h>
#include <stdint.h>

#include <vector>

extern "C" {
extern uint8_t __start_quarn_data[], __stop_quarn_data[];
extern uint8_t __start_quarn_bss[], __stop_quarn_bss[];
}

namespace fuzz {

namespace {

// A plain byte copy the address sanitizer does not check: the sections hold
// the sanitizer's red zones between the variables, which only the sanitizer
// itself may touch through instrumented code, and which nothing reads.
__attribute__((no_sanitize("address"))) void copy_bytes(uint8_t* to, const uint8_t* from, size_t n) {
    volatile uint8_t* t = to;
    for (size_t i = 0; i < n; ++i) t[i] = from[i];
}

struct Saved {
    std::vector<uint8_t> data, bss;
};

Saved& saved() {
    static Saved s;
    return s;
}

}  // namespace

void restore_program_state() {
    static bool taken = false;
    size_t nd = (size_t)(__stop_quarn_data - __start_quarn_data);
    size_t nb = (size_t)(__stop_quarn_bss - __start_quarn_bss);
    Saved& s = saved();
    if (!taken) {
        s.data.resize(nd);
        s.bss.resize(nb);
        copy_bytes(s.data.data(), __start_quarn_data, nd);
        copy_bytes(s.bss.data(), __start_quarn_bss, nb);
        taken = true;
        return;
    }
    copy_bytes(__start_quarn_data, s.data.data(), nd);
    copy_bytes(__start_quarn_bss, s.bss.data(), nb);
}

}  // namespace fuzz
