/*
 * Builds the help file's path and judges the file's presence by its attributes.
 */
#include "ui/help_file.h"
#include "dosaccess/dos_file.h"
#include "ui/pager.h"

namespace {

const uint16_t NOT_NORMAL = 0x1E;  // hidden, system, volume label, directory

}  // namespace

Text255 help_file_path() {
    Text255 path = help_dir;
    // Testing for empty first keeps at1 from being asked for position 0.
    if (path.empty() || path.at1(path.length()) != '\\') path += '\\';
    path += "QUARN.HLP";
    return path;
}

bool help_file_present() {
    uint16_t attributes;
    return file_attributes(help_file_path(), attributes) && (attributes & NOT_NORMAL) == 0;
}
