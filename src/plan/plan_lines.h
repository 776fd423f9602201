// Reading the lines of the start-up files: a configuration line's keyword
// and value, a batch line's command, and the file name a path ends in.
#pragma once

#include <stdint.h>
#include "base/text.h"

const uint16_t PLAN_FILE_BYTES = 8192;   // a start-up file longer than this is not edited
const uint16_t PLAN_LINE_EDITABLE = 100; // a longer line is left as it is

struct ConfigLine {
    Text<16> keyword;        // upper case: DEVICE, DEVICEHIGH, INSTALL, SHELL, DOS...
    uint16_t value_at;       // position (from 1) of the value after '=' and blanks, 0 when none
    bool menu;               // FreeDOS's "1?" prefix: the line belongs to a menu choice
    bool section;            // a "[name]" heading of a boot menu
    Text<16> section_name;
};

struct BatchLine {
    uint16_t command_at;     // position (from 1) of the command after '@' and LH with its switches
    bool at_sign;
    bool loadhigh;           // the line begins with LH or LOADHIGH
};

ConfigLine split_config_line(const Text<128>& line);
BatchLine split_batch_line(const Text<128>& line);
// The word at position from (1-based), up to a blank, tab, '/' after the
// first character, or the end.
Text<64> word_at(const Text<128>& line, uint16_t from);
// The file name of a path without its extension, upper case, at most 8.
Text8 path_name(const Text<64>& path);
