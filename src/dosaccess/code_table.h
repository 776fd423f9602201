// A table of records in the memory that goes with a group's code (machine.h,
// code_memory_bytes): records are copied out and back one at a time, never
// reached in place, since on DOS the memory lies in the code's own block and
// not in the data group. Each folder that keeps a table there places it
// after the tables of the folders it builds on.
#pragma once

#include <stdint.h>
#include "dosaccess/machine/machine.h"

template <typename T, uint16_t N>
struct CodeTable {
    static_assert(__is_trivially_copyable(T), "records are copied as bytes");
    static constexpr uint16_t BYTES = (uint16_t)(N * sizeof(T));

    CodeGroup group;
    uint16_t at;   // the table's first byte in the group's memory

    constexpr uint16_t end() const { return (uint16_t)(at + BYTES); }
    constexpr bool fits() const { return (uint32_t)at + BYTES <= code_memory_bytes(group); }

    // Zeros for an index past the table.
    T get(uint16_t i) const {
        T v;
        code_memory_read(group, offset(i), &v, (uint16_t)sizeof(T));
        return v;
    }
    void put(uint16_t i, const T& v) const { code_memory_write(group, offset(i), &v, (uint16_t)sizeof(T)); }

private:
    // Past the table, an offset past any group's memory (which reads as zeros).
    uint16_t offset(uint16_t i) const { return i < N ? (uint16_t)(at + i * sizeof(T)) : (uint16_t)0xFFFF; }
};
