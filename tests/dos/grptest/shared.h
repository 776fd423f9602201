// GRPTEST: a program whose code is spread over three code groups (g0, g1,
// g2 are groups 0, 1 and 2 in tools/groups.txt), to show that calls,
// function pointers, inline code, template instances, 64-bit arithmetic,
// structure returns and stack arguments all work across groups.
#pragma once

#include <stdint.h>

struct Big {
    uint32_t v[8];
};

typedef int32_t (*IntFn)(int32_t);
typedef Big (*BigFn)(uint32_t, uint32_t);
typedef int32_t (*Sum10Fn)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                           int32_t, int32_t, int32_t);

// Inline code and templates: every group that uses them keeps its own copy,
// and a pointer to them taken in any group compares equal.
inline int32_t shared_inline(int32_t x) { return x * 3 + 1; }

// noinline: each group keeps a real copy of the instance and calls it near.
template <typename T>
__attribute__((noinline)) T twice(T x) { return x + x; }

// A static local of a template: one variable for the whole program.
template <typename T>
struct Counter {
    __attribute__((noinline)) static int next() {
        static int n;
        return ++n;
    }
};

// group 0
int32_t g0_triple(int32_t x);
int32_t g0_pingpong(int32_t depth);

// group 1
int32_t g1_sum10(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                 int32_t h, int32_t i, int32_t j);
uint64_t g1_mix(uint8_t a, uint64_t b, uint16_t c, uint64_t d, int8_t e, uint32_t f);
Big g1_make_big(uint32_t base, uint32_t step);
int32_t g1_apply(IntFn fn, int32_t x);
int32_t g1_square(int32_t x);
IntFn g1_square_ptr();
IntFn g1_inline_ptr();
int32_t g1_twice(int32_t x);
IntFn g1_twice_ptr();
int g1_counter();
int32_t g1_pingpong(int32_t depth);
int32_t g1_tail(int32_t x);

// group 3 (an overlay)
int32_t g3_sum5(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
IntFn g3_cube_ptr();
int32_t g3_release_inside(int32_t x);

// group 2
int32_t g2_call_table(int index, int32_t x);
IntFn g2_square_ptr();
int g2_counter();
uint64_t g2_udiv(uint64_t a, uint64_t b);
uint64_t g2_umod(uint64_t a, uint64_t b);
int64_t g2_sdiv(int64_t a, int64_t b);
int64_t g2_smod(int64_t a, int64_t b);
