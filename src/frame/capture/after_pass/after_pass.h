// What the capture writes once its pass is over, into the snapshot file
// still open: the EMS pages and extended memory kept for the viewers, the
// files the upper memory plan reads, and the start-up facts. Its own code
// group, read in when the pass has given the sections' code back, so that
// the pass holds none of it.
#pragma once

#include <stdint.h>
#include "dosaccess/machine/snapshot_format.h"

// The buffer all of it goes through (8 KB, a block of the capture's).
const uint16_t CAPTURE_BUFFER_PARAS = 0x200;
const uint16_t CAPTURE_BUFFER_BYTES = 0x2000;

// The facts; the extended memory and EMS pages kept are filled in as they
// are written.
void fill_info(SnapshotInfo& info);
// EMS pages first, then extended memory (the viewers' block move: their
// code held by the caller), as far as the limits of /W go.
void write_unread_memory(SnapshotInfo& info, uint16_t buffer_seg);
// Every file the plan opens, with the plan's code held meanwhile.
void write_plan_files(uint16_t buffer_seg);
