// What the page calls in an instance of the module (web/quarn.js).
#include <emscripten.h>
#include <stdio.h>

#include <string>

#include "host/cp437.h"
#include "sim/sim.h"

// host/main.cpp's main, compiled under this name for the browser.
int quarn_main(int argc, char** argv);

extern "C" {

// One run of quarn with these arguments (argv[0] is the program's name);
// its exit code once the program has ended. The page calls it once per
// instance, asynchronously: a session returns only when it ends.
EMSCRIPTEN_KEEPALIVE int quarn_run(int argc, char** argv) {
    int code = quarn_main(argc, argv);
    fflush(stdout);
    fflush(stderr);
    return code;
}

// The Unicode code point the page shows for a byte of video memory.
EMSCRIPTEN_KEEPALIVE int quarn_glyph(int byte) { return (int)host::cp437_to_unicode((uint8_t)byte); }

// What the program has printed so far (PRN, LPT1), for the page's download.
EMSCRIPTEN_KEEPALIVE int quarn_printer_size() { return (int)sim::printer_bytes().size(); }
EMSCRIPTEN_KEEPALIVE const char* quarn_printer_bytes() { return sim::printer_bytes().data(); }

}  // extern "C"
