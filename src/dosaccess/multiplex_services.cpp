/*
 * Asks resident programs and drivers what they offer through INT 2Fh, INT 2Dh and far entry
 * points. Checks come first, and their answers supply the registers or entry point for later
 * calls.
 */
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"

Registers multiplex_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    return interrupt_call(0x2F, ax, bx, cx, dx);
}

bool share_installed() {
    if (snapshot.dos_major < 3) return false;
    return lo(multiplex_call(0x1000).ax) == 0xFF;
}

bool hma_free() {
    if (snapshot.dos_major < 5) return false;
    // BX is left as it is (0) when nothing answers.
    return multiplex_call(0x4A01).bx != 0;
}

namespace {
const uint8_t ALTERNATE_MULTIPLEX = 0x2D;
}

bool alternate_multiplex_check(uint8_t mux, Registers& answer) {
    answer = Registers{};
    answer.ax = make_word(mux, 0x00);
    service_call(ALTERNATE_MULTIPLEX, answer);
    // AL went in as 00h, so without a handler this reads as absent.
    return lo(answer.ax) == 0xFF;
}

FarPtr alternate_multiplex_entry(uint8_t mux, const Registers& answer) {
    Registers r = answer;
    r.ax = make_word(mux, 0x01);
    service_call(ALTERNATE_MULTIPLEX, r);
    // Needs a successful check first: with no handler AL stays 01h and DX:BX is returned
    // unchanged.
    return lo(r.ax) == 0x00 ? far_ptr(0, 0) : far_ptr(r.dx, r.bx);
}

uint16_t qemm_first_umb(FarPtr entry, const Registers& check) {
    Registers r = check;
    set_hi(r.ax, 0x12);
    if (!entry_call(r, entry)) return 0;
    return carry(r) ? 0 : r.bx;
}

FarPtr xms_entry_point() {
    if (lo(multiplex_call(0x4300).ax) != 0x80) return far_ptr(0, 0);
    Registers r = multiplex_call(0x4310);
    return far_ptr(r.es, r.bx);
}

void xms_free_kb(FarPtr entry, uint16_t& largest, uint16_t& total) {
    Registers r = {};
    r.ax = 0x0800;
    // A refused call leaves AX at 0800h, which would read as 2048 KB free.
    if (!entry_call(r, entry)) r.ax = r.dx = 0;
    largest = r.ax;
    total = r.dx;
}
