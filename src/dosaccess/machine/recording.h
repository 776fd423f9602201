// Recording what the program reads from the machine, for a machine snapshot
// (QUARN /W). While recording is on, both implementations of the machine
// contract report every memory read, software interrupt, far call and port
// access here. The recorder writes what it learns into the snapshot file
// as it goes (recorder/snapshot_out.h, the file open before the pass):
//   - each 256-byte page of the first megabyte and the HMA as its first
//     read found it (a page of one byte value as a fill): written before
//     the next call the pass makes, so that no write of the file comes
//     between the reads of one walk, and every walk of DOS's tables sees,
//     on the replay, the bytes it saw here, whatever DOS changed afterwards;
//     the patches the capture gives first (its own blocks' MCBs at one
//     moment, the file table entry its file took) are put into the page as
//     it goes out;
//   - every call with its registers in and out, a few at a time (a call
//     made again is written again: the replay takes the first answer),
//     and what it wrote into the transfer buffer;
//   - every distinct port read with the port write before it (an index
//     register such as the CMOS index selects what the read gives), kept
//     in its table until the end.
// In memory it keeps only a bitmap of the pages read, the pages not yet
// written, the port table, the transfer buffer before a call, the calls
// not yet written and the patches: one DOS block the capture takes (AH=48h). Nothing is recorded
// while no block is given. Recording changes nothing the program sees: the
// calls run as they would.
#pragma once

#include <stdint.h>
#include "dosaccess/machine/machine.h"

// Pages of 256 bytes from linear 0 to the end of the HMA (10FFEFh).
const uint16_t RECORD_PAGE_BYTES = 256;
const uint16_t RECORD_PAGES = 4352;
const uint32_t RECORD_MEMORY_END = 0x10FFF0;
// Where a page lies (the HMA's pages at FFFF:0010 and up) and how many of
// its bytes are memory (the last page of the HMA is cut at 10FFEFh).
FarPtr record_page_address(uint16_t page);
uint16_t record_page_bytes(uint16_t page);

// One recorded call, three paragraphs.
struct RecordedCall {
    uint8_t kind;        // RECORD_INT or RECORD_FAR
    uint8_t number;      // the interrupt number (0 for a far call)
    uint16_t reserved;
    FarPtr entry;        // the far call's entry (0000:0000 for an interrupt)
    Registers in, out;
};
static_assert(sizeof(RecordedCall) == 48, "three paragraphs");
const uint8_t RECORD_INT = 1;
const uint8_t RECORD_FAR = 2;
// The processor: cpu_family() (out AX the family) and cpuid() (in AX:BX
// the leaf, low word first; out AX:BX EAX, CX:DX EBX, BP:SI ECX, DI:DS
// EDX, carry set when there is no CPUID instruction).
const uint8_t RECORD_CPU_FAMILY = 3;
const uint8_t RECORD_CPUID = 4;

struct RecordedPort {
    uint16_t port;
    uint16_t last_out_port;   // the port written last before the read (FFFFh: none)
    uint8_t last_out_value;
    uint8_t value;            // what the read gave
};
static_assert(sizeof(RecordedPort) == 6, "six bytes");

// What a call wrote into the transfer buffer (the only memory of its own
// the program hands to a service): the buffer from its first changed byte
// to its end. A byte the service wrote with the value it held already is
// among them, as it is where the program looks for the answer.
struct RecordedFill {
    uint16_t call;            // index of the recorded call
    uint16_t offset;          // from the start of the transfer buffer
    uint16_t length;          // bytes that follow the record
};
static_assert(sizeof(RecordedFill) == 6, "six bytes");

// Distinct port reads kept (a pass makes a few: the CMOS, the adapter's
// status ports).
const uint16_t RECORD_PORT_CAPACITY = 48;
// Calls gathered before they go into the file as one chunk.
const uint16_t RECORD_CALL_BATCH = 8;
// Patches of up to 16 bytes each: the MCBs of the capture's picture, the
// file table entry of its file.
const uint16_t RECORD_PATCH_CAPACITY = 40;
const uint16_t RECORD_PATCH_BYTES = 16;
// Paragraphs of the recorder's block.
uint16_t recording_block_paragraphs();

extern bool machine_recording;

// Recording paused for a scope: the recorder's and its file's own reads,
// writes and DOS calls are not the pass's.
// Always inlined: two moves, cheaper than the calls.
struct RecordingPaused {
    bool was;
    __attribute__((always_inline)) RecordingPaused() : was(machine_recording) { machine_recording = false; }
    __attribute__((always_inline)) ~RecordingPaused() { machine_recording = was; }
};

// Takes the block (recording_block_paragraphs() long), every table empty,
// nothing recorded yet: the patches come next, then recording_start.
void recording_prepare(uint16_t block_seg);
// Bytes the pages show at linear address at, whatever memory holds when
// they are read (n up to 64, in patches of 16); false when the table is
// full.
bool recording_patch(uint32_t at, const uint8_t* bytes, uint16_t n);
// After recording_prepare: the answers of INT 21h AH=36h for the default
// drive (drive: 1 = A:; DL 0 or that number) give these free clusters,
// counted before the capture created its file there: the file, growing on
// it, takes none of the space the snapshot reports.
void recording_keep_free_clusters(uint8_t drive, uint16_t free_clusters);
void recording_start();
void recording_stop();
// Writes the pages read and not yet written, as a call would.
void recording_flush();
// Writes the calls not yet written and the port table; after the pass.
void recording_end();
// The calls and the port reads written; the overflow mark: a port read
// that found its table full, or more calls than a fill can name, was not
// kept.
uint16_t recorded_call_count();
uint16_t recorded_port_count();
bool recording_overflowed();
bool page_recorded(uint16_t page);

// The hooks the two implementations call while machine_recording is set
// (record_call_before right before a call, record_call after it).
void record_read(uint16_t seg, uint16_t off, uint16_t n);
void record_call_before();
void record_call(uint8_t kind, uint8_t number, FarPtr entry, const Registers& in, const Registers& out);
// The port written last before a read (FFFFh: none): a port read's record
// names it.
extern uint16_t record_out_port;
extern uint8_t record_out_value;
inline void record_port_out(uint16_t port, uint8_t value) {
    record_out_port = port;
    record_out_value = value;
}
// The processor's answers as calls of their own kinds: cpu_family() as
// RECORD_CPU_FAMILY (leaf 0, the family in eax), cpuid() as RECORD_CPUID.
void record_processor(uint8_t kind, uint32_t leaf, bool present, const CpuidResult& r);
inline void record_cpu_family(uint8_t family) {
    record_processor(RECORD_CPU_FAMILY, 0, true, CpuidResult{family, 0, 0, 0});
}
inline void record_cpuid(uint32_t leaf, bool present, const CpuidResult& r) {
    record_processor(RECORD_CPUID, leaf, present, r);
}
// The registers of a recorded CPUID, and back.
Registers cpuid_registers(uint32_t leaf);
CpuidResult cpuid_result(const Registers& out);
void record_port_in(uint16_t port, uint8_t value);

// Marks a range as read without reading it (a viewer page the capture
// stands for).
inline void record_touch(uint16_t seg, uint16_t off, uint16_t n) { record_read(seg, off, n); }
