// What report tests compare: the lines the screen array holds, joined one
// to a line so that a failure shows a readable diff, and the hexadecimal
// texts the lines are made of.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "sim/builder.h"
#include "sim/sim.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "report/screen_array.h"

namespace support {

// Report lines 1 .. screen_ix as stored.
inline std::vector<std::string> report() {
    std::vector<std::string> out;
    for (int16_t i = 1; i <= screen_ix; ++i) {
        Text79 t = read_slot(i);
        out.push_back(std::string(t.ch, t.length()));
    }
    return out;
}

// A text of CR LF lines, one element a line; what follows the last CR LF is
// a line of its own when it is not empty.
inline std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

inline std::string hex4(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
    return b;
}

// Takes the screen array's block at its floor size and a paragraph right
// after it, so that the reset cannot grow it over a fixture's work area.
inline void allocate_floor_screen_array() {
    screen_array_allocate();
    Registers r = {};
    r.ax = 0x4800;
    r.bx = 1;
    call_interrupt(0x21, r);
}

// The end of the screen array's block (the 755-paragraph block the current
// PSP owns in the basic machine's chain), so a fixture can keep its work
// area clear of it; 10000h when there is none.
inline uint32_t screen_array_end() {
    uint16_t seg = sim::basic_machine().first_mcb;
    for (int i = 0; i < 1000; ++i) {
        McbHeader m = sim::read_mcb(seg);
        if (m.owner == sim::dos().current_psp && m.size == 0x2F3) return (uint32_t)seg + 0x2F4;
        if (m.signature != 'M') break;
        seg = (uint16_t)(seg + m.size + 1);
    }
    return 0x10000;
}

}  // namespace support
