// I/O ports and the interrupt flag of the real-mode machine.
#include "dosaccess/machine/machine.h"
#include "dosaccess/machine/recording.h"

uint8_t port_in(uint16_t port) {
    uint8_t v;
    asm volatile("inb %w1, %0" : "=a"(v) : "d"(port) : "memory");
    if (machine_recording) record_port_in(port, v);
    return v;
}

void port_out(uint16_t port, uint8_t value) {
    if (machine_recording) record_port_out(port, value);
    asm volatile("outb %0, %w1" : : "a"(value), "d"(port) : "memory");
}

void interrupts_off() { asm volatile("cli" : : : "memory"); }

void interrupts_on() { asm volatile("sti" : : : "memory"); }

// The volatile asm is a side effect the compiler must keep, so the loop
// stays (an empty loop may be removed, and the function would run on into
// whatever follows it).
void halt_machine() {
    for (;;) asm volatile("cli\n\thlt" : : : "memory");
}
