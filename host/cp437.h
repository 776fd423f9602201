// Code page 437, the PC's character set, as Unicode: what the terminal shows
// for each byte of video memory, and back again for typed characters.
#pragma once

#include <stdint.h>

#include <string>

namespace host {

// The Unicode code point that shows the glyph of a CP437 byte. The control
// codes 01h..1Fh and 7Fh have glyphs of their own on a PC (smileys, arrows,
// the house); 00h is shown as a blank.
char32_t cp437_to_unicode(uint8_t byte);

// The CP437 byte whose glyph is the code point, or -1 when the PC has none.
// ASCII maps to itself; code points below 20h give -1 (they are keys, not
// glyphs, when typed).
int unicode_to_cp437(char32_t code_point);

// Appends the code point in UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// A printable ASCII stand-in for the glyph of a CP437 byte, for terminals
// without UTF-8: box lines become + - = |, shades and blocks . : #, accented
// letters their base letter, arrows ^ v < >.
char cp437_to_ascii(uint8_t byte);

// The glyph of a CP437 byte in UTF-8.
std::string cp437_utf8(uint8_t byte);

}  // namespace host
