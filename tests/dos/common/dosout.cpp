/*
 * Text and numbers are turned into characters in small stack buffers and go out through
 * write_stdout, while the program's end and the PSP segment for the command tail come from direct
 * INT 21h calls.
 */
#include "dosout.h"
#include "dosaccess/machine/machine.h"

static void write_stdout(const char* s, uint16_t n) {
    Registers r = {};
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = n;
    r.dx = (uint16_t)(uintptr_t)s;
    // s is not copied: only its offset is passed, so it must lie in the transfer buffer's segment.
    r.ds = transfer_buffer().seg;
    call_interrupt(0x21, r);
}

void test_print(const char* s) {
    uint16_t n = 0;
    while (s[n] != 0) ++n;
    write_stdout(s, n);
}

void test_char(char c) { write_stdout(&c, 1); }

void test_line(const char* s) {
    test_print(s);
    test_print("\r\n");
}

void test_hex(uint32_t value, uint8_t digits) {
    char buf[8];
    for (uint8_t i = 0; i < digits && i < 8; ++i) {
        buf[digits - 1 - i] = "0123456789ABCDEF"[value & 15];
        value >>= 4;
    }
    write_stdout(buf, digits);
}

void test_dec(uint64_t value) {
    char buf[20];
    uint8_t n = 0;
    do {
        // Digits fill buf from its end, lowest first; 20 places hold the largest 64-bit value, and
        // 0 still prints one digit.
        buf[sizeof buf - 1 - n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    write_stdout(buf + sizeof buf - n, n);
}

void test_signed(int64_t value) {
    if (value < 0) {
        test_char('-');
        // Negating as unsigned also works for the lowest int64_t, whose positive value does not
        // fit.
        test_dec(0 - (uint64_t)value);
    } else {
        test_dec((uint64_t)value);
    }
}

void test_exit(uint8_t code) {
    Registers r = {};
    r.ax = (uint16_t)(0x4C00 | code);
    call_interrupt(0x21, r);
    for (;;) {}
}

uint8_t test_command_tail(char* buf) {
    Registers r = {};
    r.ax = 0x6200;
    call_interrupt(0x21, r);
    uint16_t psp = r.bx;
    uint8_t len = peek_byte(psp, 0x80);
    if (len > 126) len = 126;
    uint8_t n = 0;
    for (uint8_t i = 0; i < len; ++i) {
        char c = (char)peek_byte(psp, (uint16_t)(0x81 + i));
        if (n == 0 && c == ' ') continue;
        buf[n++] = c;
    }
    while (n > 0 && (buf[n - 1] == ' ' || buf[n - 1] == '\r')) --n;
    buf[n] = 0;
    return n;
}
