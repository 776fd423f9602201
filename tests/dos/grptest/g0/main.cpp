// GRPTEST's checks. Each prints one line "name value..." on DOS standard
// output; the end-to-end test compares the whole output, and the program
// also counts the values that differ from what it expects and ends with that
// count as its exit code.
//
// GRPTEST OVERLAY holds group 3, an overlay, and calls into it without a
// hold: run from a file whose overlay bytes were changed, the hold is
// refused and the call ends the program.
//
// GRPTEST NULL calls through a null function pointer and GRPTEST DEEP nests
// cross-group calls past the return stack, GRPTEST RELEASE calls into the
// tail group after giving it back: each must end in its trap.
#include "../../common/dosout.h"
#include "../shared.h"
#include "dosaccess/machine/machine.h"
#include "frame/program.h"

static uint8_t failures;

static void expect(bool ok) {
    if (!ok) {
        ++failures;
        test_print(" WRONG");
    }
    test_line("");
}

static void show(const char* name, int64_t value, int64_t expected) {
    test_print(name);
    test_char(' ');
    test_signed(value);
    expect(value == expected);
}

static void show_hex(const char* name, uint64_t value, uint64_t expected) {
    test_print(name);
    test_char(' ');
    test_hex((uint32_t)(value >> 32), 8);
    test_hex((uint32_t)value, 8);
    expect(value == expected);
}

static void show_yes(const char* name, bool value) {
    test_print(name);
    test_print(value ? " yes" : " no");
    expect(value);
}

int32_t g0_triple(int32_t x) { return 3 * x; }

int32_t g0_pingpong(int32_t depth) { return depth == 0 ? 0 : 1 + g1_pingpong(depth - 1); }

// Keeps the compiler from folding the 64-bit arithmetic at compile time.
template <typename T>
static T opaque(T v) {
    volatile T x = v;
    return x;
}

static bool equal(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

static void check_calls() {
    show("sum10", g1_sum10(1, 2, 3, 4, 5, 6, 7, 8, 9, 10), 385);
    Sum10Fn sum10 = opaque(&g1_sum10);
    show("sum10_ptr", sum10(1, 2, 3, 4, 5, 6, 7, 8, 9, 10), 385);
    show_hex("mix", g1_mix(0x12, 0x1122334455667788ull, 0xBEEF, 0x0102030405060708ull, -3,
                           0xCAFEBABEu), 0x01020316D00580B2ull);

    Big b = g1_make_big(100, 7);
    test_print("big");
    bool ok = true;
    for (int i = 0; i < 8; ++i) {
        test_char(' ');
        test_dec(b.v[i]);
        ok = ok && b.v[i] == 100u + 7u * (uint32_t)i;
    }
    expect(ok);
    BigFn make = opaque(&g1_make_big);
    Big c = make(3, 5);
    uint32_t sum = 0;
    for (int i = 0; i < 8; ++i) sum += c.v[i];
    show("big_ptr_sum", sum, 164);

    show("tail", g1_tail(10), 33);
    show("pingpong", g0_pingpong(60), 90);   // 60 of the 64 return stack entries
}

static void check_pointers() {
    IntFn here = &g1_square;
    IntFn from1 = g1_square_ptr();
    IntFn from2 = g2_square_ptr();
    show_yes("square_ptr_equal", here == from1 && from1 == from2);
    test_print("square");
    test_char(' ');
    test_signed(here(7));
    test_char(' ');
    test_signed(from1(7));
    test_char(' ');
    test_signed(from2(7));
    expect(here(7) == 49 && from1(7) == 49 && from2(7) == 49);

    show("callback", g1_apply(&g0_triple, 14), 42);
    show("callback_own", g1_apply(from1, 9), 81);
    test_print("table");
    int32_t t[3];
    for (int i = 0; i < 3; ++i) {
        t[i] = g2_call_table(i, 5);
        test_char(' ');
        test_signed(t[i]);
    }
    expect(t[0] == 15 && t[1] == 25 && t[2] == -5);

    IntFn inl = &shared_inline;
    show_yes("inline_ptr_equal", inl == g1_inline_ptr());
    show("inline", inl(4) + 100 * g1_inline_ptr()(4), 1313);
    show("template", twice(opaque<int32_t>(21)) + 100 * g1_twice(21), 4242);
    IntFn tw = &twice<int32_t>;
    show_yes("template_ptr_equal", tw == g1_twice_ptr() && tw(8) == 16);
    int a = Counter<int>::next();
    int b = g1_counter();
    int c = g2_counter();
    show("static_local", a * 100 + b * 10 + c, 123);
}

static void check_arithmetic() {
    uint64_t x = opaque(0xFEDCBA9876543210ull);
    show("udiv32", (int64_t)(x / opaque(0x12345ull)), 246291940514893ll);
    show("umod32", (int64_t)(x % opaque(0x12345ull)), 68175);
    show("udiv64", (int64_t)g2_udiv(x, 0x123456789ull), 3758096384ll);
    show("umod64", (int64_t)g2_umod(x, 0x123456789ull), 2522100240ll);
    show("sdiv", g2_sdiv(-1234567890123456789ll, 987654321), -1249999988);
    show("smod", g2_smod(-1234567890123456789ll, 987654321), -725308641);
    show("sdiv_neg", opaque(1234567890123456789ll) / opaque(-1000000007ll), -1234567881);
    show("smod_neg", opaque(1234567890123456789ll) % opaque(-1000000007ll), 481481622);
    show_hex("shl", x << opaque(37), 0xCA86420000000000ull);
    show_hex("shr", x >> opaque(29), 0x00000007F6E5D4C3ull);
    show("sar", opaque(-0x123456789ABCDEFll) >> opaque(40), -74566);
    show_hex("mul", opaque(0x123456789ull) * opaque(0xABCDEF01ull), 0xC379AAAB5AA34E89ull);
    show("popcount", __builtin_popcountll(opaque(0xF0F0F0F0F0F0F0F1ull)), 33);
}

// The start-up code gave back the memory beyond the program, so DOS can
// hand out blocks now.
static void check_memory() {
    Registers r = {};
    r.ax = 0x4800;
    r.bx = 0x1000;
    call_interrupt(0x21, r);
    bool got = !carry(r);
    if (got) {
        r.es = r.ax;
        r.ax = 0x4900;
        call_interrupt(0x21, r);
    }
    show_yes("alloc_64k", got);
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    call_interrupt(0x21, r);
    show_yes("largest_block_over_512k", carry(r) && r.bx >= 0x8000);
}

// The largest block DOS can give (AH=48h BX=FFFFh).
static uint16_t largest_block() {
    Registers r = {};
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    call_interrupt(0x21, r);
    return r.bx;
}

// Group 3 is read from the file: through its stub on a first call, for a
// hold; the last release gives its block back, but not from inside it.
static void check_overlay() {
    uint16_t before = largest_block();
    show("overlay_call", g3_sum5(1, 2, 3, 4, 5), 54321);
    show_yes("overlay_loaded", largest_block() < before);
    release_code((CodeGroup)3);
    show_yes("overlay_released", largest_block() == before);
    show("overlay_hold", hold_code((CodeGroup)3), CODE_READY);
    IntFn cube = g3_cube_ptr();
    show("overlay_ptr", cube(3), 27);
    show("overlay_hold_again", hold_code((CodeGroup)3), CODE_READY);
    release_code((CodeGroup)3);
    show_yes("overlay_still_held", largest_block() < before);
    release_code((CodeGroup)3);
    show_yes("overlay_given_back", largest_block() == before);
    show("overlay_release_inside", g3_release_inside(4), 28);
    release_code((CodeGroup)3);
    show_yes("overlay_back_after_inside", largest_block() == before);
}

void program_main() {
    char tail[128];
    test_command_tail(tail);
    if (equal(tail, "NULL")) {
        IntFn fn = opaque<IntFn>(0);
        show("null", fn(1), 0);
    } else if (equal(tail, "DEEP")) {
        show("deep", g0_pingpong(1000), 1500);
    } else if (equal(tail, "RELEASE")) {
        // Group 2 is the tail group: it runs until it is given back, then
        // a call into it ends in the trap.
        show("tail_group", g2_sdiv(-6, 3), -2);
        release_tail_code();
        show("released", g2_sdiv(6, 3), 2);
    } else if (equal(tail, "OVERLAY")) {
        show("overlay_hold", hold_code((CodeGroup)3), CODE_READY);
        show("overlay_call", g3_sum5(5, 4, 3, 2, 1), 12345);
    } else {
        check_calls();
        check_pointers();
        check_arithmetic();
        check_memory();
        check_overlay();
    }
    test_exit(failures);
}
