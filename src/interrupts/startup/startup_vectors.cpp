// The watched vectors as the program found them. This runs first thing at
// every start, before anything can change a vector, so it stays with the
// program while the rest of the interrupt lists is read from the program's
// file only when a report runs.
#include "interrupts/interrupts.h"
#include "interrupts/vector_tables.h"
#include "dosaccess/services.h"

const uint8_t watched_vector_numbers[WATCHED_VECTORS] = {
    0x00, 0x02, 0x1B, 0x21, 0x23, 0x24, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x75,
};
FarPtr startup_vectors[WATCHED_VECTORS];

void keep_startup_vectors() {
    for (uint16_t i = 0; i < WATCHED_VECTORS; ++i) startup_vectors[i] = get_vector(watched_vector_numbers[i]);
}
