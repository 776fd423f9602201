// The dump range taken from the report line the pager's bar is on: a block
// or sub-block line (segment and paragraphs), a driver line under a block
// (segment, offset and size in bytes), or a line of the stand-alone driver
// list (segment and offset).
#include "base/run_config.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "ui/pager.h"
#include "ui/viewer_state.h"

namespace {

// The CONFIG.SYS words of sub-block lines, whose dump includes the
// sub-block's own header paragraph.
const char* const HEADER_WORDS[] = {"BUFFER", "DEVICE", "FCBS", "FILES", "IFS", "INSTALL", "LASTDRI", "STACKS"};
const uint16_t HEADER_WORD_POSITION = 16;

bool names_sub_block(const Text79& line) {
    for (const char* word : HEADER_WORDS)
        if (line.find1(word) == HEADER_WORD_POSITION) return true;
    return false;
}

bool take_block_line(const Text79& line) {
    viewer.segment_default = line.range1<4>(PRESET_BLOCK_SEGMENT, PRESET_BLOCK_SEGMENT + 3);
    viewer.offset_default = "0000";
    viewer.paragraphs_default = line.range1<4>(PRESET_BLOCK_PARAGRAPHS, PRESET_BLOCK_PARAGRAPHS + 3);
    if (viewer.paragraphs_default.equals("    ")) viewer.paragraphs_default = "FFFF";
    return is_hex4(viewer.segment_default) && is_hex4(viewer.paragraphs_default);
}

bool take_driver_line(const Text79& line) {
    viewer.segment_default = line.range1<4>(PRESET_DRIVER_SEGMENT, PRESET_DRIVER_SEGMENT + 3);
    viewer.offset_default = line.range1<4>(PRESET_DRIVER_OFFSET, PRESET_DRIVER_OFFSET + 3);
    viewer.paragraphs_default = bytes_to_paragraphs(line.range1<4>(PRESET_DRIVER_BYTES, PRESET_DRIVER_BYTES + 3));
    return is_hex4(viewer.segment_default) && is_hex4(viewer.offset_default);
}

bool take_driver_list_line(const Text79& line) {
    viewer.segment_default = line.range1<4>(PRESET_LIST_SEGMENT, PRESET_LIST_SEGMENT + 3);
    viewer.offset_default = line.range1<4>(PRESET_LIST_OFFSET, PRESET_LIST_OFFSET + 3);
    viewer.paragraphs_default = "FFFF";
    return is_hex4(viewer.segment_default) && is_hex4(viewer.offset_default);
}

}  // namespace

void preset_from_report_line() {
    int16_t n = bar_line;
    bool ok = false;
    Text79 line;
    if (report_lines > 0) {
        line = read_slot(n);
        ok = take_block_line(line);
        if (!ok && (sel.sel_device_drivers || sel.sel_ram_details)) ok = take_driver_line(line);
        if (!ok && sel.drivers_alone) ok = take_driver_list_line(line);
    }
    if (!ok) {
        viewer.segment_default = "none";
        viewer.offset_default = "0000";
        viewer.paragraphs_default = "FFFF";
        viewer.preset = false;
        return;
    }
    // An MCB line under its "PSP" line, or a sub-block line: the header
    // paragraph in front of the block is shown too.
    if (n > 1 && !viewer.paragraphs_default.equals("FFFF") &&
        (names_sub_block(line) || read_slot((int16_t)(n - 1)).starts_with("PSP")))
        viewer.paragraphs_default = hex_word((uint16_t)(hex4_value(viewer.paragraphs_default) + 1));
}
