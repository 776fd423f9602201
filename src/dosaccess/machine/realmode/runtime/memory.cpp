// Memory of the first megabyte, through FS (the compiled code relies on DS,
// ES and SS, so those stay on the data group). Addressing is 16-bit, so an
// offset wraps at 64 KB inside its segment as the contract says; a word at
// offset FFFFh is read as two bytes (a single access there faults on a 386).
#include "dosaccess/machine/machine.h"
#include "dosaccess/machine/recording.h"

uint8_t peek_byte(uint16_t seg, uint16_t off) {
    if (machine_recording) record_read(seg, off, 1);
    uint8_t v;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%%bx), %0"
                 : "=q"(v) : "r"(seg), "b"(off) : "memory");
    return v;
}

uint16_t peek_word(uint16_t seg, uint16_t off) {
    if (off == 0xFFFF)
        return make_word(peek_byte(seg, 0), peek_byte(seg, 0xFFFF));
    if (machine_recording) record_read(seg, off, 2);
    uint16_t v;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%%bx), %0"
                 : "=r"(v) : "r"(seg), "b"(off) : "memory");
    return v;
}

FarPtr peek_far(uint16_t seg, uint16_t off) {
    FarPtr p;
    p.off = peek_word(seg, off);
    p.seg = peek_word(seg, (uint16_t)(off + 2));
    return p;
}

void poke_byte(uint16_t seg, uint16_t off, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%%bx)"
                 : : "r"(seg), "b"(off), "q"(value) : "memory");
}

void poke_word(uint16_t seg, uint16_t off, uint16_t value) {
    if (off == 0xFFFF) {
        poke_byte(seg, 0xFFFF, lo(value));
        poke_byte(seg, 0, hi(value));
        return;
    }
    asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%%bx)"
                 : : "r"(seg), "b"(off), "r"(value) : "memory");
}

// A block that does not wrap at 64 KB is moved four bytes at a time (a
// quarter of the string steps), the rest and any wrapping block byte by byte
// (a doubleword across offset FFFFh faults on a 386).
void peek_block(uint16_t seg, uint16_t off, void* dst, uint16_t n) {
    if (machine_recording) record_read(seg, off, n);
    uint16_t d = (uint16_t)(uintptr_t)dst;
    if ((uint32_t)off + n <= 0x10000u) {
        uint16_t dwords = (uint16_t)(n / 4);
        n = (uint16_t)(n % 4);
        asm volatile("movw %w3, %%fs\n\trep movsl %%fs:(%%si), %%es:(%%di)"
                     : "+S"(off), "+D"(d), "+c"(dwords) : "r"(seg) : "memory");
    }
    asm volatile("movw %w3, %%fs\n\trep movsb %%fs:(%%si), %%es:(%%di)"
                 : "+S"(off), "+D"(d), "+c"(n) : "r"(seg) : "memory");
}

// As peek_block: doublewords where the block does not wrap.
void poke_block(uint16_t seg, uint16_t off, const void* src, uint16_t n) {
    uint16_t s = (uint16_t)(uintptr_t)src;
    if ((uint32_t)off + n <= 0x10000u) {
        uint16_t dwords = (uint16_t)(n / 4);
        n = (uint16_t)(n % 4);
        asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsl %%ds:(%%si), %%es:(%%di)\n\tpopw %%es"
                     : "+S"(s), "+D"(off), "+c"(dwords) : "r"(seg) : "memory");
    }
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsb %%ds:(%%si), %%es:(%%di)\n\tpopw %%es"
                 : "+S"(s), "+D"(off), "+c"(n) : "r"(seg) : "memory");
}
