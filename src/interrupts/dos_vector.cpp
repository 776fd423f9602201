#include "interrupts/vector_tables.h"

FarPtr dos_vector(uint8_t number) {
    Registers r = {};
    r.ax = make_word(0x35, number);
    call_interrupt(0x21, r);
    return far_ptr(r.es, r.bx);
}
