// The country information INT 21h AH=38h fills (DS:DX -> the buffer). DOS 2
// gives the short form: the date format, then one-character texts with a
// terminating NUL each. DOS 3 and later give the full 34-byte record.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include "dosaccess/machine/machine.h"

struct __attribute__((packed)) CountryInfoDos2 {
    uint16_t date_format;        // 00h 0 USA m d y, 1 Europe d m y, 2 Japan y m d
    char currency[2];            // 02h symbol, NUL
    char thousands[2];           // 04h
    char decimal[2];             // 06h
    uint8_t reserved[24];
};
static_assert(offsetof(CountryInfoDos2, thousands) == 4, "DOS 2 thousands separator");
static_assert(offsetof(CountryInfoDos2, decimal) == 6, "DOS 2 decimal separator");
static_assert(sizeof(CountryInfoDos2) == 32, "DOS 2 country record");
static_assert(offsetof(CountryInfoDos2, currency) == 0x02, "currency at 02h");

struct __attribute__((packed)) CountryInfo {
    uint16_t date_format;        // 00h
    char currency[5];            // 02h ASCIZ
    char thousands[2];           // 07h ASCIZ
    char decimal[2];             // 09h ASCIZ
    char date_separator[2];      // 0Bh ASCIZ
    char time_separator[2];      // 0Dh ASCIZ
    uint8_t currency_format;     // 0Fh bit 0: symbol after the value, bit 1: a blank between
                                 //     (bit 2: the symbol replaces the decimal separator)
    uint8_t currency_digits;     // 10h digits after the decimal separator
    uint8_t time_format;         // 11h bit 0: 24-hour clock
    FarPtr case_map;             // 12h far routine: upper case of AL (80h..FFh)
    char list_separator[2];      // 16h ASCIZ
    uint8_t reserved[10];        // 18h
};
static_assert(offsetof(CountryInfo, currency) == 0x02, "currency symbol");
static_assert(offsetof(CountryInfo, thousands) == 0x07, "thousands separator");
static_assert(offsetof(CountryInfo, decimal) == 0x09, "decimal separator");
static_assert(offsetof(CountryInfo, date_separator) == 0x0B, "date separator");
static_assert(offsetof(CountryInfo, time_separator) == 0x0D, "time separator");
static_assert(offsetof(CountryInfo, currency_format) == 0x0F, "currency format");
static_assert(offsetof(CountryInfo, currency_digits) == 0x10, "currency digits");
static_assert(offsetof(CountryInfo, time_format) == 0x11, "time format");
static_assert(offsetof(CountryInfo, case_map) == 0x12, "case map routine");
static_assert(offsetof(CountryInfo, list_separator) == 0x16, "list separator");
static_assert(sizeof(CountryInfo) == 34, "country record");
static_assert(offsetof(CountryInfo, reserved) == 0x18, "reserved at 18h");
