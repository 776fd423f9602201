// Recording what the program reads from the machine, for a machine snapshot
// (QUARN /W). While recording is on, both implementations of the machine
// contract report every memory read, software interrupt, far call and port
// access here; the recorder keeps
//   - a bitmap of the 256-byte pages of the first megabyte and the HMA that
//     were read, and each page's contents as they were at its first read
//     (into a store the capture gives; a page of one byte value keeps only
//     that value), so that every walk of DOS's tables sees, on the replay,
//     the bytes it saw here, whatever DOS changed afterwards,
//   - every distinct call with its registers in and out,
//   - every distinct port read with the port write before it (an index
//     register such as the CMOS index selects what the read gives).
// Its tables live in one DOS memory block the capture takes (AH=48h);
// nothing is recorded when the block is not given. Recording changes
// nothing the program sees: the calls run as they would.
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

// One recorded call, three paragraphs in the recorder's block.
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

const uint16_t RECORD_CALL_CAPACITY = 1200;
const uint16_t RECORD_FILL_BYTES = 12288;
const uint16_t RECORD_PORT_CAPACITY = 96;
// Paragraphs of the recorder's block: bitmap, port table, call hash, calls.
uint16_t recording_block_paragraphs();

extern bool machine_recording;

// Starts recording into the block (recording_block_paragraphs() long),
// every table empty.
void recording_start(uint16_t block_seg);
void recording_stop();
// Counts and the overflow mark: a call or port read that found its table
// full was not kept.
uint16_t recorded_call_count();
uint16_t recorded_port_count();
bool recording_overflowed();
bool page_recorded(uint16_t page);
// The store for page copies: slots of 256 bytes from store_seg on, given
// after recording_start (which takes any store away). Pages read once the store
// is full are only marked, as all pages are without a store.
void recording_keep_pages(uint16_t store_seg, uint16_t slots);
uint16_t recorded_page_slots();   // slots in use
// The page as it was at its first read, into out (record_page_bytes(page)
// bytes); false when no copy was kept.
bool recorded_page_copy(uint16_t page, uint8_t* out);
RecordedCall recorded_call(uint16_t index);
RecordedPort recorded_port(uint16_t index);

// The fills one after another (records and their bytes), fill_bytes long.
uint16_t recorded_fill_bytes();
uint16_t recorded_fill_seg();

// The hooks the two implementations call while machine_recording is set
// (record_call_before right before a call, record_call after it).
void record_read(uint16_t seg, uint16_t off, uint16_t n);
void record_call_before();
void record_call(uint8_t kind, uint8_t number, FarPtr entry, const Registers& in, const Registers& out);
void record_port_out(uint16_t port, uint8_t value);
void record_cpu_family(uint8_t family);
void record_cpuid(uint32_t leaf, bool present, const CpuidResult& r);
// The registers of a recorded CPUID, and back.
Registers cpuid_registers(uint32_t leaf);
CpuidResult cpuid_result(const Registers& out);
void record_port_in(uint16_t port, uint8_t value);

// Marks a range as read without reading it (a viewer page the capture
// stands for).
inline void record_touch(uint16_t seg, uint16_t off, uint16_t n) { record_read(seg, off, n); }
