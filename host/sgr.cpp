/*
 * Builds the terminal sequence for one attribute byte, with separate rules for colour and
 * monochrome modes.
 */
#include "host/sgr.h"

namespace host {

int ansi_colour(uint8_t pc_colour) {
    // Swaps bits 0 and 2: 1 becomes 4, 3 becomes 6.
    static const int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return order[pc_colour & 7];
}

namespace {

std::string colour_sgr(uint8_t a) {
    uint8_t fg = a & 0x0F;
    uint8_t bg = (a >> 4) & 0x07;
    std::string s = "\x1b[0";
    s += ';';
    // Attribute 1Eh has foreground 14 and background 1, which gives 90 + 3 and 40 + 4:
    // "\x1b[0;93;44m".
    s += std::to_string(fg < 8 ? 30 + ansi_colour(fg) : 90 + ansi_colour(fg));
    s += ';';
    s += std::to_string(40 + ansi_colour(bg));
    if (a & 0x80) s += ";5";
    s += 'm';
    return s;
}

std::string mono_sgr(uint8_t a) {
    std::string s = "\x1b[0";
    // Without blink and intensity, 08h, 80h and 88h all compare as 00h.
    uint8_t low = a & 0x77;
    if (low == 0x00) {
        // Nothing is shown: black on black (blink and intensity change nothing).
        s += ";30;40m";
        return s;
    }
    if (low == 0x70) {
        s += ";30;47";
    } else {
        s += (a & 0x08) ? ";97;40" : ";37;40";
        if ((a & 0x07) == 0x01) s += ";4";
    }
    if (a & 0x80) s += ";5";
    s += 'm';
    return s;
}

}  // namespace

std::string sgr_for_attribute(uint8_t attribute, bool monochrome) {
    return monochrome ? mono_sgr(attribute) : colour_sgr(attribute);
}

}  // namespace host
