// The memory contents viewer: hexadecimal and character dumps of the first
// megabyte, of memory above it and of one EMS page, on the console only.
#pragma once

// The entry screen: conventional, extended or expanded memory, until Enter.
// The report cycle calls it after the pager when Memory Contents is chosen,
// with the preset mark cleared first.
void select_memory_type();
// Asks for segment, offset and paragraphs and dumps, until the segment
// prompt is left empty. With the preset mark set (the pager's Enter on a
// selected line) the range comes from report line bar_line and the viewer
// makes one dump.
void conventional_viewer();
// The mark that the viewer is entered from a selected pager line.
void set_viewer_preset(bool from_pager);
