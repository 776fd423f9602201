/*
 * Group 2's side of the tests: calls through a pointer table, a pointer to another group's
 * function, and 64-bit division.
 */
#include "../shared.h"

static int32_t g2_negate(int32_t x) { return -x; }

// Function pointers in initialised data: one of each group.
static IntFn const table[3] = {&g0_triple, &g1_square, &g2_negate};

// index must be 0 to 2; an x of 5 gives 15, 25 and -5.
int32_t g2_call_table(int index, int32_t x) { return table[index](x); }

IntFn g2_square_ptr() { return &g1_square; }

int g2_counter() { return Counter<int>::next(); }

uint64_t g2_udiv(uint64_t a, uint64_t b) { return a / b; }
uint64_t g2_umod(uint64_t a, uint64_t b) { return a % b; }
int64_t g2_sdiv(int64_t a, int64_t b) { return a / b; }
int64_t g2_smod(int64_t a, int64_t b) { return a % b; }
