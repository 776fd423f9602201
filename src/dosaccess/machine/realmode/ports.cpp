// I/O ports and the interrupt flag of the real-mode machine.
#include "dosaccess/machine/machine.h"

uint8_t port_in(uint16_t port) {
    uint8_t v;
    asm volatile("inb %w1, %0" : "=a"(v) : "d"(port) : "memory");
    return v;
}

void port_out(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %w1" : : "a"(value), "d"(port) : "memory");
}

void interrupts_off() { asm volatile("cli" : : : "memory"); }

void interrupts_on() { asm volatile("sti" : : : "memory"); }
