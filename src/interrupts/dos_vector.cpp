#include "interrupts/interrupts.h"
#include "interrupts/vector_tables.h"
#include "dosaccess/services.h"

FarPtr cycle_vectors[VECTOR_COUNT];
uint8_t vector_map[VECTOR_MAP_BITS / 8];
bool cpm_jump_present;
FarPtr cpm_jump_target;

FarPtr dos_vector(uint8_t number) { return get_vector(number); }

// DOS puts the far jump of its CP/M-style call entry (EAh, then offset and
// segment) in the five bytes at 0000:00C0, where vectors 30h and 31h would
// be: they are no vectors then, and the cycle's table holds them as
// 0000:0000, which no area owns and no list shows.
void read_cycle_vectors() {
    for (uint16_t v = 0; v < VECTOR_COUNT; ++v) cycle_vectors[v] = dos_vector((uint8_t)v);
    cpm_jump_present = peek_byte(0, CPM_JUMP_OFFSET) == 0xEA;
    if (cpm_jump_present) {
        cpm_jump_target = peek_far(0, CPM_JUMP_OFFSET + 1);
        cycle_vectors[0x30] = far_ptr(0, 0);
        cycle_vectors[0x31] = far_ptr(0, 0);
    }
    for (uint16_t i = 0; i < VECTOR_MAP_BITS / 8; ++i) vector_map[i] = 0;
    for (uint16_t v = 0; v < VECTOR_COUNT; ++v) {
        const FarPtr p = cycle_vectors[v];
        if (p.seg == 0 || p.off == 0) continue;
        const uint16_t bit = (uint16_t)(linear(p) >> VECTOR_MAP_SHIFT);
        vector_map[bit / 8] = (uint8_t)(vector_map[bit / 8] | (1u << (bit % 8)));
    }
}
