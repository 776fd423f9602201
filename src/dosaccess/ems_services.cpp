/*
 * These wrappers pass a handle in DX and any page number in BX to the expanded memory manager,
 * whose status comes back in AH with 0 for success. Code that borrows the page frame saves the
 * map, maps its page and then restores the map under the same handle.
 */
#include "dosaccess/services.h"

namespace {

Registers ems_call(uint16_t ax, uint16_t dx = 0, uint16_t bx = 0) {
    return interrupt_call(0x67, ax, bx, 0, dx);
}

}  // namespace

uint8_t ems_status() { return hi(ems_call(0x4000).ax); }

uint16_t ems_page_frame() {
    Registers r = ems_call(0x4100);
    // FFFFh stands for failure.
    return hi(r.ax) != 0 ? 0xFFFF : r.bx;
}

uint16_t ems_handle_count() { return ems_call(0x4B00).bx; }
bool ems_handle_pages_of(uint16_t handle, uint16_t& pages) {
    Registers r = ems_call(0x4C00, handle);
    pages = r.bx;
    return hi(r.ax) == 0;
}

uint16_t ems_handle_pages(uint16_t handle) {
    uint16_t pages;
    ems_handle_pages_of(handle, pages);
    return pages;
}

uint16_t ems_all_handles() {
    Registers r = buffer_call(0x67, 0x4D00);
    return hi(r.ax) == 0 ? r.bx : 0xFFFF;
}
bool ems_save_map(uint16_t handle) { return hi(ems_call(0x4700, handle).ax) == 0; }
void ems_restore_map(uint16_t handle) { ems_call(0x4800, handle); }
bool ems_map_page0(uint16_t handle, uint16_t logical_page) {
    // AL=0 selects physical page 0, the start of the page frame.
    return hi(ems_call(0x4400, handle, logical_page).ax) == 0;
}

bool ems_free_pages(uint16_t& free, uint16_t& total) {
    Registers r = ems_call(0x4200);
    free = r.bx;
    total = r.dx;
    return hi(r.ax) == 0;
}
