// Which bytes may stand in a program name (MCB name field, PSP) and in a
// program path (environment trailer).
#include "memmap/walk_state.h"

bool is_name_char(uint8_t c) {
    if (c < 0x20 || c > 0x7E) return false;
    switch (c) {
    case 0x22:                       // "
    case 0x2A: case 0x2B: case 0x2C: // * + ,
    case 0x2F:                       // /
    case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x3F:  // : ; < = > ?
    case 0x5B: case 0x5C: case 0x5D: // [ \ ]
    case 0x7C:                       // |
        return false;
    default:
        return true;
    }
}

bool is_path_char(uint8_t c) { return is_name_char(c) || c == ':' || c == '\\'; }
