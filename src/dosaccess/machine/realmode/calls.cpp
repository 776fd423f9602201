// Software interrupts, far calls and the transfer buffer of the real-mode
// machine.
#include "dosaccess/machine/machine.h"
#include "dosaccess/machine/realmode/rmcall.h"

void call_interrupt(uint8_t number, Registers& r) {
    rm_int_call(&r, number);
}

void call_far_entry(Registers& r, FarPtr entry) {
    rm_far_call(&r, ((uint32_t)entry.seg << 16) | entry.off);
}

// In the data group, so its segment is DS and its offset its address.
static uint8_t transfer_area[TRANSFER_SIZE];

FarPtr transfer_buffer() {
    uint16_t ds;
    asm volatile("movw %%ds, %0" : "=r"(ds));
    return far_ptr(ds, (uint16_t)(uintptr_t)transfer_area);
}
