// What report tests compare: the lines the screen array holds, joined one
// to a line so that a failure shows a readable diff, and the hexadecimal
// texts the lines are made of.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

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

}  // namespace support
