// The ADAPTER SEGMENT section: the 384 KB from A000h to FFFFh as six areas
// of 64 KB, each with the runs that hold something and the runs that read
// back as FFh everywhere, the option ROMs from C000h on, and the vectors
// that point into each part.
#pragma once

#include <stdint.h>

// Emits the whole section (the cycle calls it with Adapter segment chosen).
void report_adapter_segment();
// The usage lines of the 64 KB area at segment area, in chunks of the /C
// check size.
void scan_area_usage(uint16_t area);
// One usage line for the run from run_start up to the segment end (32 bits:
// the F000h area ends at 10000h); the next run starts at end.
void usage_line(uint32_t end, bool in_use);
// The option ROM candidates from segment from up to (not including) to,
// each followed by the vectors into it.
void scan_roms(uint16_t from, uint32_t to);
// Reads the option ROM header at seg:0 into rom_blocks and emits the ROM
// line when the signature is there.
void rom_line(uint16_t seg, const char* name);

// Segment where the run of equal chunks in hand began.
extern uint32_t run_start;
// The size byte (512-byte units) of the ROM last looked at, 0 without a
// signature there.
extern uint8_t rom_blocks;
