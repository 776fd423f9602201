/*
 * Callees in group 1 whose results show whether arguments, structures and pointers cross between
 * groups intact, with calls back into group 0.
 */
#include "../shared.h"

int32_t g1_sum10(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                 int32_t h, int32_t i, int32_t j) {
    // Each argument has its own weight, so swapped ones change the sum; 1 to 10 give 385.
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j;
}

uint64_t g1_mix(uint8_t a, uint64_t b, uint16_t c, uint64_t d, int8_t e, uint32_t f) {
    return (b ^ (d << 4)) + (uint64_t)a * 0x100000000ull + c + (int64_t)e + f;
}

Big g1_make_big(uint32_t base, uint32_t step) {
    Big b;
    for (int i = 0; i < 8; ++i) b.v[i] = base + step * (uint32_t)i;
    return b;
}

int32_t g1_apply(IntFn fn, int32_t x) { return fn(x); }

int32_t g1_square(int32_t x) { return x * x; }

IntFn g1_square_ptr() { return &g1_square; }

IntFn g1_inline_ptr() { return &shared_inline; }

int32_t g1_twice(int32_t x) { return twice(x); }

IntFn g1_twice_ptr() { return &twice<int32_t>; }

int g1_counter() { return Counter<int>::next(); }

// From g0_pingpong(60) each side makes 30 steps, adding 1 there and 2 here: 90.
int32_t g1_pingpong(int32_t depth) { return depth == 0 ? 0 : 2 + g0_pingpong(depth - 1); }

// A sibling call: compiled as a jump into the thunk of g0_triple.
int32_t g1_tail(int32_t x) { return g0_triple(x + 1); }
