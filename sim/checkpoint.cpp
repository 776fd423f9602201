// Watching the writes to memory, and starting the PC again from a saved
// state: a machine is built once, and every run after the first copies
// back only the pages of memory that were written.
#include <cstring>
#include <memory>

#include "sim/sim_internal.h"

namespace sim {

struct Checkpoint {
    State rest;                   // everything but the memory
    std::vector<uint8_t> image;
    std::vector<uint8_t> ext;
};

WriterScope::WriterScope(Writer who) : saved(st().writer) { st().writer = who; }
WriterScope::~WriterScope() { st().writer = saved; }

void set_write_watch(WriteWatch w) { st().write_watch = w; }

Handler handler_at(FarPtr at) {
    auto it = st().handlers.find(linear(at));
    return it == st().handlers.end() ? Handler() : *it->second;
}

const Checkpoint* save_checkpoint() {
    static std::vector<std::unique_ptr<Checkpoint>> all;
    State& s = st();
    close_all_files();
    all.push_back(std::make_unique<Checkpoint>());
    Checkpoint* c = all.back().get();
    c->image = s.image;
    c->ext = s.ext;
    std::vector<uint8_t> image = std::move(s.image), ext = std::move(s.ext);
    c->rest = s;
    s.image = std::move(image);
    s.ext = std::move(ext);
    std::fill(s.dirty.begin(), s.dirty.end(), 0);
    s.ext_dirty = false;
    s.restored_from = c;
    return c;
}

void restore_checkpoint(const Checkpoint* c) {
    State& s = st();
    close_all_files();
    std::vector<uint8_t> image = std::move(s.image), ext = std::move(s.ext);
    std::vector<uint8_t> dirty = std::move(s.dirty);
    bool same = s.restored_from == c && image.size() == c->image.size() && ext.size() == c->ext.size();
    bool ext_dirty = s.ext_dirty;
    s = c->rest;
    if (same) {
        for (size_t p = 0; p < dirty.size(); ++p) {
            if (!dirty[p]) continue;
            size_t from = p << PAGE_SHIFT;
            size_t n = std::min<size_t>(size_t(1) << PAGE_SHIFT, image.size() - from);
            std::memcpy(image.data() + from, c->image.data() + from, n);
            dirty[p] = 0;
        }
        if (ext_dirty) std::memcpy(ext.data(), c->ext.data(), ext.size());
        s.image = std::move(image);
        s.ext = std::move(ext);
        s.dirty = std::move(dirty);
    } else {
        s.image = c->image;
        s.ext = c->ext;
        s.dirty.assign(c->rest.dirty.size(), 0);
    }
    s.ext_dirty = false;
    s.restored_from = c;
}

}  // namespace sim
