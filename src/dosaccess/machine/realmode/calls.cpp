// Software interrupts, far calls and the transfer buffer of the real-mode
// machine.
#include "dosaccess/machine/machine.h"
#include "dosaccess/machine/realmode/rmcall.h"
#include "dosaccess/machine/recording.h"

void call_interrupt(uint8_t number, Registers& r) {
    if (!machine_recording) {
        rm_int_call(&r, number);
        return;
    }
    Registers in = r;
    record_call_before();
    rm_int_call(&r, number);
    record_call(RECORD_INT, number, far_ptr(0, 0), in, r);
}

void call_far_entry(Registers& r, FarPtr entry) {
    Registers in = r;
    if (machine_recording) record_call_before();
    rm_far_call(&r, ((uint32_t)entry.seg << 16) | entry.off);
    if (machine_recording) record_call(RECORD_FAR, 0, entry, in, r);
}

// In the data group, so its segment is DS and its offset its address.
static uint8_t transfer_area[TRANSFER_SIZE];

bool memory_held(uint32_t) { return true; }

FarPtr transfer_buffer() {
    uint16_t ds;
    asm volatile("movw %%ds, %0" : "=r"(ds));
    return far_ptr(ds, (uint16_t)(uintptr_t)transfer_area);
}
