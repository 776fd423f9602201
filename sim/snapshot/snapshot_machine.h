// The snapshot machine: the simulated PC started as a captured machine. Its
// memory is the snapshot's (bytes the file does not hold read 00h), and it
// answers the program's calls from the file:
//   - interrupts and far calls by the recorded call with the same function
//     registers (AX, BX, CX, DX; then AX alone; then AH alone), giving back
//     the registers as the call left them; a call the file does not hold leaves
//     every register as it was, which is how a missing driver or resident
//     answers ("not present");
//   - the BIOS block move from the extended memory kept, EMS mapping from the
//     EMS pages kept (a page not kept cannot be mapped);
//   - port reads by the recorded read after the same port write, else the
//     first recorded read of that port (FFh when none was recorded); port
//     writes reach nothing (the timer and speaker ports excepted).
// The simulated PC itself serves what belongs to the session rather than to
// the machine: the screen (INT 10h apart from the adapter checks and the
// VESA BIOS), keys, the clock and delays, files and handles, the printer,
// DOS memory allocation on the captured chain, Ctrl-Break and the program's
// end. The processor answers as recorded.
#pragma once

#include <string>

#include "sim/snapshot/snapshot_file.h"

namespace snapshot {

// Resets the simulated PC to the snapshot's machine, the current PSP the
// capturing program's, with DOS's current state (list of lists, version)
// from the recorded answers.
// The blocks the file marks as the capture's (the code, tables and buffers
// the capture held besides the program's own block and its environment)
// are shown free, each joined with the free blocks beside it as DOS joins
// them, so that the machine is the one the capture found.
void start_machine(const Snapshot& s);

// The capture's blocks start_machine shows free: how many, and their bytes
// with their MCBs.
struct CaptureBlocks {
    uint16_t count = 0;
    uint32_t bytes = 0;
};
CaptureBlocks capture_blocks(const Snapshot& s);

// The recorded answer start_machine uses for a call, or nullptr: exposed for
// tests and for the comparison of two snapshots.
const RecordedCall* find_call(const Snapshot& s, uint8_t kind, uint8_t number, FarPtr entry, const Registers& in);

}  // namespace snapshot
