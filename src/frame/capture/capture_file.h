// Writing a machine snapshot file (dosaccess/machine/snapshot_format.h):
// the file header, chunks with their CRC, and the cleanup of a file that
// could not be written whole.
#pragma once

#include <stdint.h>
#include "base/text.h"

// Creates the file (replacing one of the same name) and writes its header;
// false when DOS cannot create it.
bool snapshot_file_create(const Text<12>& name);
// A chunk whose data is prefix (in the program's data) followed by n bytes
// of memory at seg:0 (n may be 0).
void snapshot_chunk(uint32_t type, const void* prefix, uint16_t prefix_n, uint16_t seg, uint16_t n);
// Writes the END chunk and closes; false when any write failed (a full disk
// writes fewer bytes than asked), and then the file is deleted.
bool snapshot_file_finish(const Text<12>& name);
uint32_t snapshot_file_bytes();
