// The expanded memory manager (INT 67h): logical pages in a backing store,
// copied into and out of the page frame in the memory image when they are
// mapped, page map save and restore per handle. A logical page mapped into
// two physical pages at once is not kept coherent between them.
#include <cstring>

#include "sim/sim_internal.h"

namespace sim {

namespace {

// Size in bytes of a logical page and of a physical page in the frame; the four physical pages
// that ems_map tracks cover 64 KB from the frame segment.
const uint16_t PAGE = 0x4000;
// Handle FFFFh is the marker that save_frame_page, map and e_restore test for; the page number
// beside it is then ignored.
const EmsMapping UNMAPPED = {0xFFFF, 0xFFFF};

// With the frame at D000h, physical page 2 starts at D0000h + 2 * 4000h = D8000h.
uint32_t frame_address(uint8_t physical) { return linear(st().ems.frame, 0) + physical * (uint32_t)PAGE; }

bool handle_ok(uint16_t h) { return h < st().ems_handles.size() && st().ems_handles[h].open; }

uint16_t pages_in_use() {
    uint16_t n = 0;
    for (const EmsHandle& h : st().ems_handles)
        if (h.open) n = (uint16_t)(n + h.pages.size());
    return n;
}

// Copies the frame page back into its logical page.
void save_frame_page(uint8_t p) {
    EmsMapping m = st().ems_map[p];
    // A mapping whose handle is closed or whose page no longer exists has nowhere to be saved, so
    // it is skipped before it can index the store.
    if (m.handle == 0xFFFF || !handle_ok(m.handle) || m.page >= st().ems_handles[m.handle].pages.size())
        return;
    std::vector<uint8_t>& page = st().ems_handles[m.handle].pages[m.page];
    for (uint32_t i = 0; i < PAGE; ++i) page[i] = read_physical(frame_address(p) + i);
}

// The old page must be saved before the table entry changes, because save_frame_page looks up its
// target in ems_map. Unmapping leaves the old bytes standing in the frame. The caller must already
// have checked handle and page, which index the store directly here.
void map(uint8_t p, EmsMapping m) {
    save_frame_page(p);
    st().ems_map[p] = m;
    if (m.handle == 0xFFFF) return;
    const std::vector<uint8_t>& page = st().ems_handles[m.handle].pages[m.page];
    for (uint32_t i = 0; i < PAGE; ++i) write_physical(frame_address(p) + i, page[i]);
}

// A new page is zero except for a four-byte tag, low bytes first: page 5 of handle 2 begins 02 00
// 05 00.
std::vector<uint8_t> new_page(uint16_t handle, uint16_t page) {
    std::vector<uint8_t> data(PAGE, 0);
    data[0] = (uint8_t)handle;
    data[1] = (uint8_t)(handle >> 8);
    data[2] = (uint8_t)page;
    data[3] = (uint8_t)(page >> 8);
    return data;
}

void ok(Registers& r) { set_hi(r.ax, 0); }
void fail(Registers& r, uint8_t code) { set_hi(r.ax, code); }

void e_status(Registers& r) { ok(r); }

void e_frame(Registers& r) {
    r.bx = st().ems.frame;
    ok(r);
}

void e_counts(Registers& r) {
    r.dx = st().ems.total_pages;
    r.bx = (uint16_t)(st().ems.total_pages - pages_in_use());
    ok(r);
}

void e_allocate(Registers& r) {
    State& s = st();
    if (r.bx == 0) return fail(r, 0x89);
    if (r.bx > s.ems.total_pages - pages_in_use()) return fail(r, 0x88);
    // The search takes the lowest closed slot from 1 up, so handle 0 is not handed out. With 0, 1
    // and 3 open and 2 closed, the result is 2; the highest number given is 254.
    size_t h = 1;
    while (h < s.ems_handles.size() && s.ems_handles[h].open) ++h;
    if (h >= 255) return fail(r, 0x85);
    if (h == s.ems_handles.size()) s.ems_handles.emplace_back();
    EmsHandle& e = s.ems_handles[h];
    e = EmsHandle();
    e.open = true;
    for (uint16_t i = 0; i < r.bx; ++i) e.pages.push_back(new_page((uint16_t)h, i));
    r.dx = (uint16_t)h;
    ok(r);
}

void e_map(Registers& r) {
    uint8_t p = lo(r.ax);
    if (!handle_ok(r.dx)) return fail(r, 0x83);
    if (p > 3) return fail(r, 0x8B);
    // FFFFh asks for unmapping and has to be caught before the range test below, which would
    // reject it as a page number.
    if (r.bx == 0xFFFF) {
        map(p, UNMAPPED);
        return ok(r);
    }
    if (r.bx >= st().ems_handles[r.dx].pages.size()) return fail(r, 0x8A);
    map(p, EmsMapping{r.dx, r.bx});
    ok(r);
}

void e_deallocate(Registers& r) {
    if (!handle_ok(r.dx)) return fail(r, 0x83);
    // A handle that still holds a saved page map cannot be freed until e_restore has released the
    // map.
    if (st().ems_handles[r.dx].saved) return fail(r, 0x86);
    // The mappings are dropped without saving the frame, since the pages they belong to are about
    // to be discarded.
    for (uint8_t p = 0; p < 4; ++p)
        if (st().ems_map[p].handle == r.dx) st().ems_map[p] = UNMAPPED;
    // Handle 0 loses its pages but stays open.
    if (r.dx == 0) {
        st().ems_handles[0].pages.clear();
    } else {
        st().ems_handles[r.dx] = EmsHandle();
    }
    ok(r);
}

void e_version(Registers& r) {
    set_lo(r.ax, st().ems.version);
    ok(r);
}

// Saves which pages are mapped, not their contents, which stay in the frame until map replaces
// them. Each handle holds one saved map, and that map may name pages of other handles.
void e_save(Registers& r) {
    if (!handle_ok(r.dx)) return fail(r, 0x83);
    EmsHandle& h = st().ems_handles[r.dx];
    if (h.saved) return fail(r, 0x8D);
    std::memcpy(h.saved_map, st().ems_map, sizeof h.saved_map);
    h.saved = true;
    ok(r);
}

void e_restore(Registers& r) {
    if (!handle_ok(r.dx)) return fail(r, 0x83);
    EmsHandle& h = st().ems_handles[r.dx];
    if (!h.saved) return fail(r, 0x8E);
    for (uint8_t p = 0; p < 4; ++p) {
        EmsMapping m = h.saved_map[p];
        // A handle named in the saved map may have been freed or reallocated smaller since. If
        // page 3 of handle 2 was mapped and handle 2 now has two pages, that physical page ends up
        // unmapped.
        bool still = m.handle == 0xFFFF ||
                     (handle_ok(m.handle) && m.page < st().ems_handles[m.handle].pages.size());
        map(p, still ? m : UNMAPPED);
    }
    h.saved = false;
    ok(r);
}

void e_handle_count(Registers& r) {
    uint16_t n = 0;
    for (const EmsHandle& h : st().ems_handles)
        if (h.open) ++n;
    r.bx = n;
    ok(r);
}

void e_handle_pages(Registers& r) {
    if (!handle_ok(r.dx)) return fail(r, 0x83);
    r.bx = (uint16_t)st().ems_handles[r.dx].pages.size();
    ok(r);
}

void e_all_handles(Registers& r) {
    uint16_t n = 0;
    for (size_t h = 0; h < st().ems_handles.size(); ++h) {
        const EmsHandle& e = st().ems_handles[h];
        if (!e.open) continue;
        // Entries are four bytes, handle then page count. Closed handles leave no gap, so the
        // third open handle is written at DI + 8.
        set_mem16(r.es, (uint16_t)(r.di + n * 4), (uint16_t)h);
        set_mem16(r.es, (uint16_t)(r.di + n * 4 + 2), (uint16_t)e.pages.size());
        ++n;
    }
    r.bx = n;
    ok(r);
}

const ServiceEntry INT67[] = {
    {0x40, e_status},   {0x41, e_frame},        {0x42, e_counts},      {0x43, e_allocate},
    {0x44, e_map},      {0x45, e_deallocate},   {0x46, e_version},     {0x47, e_save},
    {0x48, e_restore},  {0x4B, e_handle_count}, {0x4C, e_handle_pages},{0x4D, e_all_handles},
};

}  // namespace

void int67(Registers& r) {
    if (!dispatch(INT67, sizeof INT67 / sizeof INT67[0], hi(r.ax), r)) set_hi(r.ax, 0x84);
}

void enable_ems(const EmsConfig& config) {
    State& s = st();
    s.ems = config;
    if (is_null(s.ems.entry)) s.ems.entry = far_ptr(0xF000, 0xF600);
    s.ems_on = true;
    s.ems_handles.clear();
    // The position in the configuration becomes the handle number, so these handles count as open
    // from the start.
    for (size_t h = 0; h < config.handles.size(); ++h) {
        EmsHandle e;
        e.open = true;
        for (uint16_t p = 0; p < config.handles[h].pages; ++p) e.pages.push_back(new_page((uint16_t)h, p));
        s.ems_handles.push_back(std::move(e));
    }
    for (EmsMapping& m : s.ems_map) m = UNMAPPED;
    set_handler(s.ems.entry, int67);
    // CFh is the IRET opcode.
    set_mem8(s.ems.entry.seg, s.ems.entry.off, 0xCF);
    set_vector(0x67, s.ems.entry);
}

bool ems_enabled() { return st().ems_on; }

// Brings the stored page up to date from the frame before returning it. The copy goes one way: a
// change made through the reference does not reach a frame page already mapped, and the next save
// overwrites it. An unknown handle or page throws std::out_of_range.
std::vector<uint8_t>& ems_page(uint16_t handle, uint16_t logical_page) {
    for (uint8_t p = 0; p < 4; ++p)
        if (st().ems_map[p].handle == handle && st().ems_map[p].page == logical_page) save_frame_page(p);
    return st().ems_handles.at(handle).pages.at(logical_page);
}

EmsMapping ems_mapping(uint8_t physical_page) { return st().ems_map[physical_page & 3]; }

// Forgets the mappings without saving the frame; handles and stored pages are kept.
void reset_ems() {
    for (EmsMapping& m : st().ems_map) m = UNMAPPED;
}

}  // namespace sim
