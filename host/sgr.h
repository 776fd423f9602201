// Text attributes of video memory as terminal SGR sequences.
//
// Colour text modes: bits 0-3 foreground (16 colours), bits 4-6 background
// (8 colours), bit 7 blink. The PC orders its colours blue-green-red, the
// terminal red-green-blue, so the low three bits are swapped over; the
// bright foregrounds 8..15 use the aixterm codes 90..97, which xterm, tmux
// and screen all understand.
// Monochrome mode 7: underline (foreground 1), intensity, reverse video
// (70h), blink, and the invisible attributes 00h/08h/80h/88h.
#pragma once

#include <stdint.h>

#include <string>

namespace host {

// The ANSI colour number (0..7) of a PC colour (0..7).
int ansi_colour(uint8_t pc_colour);

// A complete SGR sequence ("\x1b[0;...m") that sets the attribute from
// scratch, so the result never depends on what the terminal had before.
std::string sgr_for_attribute(uint8_t attribute, bool monochrome);

}  // namespace host
