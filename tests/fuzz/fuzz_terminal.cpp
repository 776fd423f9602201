// The terminal's bytes as quarn decodes them into PC keys.
#include <stddef.h>
#include <stdint.h>

#include "host/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::KeyDecoder d;
    for (size_t i = 0; i < size; ++i) {
        // A byte of FEh stands for a pause long enough to end a lone Esc.
        if (data[i] == 0xFE) d.timeout();
        else d.feed(data[i]);
    }
    d.timeout();
    d.take();
    return 0;
}
