// The 64-bit helpers gcc calls on i386 (division, remainder, shifts, bit
// counts), built with the program's flags (-mregparm=3, as gcc calls them)
// and copied into every code group, so they hold code only. The multilib
// libgcc is 32-bit protected-mode code and must never be linked.
#include <stdint.h>

typedef uint64_t u64;
typedef int64_t s64;

static inline uint32_t high(u64 x) { return (uint32_t)(x >> 32); }
static inline uint32_t low(u64 x) { return (uint32_t)x; }

static inline int leading_zeros(u64 x) {
    return high(x) != 0 ? __builtin_clz(high(x)) : 32 + __builtin_clz(low(x));
}

extern "C" {

u64 __udivmoddi4(u64 n, u64 d, u64* rem) {
    u64 q;
    if (high(d) == 0) {
        // Two 64/32 steps with the DIV instruction; the high remainder is
        // below the divisor, so the second step cannot overflow.
        uint32_t dl = low(d);
        uint32_t qh = high(n) / dl;
        uint32_t r = high(n) % dl;
        uint32_t ql;
        asm("divl %4" : "=a"(ql), "=d"(r) : "a"(low(n)), "d"(r), "rm"(dl));
        q = ((u64)qh << 32) | ql;
        if (rem) *rem = r;
        return q;
    }
    if (d > n) {
        if (rem) *rem = n;
        return 0;
    }
    // Shift and subtract, the divisor aligned to the dividend's top bit.
    int shift = leading_zeros(d) - leading_zeros(n);
    d <<= shift;
    q = 0;
    for (int i = 0; i <= shift; ++i) {
        q <<= 1;
        if (n >= d) {
            n -= d;
            q |= 1;
        }
        d >>= 1;
    }
    if (rem) *rem = n;
    return q;
}

u64 __udivdi3(u64 n, u64 d) { return __udivmoddi4(n, d, 0); }

u64 __umoddi3(u64 n, u64 d) {
    u64 r;
    __udivmoddi4(n, d, &r);
    return r;
}

// Quotients round toward zero; a remainder takes the sign of the dividend.
s64 __divmoddi4(s64 a, s64 b, s64* rem) {
    bool neg_a = a < 0, neg_b = b < 0;
    u64 ua = neg_a ? 0 - (u64)a : (u64)a;
    u64 ub = neg_b ? 0 - (u64)b : (u64)b;
    u64 ur;
    u64 uq = __udivmoddi4(ua, ub, &ur);
    if (rem) *rem = neg_a ? (s64)(0 - ur) : (s64)ur;
    return neg_a != neg_b ? (s64)(0 - uq) : (s64)uq;
}

s64 __divdi3(s64 a, s64 b) { return __divmoddi4(a, b, 0); }

s64 __moddi3(s64 a, s64 b) {
    s64 r;
    __divmoddi4(a, b, &r);
    return r;
}

// gcc expands 64-bit shifts inline on i386; these are here for completeness
// and are written with 32-bit halves.
u64 __ashldi3(u64 a, int n) {
    if (n == 0) return a;
    if (n >= 32) return (u64)(low(a) << (n - 32)) << 32;
    return ((u64)((high(a) << n) | (low(a) >> (32 - n))) << 32) | (uint32_t)(low(a) << n);
}

u64 __lshrdi3(u64 a, int n) {
    if (n == 0) return a;
    if (n >= 32) return high(a) >> (n - 32);
    return ((u64)(high(a) >> n) << 32) | ((low(a) >> n) | (high(a) << (32 - n)));
}

s64 __ashrdi3(s64 a, int n) {
    int32_t h = (int32_t)high((u64)a);
    if (n == 0) return a;
    if (n >= 32) return (s64)(h >> (n - 32));
    return (s64)(((u64)(uint32_t)(h >> n) << 32) | ((low((u64)a) >> n) | (high((u64)a) << (32 - n))));
}

int __popcountsi2(uint32_t x) {
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return (int)((x * 0x01010101u) >> 24);
}

int __popcountdi2(u64 x) { return __popcountsi2(low(x)) + __popcountsi2(high(x)); }

int __paritysi2(uint32_t x) { return __popcountsi2(x) & 1; }

int __paritydi2(u64 x) { return __popcountdi2(x) & 1; }

}
