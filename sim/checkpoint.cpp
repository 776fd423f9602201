// Watching the writes to memory, and starting the PC again from a saved
// state: a machine is built once, and every run after the first copies
// back only the pages of memory that were written.
#include <cstring>
#include <memory>

#include "sim/sim_internal.h"

namespace sim {

struct Checkpoint {
    State rest;                   // everything but the memory
    Bytes image;
    Bytes ext;
    // The memory of the last run from this checkpoint, kept while another
    // checkpoint runs, with the pages that run wrote: coming back to this
    // checkpoint copies those pages only.
    bool has_work = false;
    Bytes work_image, work_ext;
    std::vector<uint8_t> work_dirty;
    bool work_ext_dirty = false;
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
    Bytes image = std::move(s.image), ext = std::move(s.ext);
    c->rest = s;
    s.image = std::move(image);
    s.ext = std::move(ext);
    std::fill(s.dirty.begin(), s.dirty.end(), 0);
    s.ext_dirty = false;
    s.restored_from = c;
    return c;
}

void restore_checkpoint(const Checkpoint* target) {
    State& s = st();
    close_all_files();
    // Checkpoints live until the process ends, so the one the memory came
    // from is still there to keep it.
    Checkpoint* from = const_cast<Checkpoint*>(static_cast<const Checkpoint*>(s.restored_from));
    if (from && s.image.size() == from->image.size() && s.ext.size() == from->ext.size()) {
        from->work_image = std::move(s.image);
        from->work_ext = std::move(s.ext);
        from->work_dirty = std::move(s.dirty);
        from->work_ext_dirty = s.ext_dirty;
        from->has_work = true;
    }
    Checkpoint* c = const_cast<Checkpoint*>(target);
    s = c->rest;
    if (c->has_work) {
        for (size_t p = 0; p < c->work_dirty.size(); ++p) {
            if (!c->work_dirty[p]) continue;
            size_t at = p << PAGE_SHIFT;
            size_t n = std::min<size_t>(size_t(1) << PAGE_SHIFT, c->image.size() - at);
            std::memcpy(c->work_image.data() + at, c->image.data() + at, n);
            c->work_dirty[p] = 0;
        }
        if (c->work_ext_dirty) std::memcpy(c->work_ext.data(), c->ext.data(), c->ext.size());
        s.image = std::move(c->work_image);
        s.ext = std::move(c->work_ext);
        s.dirty = std::move(c->work_dirty);
        c->has_work = false;
    } else {
        s.image = c->image;
        s.ext = c->ext;
        s.dirty.assign(c->rest.dirty.size(), 0);
    }
    s.ext_dirty = false;
    s.restored_from = c;
}

}  // namespace sim
