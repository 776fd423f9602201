// One 16 KB logical page of an EMS handle, mapped into physical page 0 of
// the page frame and dumped from there. The frame's mapping is saved under
// the handle before and restored right after, so the frame holds again the
// pages it held before.
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "base/run_config.h"
#include "report/format.h"
#include "console/console.h"
#include "ui/viewer_state.h"

namespace {

const uint16_t PAGE_PARAGRAPHS = 0x400;
// The prompts' labels are one width, so that the answer stands in one
// column whatever the bound says.
const uint16_t BOUND_LABEL_WIDTH = 22;

// What a prompt offers: "0-0007" from 0 up to the highest number a user
// can enter, "only 0" when 0 is the one number there is, "none" when the
// manager has none (a number typed then is still passed on: the manager
// answers for it).
Text<22> bound_label(const char* text, bool any, uint16_t highest) {
    Text<22> label = text;
    if (!any)
        label += "none";
    else if (highest == 0)
        label += "only 0";
    else {
        label += "0-";
        label += hex_word(highest);
    }
    label.pad_to(BOUND_LABEL_WIDTH);
    return label;
}

}  // namespace

bool ems_highest_handle(uint16_t& highest) {
    uint16_t count = ems_handle_count();
    highest = 0;
    if (count == 0) return false;
    // Handles freed in between leave gaps that the count does not show;
    // the manager's list tells the numbers themselves when it fits the
    // transfer buffer and agrees with the count.
    if (count <= EMS_HANDLES_IN_BUFFER && ems_all_handles() == count) {
        FarPtr buf = transfer_buffer();
        for (uint16_t i = 0; i < count; ++i) {
            uint16_t handle = peek_word(buf.seg, (uint16_t)(buf.off + i * 4));
            if (handle > highest) highest = handle;
        }
        return true;
    }
    highest = (uint16_t)(count - 1);
    return true;
}

void expanded_viewer() {
    viewer.ems_mapped = false;
    do {
        viewer_reset();
        draw_ems_title();
        viewer.segment_default = "none";
        flush_keys();
        uint16_t highest;
        bool any = ems_highest_handle(highest);
        viewer.ems_handle = prompt_hex_word(2, bound_label("Handle number, ", any, highest), viewer.segment_default);
        if (viewer.cancel) break;
        flush_keys();
        viewer.offset_default = "0000";
        // A handle the manager does not know has no pages to offer.
        uint16_t pages;
        any = ems_handle_pages_of(viewer.ems_handle, pages) && pages != 0;
        uint16_t logical_page = prompt_hex_word(3, bound_label("Logical page,  ", any, (uint16_t)(pages - 1)),
                                                viewer.offset_default);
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
