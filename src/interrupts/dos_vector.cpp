/*
 * Reads vectors singly through DOS, or all into the table shared by a cycle.
 */
#include "interrupts/interrupts.h"
#include "interrupts/vector_tables.h"
#include "dosaccess/services.h"

FarPtr cycle_vectors[VECTOR_COUNT];

FarPtr dos_vector(uint8_t number) { return get_vector(number); }

void read_cycle_vectors() {
    // An 8-bit v would wrap at 255 and loop forever.
    for (uint16_t v = 0; v < VECTOR_COUNT; ++v) cycle_vectors[v] = dos_vector((uint8_t)v);
}
