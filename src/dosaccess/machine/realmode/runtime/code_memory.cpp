// The memory that goes with a group's code, read and written a record at a
// time by that code: copied into every group, as the tables are read in the
// walks' loops. The loader (code_loader.cpp) keeps each loaded group's
// memory segment, 0 while the code is not there. The copies go straight
// through FS and ES, past the memory reads, so that a capture records none
// of the program's own memory.
#include "dosaccess/machine/machine.h"
#include "dosaccess/machine/realmode/code_memory_segments.h"

namespace {

// The segment of the group's memory, or 0 where [offset, offset + n) is not
// all in it.
uint16_t memory_segment(CodeGroup group, uint16_t offset, uint16_t n) {
    if (group >= CODE_GROUP_SLOTS) return 0;
    if ((uint32_t)offset + n > code_memory_bytes(group)) return 0;
    return code_memory_segment[group];
}

}  // namespace

void code_memory_read(CodeGroup group, uint16_t offset, void* dst, uint16_t n) {
    const uint16_t seg = memory_segment(group, offset, n);
    uint16_t d = (uint16_t)(uintptr_t)dst;
    if (seg == 0) {
        asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"((uint8_t)0) : "memory");
        return;
    }
    // Four bytes at a time, the rest one by one: the memory never wraps at
    // 64 KB.
    uint16_t dwords = (uint16_t)(n / 4);
    n = (uint16_t)(n % 4);
    asm volatile("movw %w4, %%fs\n\trep movsl %%fs:(%%si), %%es:(%%di)\n\t"
                 "movw %w3, %%cx\n\trep movsb %%fs:(%%si), %%es:(%%di)"
                 : "+S"(offset), "+D"(d), "+c"(dwords) : "r"(n), "r"(seg) : "memory");
}

void code_memory_write(CodeGroup group, uint16_t offset, const void* src, uint16_t n) {
    const uint16_t seg = memory_segment(group, offset, n);
    if (seg == 0) return;
    uint16_t s = (uint16_t)(uintptr_t)src;
    uint16_t dwords = (uint16_t)(n / 4);
    n = (uint16_t)(n % 4);
    asm volatile("pushw %%es\n\tmovw %w4, %%es\n\trep movsl %%ds:(%%si), %%es:(%%di)\n\t"
                 "movw %w3, %%cx\n\trep movsb %%ds:(%%si), %%es:(%%di)\n\tpopw %%es"
                 : "+S"(s), "+D"(offset), "+c"(dwords) : "r"(n), "r"(seg) : "memory");
}
