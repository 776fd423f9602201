// Where the loader put each group's code memory (code_loader.cpp sets it,
// runtime/code_memory.cpp reads it): a segment by group number, 0 while the
// group's code is not loaded.
#pragma once

#include <stdint.h>

const uint16_t CODE_GROUP_SLOTS = 16;
extern uint16_t code_memory_segment[CODE_GROUP_SLOTS];
