// The help file: the input is QUARN.HLP, which F1 shows from the pager of
// the default machine; the keys page through it to the end and back.
#include <string>

#include "harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string PGDN("\0\x51", 2), PGUP("\0\x49", 2), END("\0\x4f", 2),
        HOME("\0\x47", 2), DOWN("\0\x50", 2), UP("\0\x48", 2), F1("\0\x3b", 2);
    fuzz::CaseSettings c;
    // An empty input would mean the repository's file: one blank stands in.
    c.help_text = size ? std::string((const char*)data, size) : std::string(" ");
    c.keys = "ro" + F1 + PGDN + PGDN + DOWN + END + UP + PGUP + PGUP + HOME + PGDN + "\x1b" + "\x1b" + "x";
    fuzz::run_case(c, nullptr, 0);
    return 0;
}
