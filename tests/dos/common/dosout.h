// Output of the DOS test programs: text to DOS standard output (INT 21h
// AH=40h, handle 1) and the end of the program with an exit code.
#pragma once

#include <stdint.h>

void test_print(const char* s);
void test_char(char c);
void test_line(const char* s);                  // s and CR LF
void test_hex(uint32_t value, uint8_t digits);  // upper case, zero-filled
void test_dec(uint64_t value);
void test_signed(int64_t value);
[[noreturn]] void test_exit(uint8_t code);
// The command tail from the PSP, without the leading blank; at most 126 characters.
uint8_t test_command_tail(char* buf);
