#include "interrupts/interrupts.h"
#include "interrupts/vector_tables.h"

FarPtr cycle_vectors[VECTOR_COUNT];

FarPtr dos_vector(uint8_t number) {
    Registers r = {};
    r.ax = make_word(0x35, number);
    call_interrupt(0x21, r);
    return far_ptr(r.es, r.bx);
}

void read_cycle_vectors() {
    for (uint16_t v = 0; v < VECTOR_COUNT; ++v) cycle_vectors[v] = dos_vector((uint8_t)v);
}
