// One 16 KB logical page of an EMS handle, mapped into physical page 0 of
// the page frame and dumped from there. The frame's mapping is saved under
// the handle before and restored right after, so the frame holds again the
// pages it held before.
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "base/run_config.h"
#include "report/format.h"
#include "ui/console.h"
#include "viewer/viewer_state.h"

namespace {

const uint16_t PAGE_PARAGRAPHS = 0x400;

Text<22> bound_label(const char* text, uint16_t count) {
    Text<22> label = text;
    label += hex_word((uint16_t)(count - 1));
    label += ' ';
    return label;
}

}  // namespace

void expanded_viewer() {
    viewer.ems_mapped = false;
    do {
        viewer_reset();
        draw_ems_title();
        viewer.segment_default = "none";
        flush_keys();
        viewer.ems_handle = prompt_hex_word(2, bound_label("Handle number, 0-", ems_handle_count()),
                                            viewer.segment_default);
        if (viewer.cancel) break;
        flush_keys();
        viewer.offset_default = "0000";
        uint16_t logical_page = prompt_hex_word(
            3, bound_label("Logical page,  0-", ems_handle_pages(viewer.ems_handle)), viewer.offset_default);
        char key = ask_key(4, "Show hexa-decimal values     [Y/n] => ");
        viewer.show_hex = key != 'N';
        // The mapping is made only over a map saved under the handle, and
        // every saved map is restored: a map left in the manager's save area
        // would keep the handle's owner from saving its own map or freeing
        // its pages, and a save refused because the owner's map is there
        // must not be answered by restoring the owner's map.
        bool saved = ems_save_map(viewer.ems_handle);
        viewer.ems_mapped = saved && ems_map_page0(viewer.ems_handle, logical_page);
        start_output_window();
        viewer.bytes_per_line = viewer.show_hex ? 16 : 64;
        if (viewer.ems_mapped) {
            viewer.stop = false;
            viewer.segment = ems_page_frame();
            viewer.offset = 0;
            viewer.paragraphs = PAGE_PARAGRAPHS;
            dump_direct(viewer.segment, viewer.offset, viewer.paragraphs);
            viewer.segment_default = "none";
            if (viewer.preset) viewer.cancel = true;
        }
        if (saved) ems_restore_map(viewer.ems_handle);
    } while (!viewer.cancel && sel.sel_memory_contents);
}
