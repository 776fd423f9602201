#include "ui/help_file.h"
#include "dosaccess/dos_file.h"
#include "dosaccess/environment.h"
#include "ui/pager.h"

namespace {

const uint16_t NOT_NORMAL = 0x1E;  // hidden, system, volume label, directory

bool normal_file(const Text255& path) {
    uint16_t attributes;
    return file_attributes(path, attributes) && (attributes & NOT_NORMAL) == 0;
}

// The places, in the order they are tried: the folder the variable QUARN
// names, the folder of the program's own file (DOS 3 and later say which),
// the current folder. Unused places are empty.
const uint16_t PLACES = 3;

Text255 place(uint16_t n) {
    Text255 path;
    if (n == 0) {
        if (help_dir.empty()) return path;
        path = help_dir;
        if (path.at1(path.length()) != '\\') path += '\\';
    } else if (n == 1) {
        path = own_program_folder();
        if (path.empty()) return path;
    }
    path += "QUARN.HLP";
    return path;
}

}  // namespace

Text255 help_file_path() {
    uint16_t first = PLACES;
    for (uint16_t n = 0; n < PLACES; ++n) {
        Text255 path = place(n);
        if (path.empty()) continue;
        if (normal_file(path)) return path;
        if (first == PLACES) first = n;
    }
    return first == PLACES ? Text255() : place(first);
}

bool help_file_present() { return normal_file(help_file_path()); }
