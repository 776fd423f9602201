// Writing a machine snapshot file (dosaccess/machine/snapshot_format.h):
// the file header, chunks with their CRC, and the cleanup of a file that
// could not be written whole. The file stays open while the capture's pass
// runs and its chunks are written as the recorder makes them, a piece at a
// time through a small buffer the capture gives: every write goes to DOS
// straight from memory (never through the transfer buffer, which a section
// may be filling for its next call), with recording paused.
#pragma once

#include <stdint.h>
#include "base/text.h"

// The buffer's size: chunks gather there and go to DOS when it is full,
// one whole sector at a time. DOS writes a whole sector of a file straight
// to the disk, not through its disk buffers, so that the file's growth
// changes as little of DOS's tables as it can while the pass reads them
// (a part of a sector would be read into a buffer and relink the chain).
const uint16_t SNAPSHOT_OUT_BYTES = 512;
const uint16_t SNAPSHOT_OUT_PARAS = SNAPSHOT_OUT_BYTES / 16;

// Creates the file (replacing one of the same name) and writes its header
// into the buffer at buffer_seg:0 (SNAPSHOT_OUT_BYTES); false when DOS
// cannot create it.
bool snapshot_file_create(const Text<12>& name, uint16_t buffer_seg);
// The handle of the open file (for finding its file table entry).
uint16_t snapshot_file_handle();
// A chunk whose data is prefix (in the program's data) followed by n bytes
// of memory at seg:off (n may be 0).
void snapshot_chunk(uint32_t type, const void* prefix, uint16_t prefix_n, uint16_t seg, uint16_t off, uint16_t n);
// What has gone to DOS so far, the buffer written out.
void snapshot_file_flush();
// Writes the END chunk and closes; false when any write failed (a full disk
// writes fewer bytes than asked), and then the file is deleted.
bool snapshot_file_finish(const Text<12>& name);
// Closes and deletes the file of a capture that stops before its end.
void snapshot_file_abandon(const Text<12>& name);
// Bytes of the file, the buffer's included.
uint32_t snapshot_file_bytes();
