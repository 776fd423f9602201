// The fuzz harness: whole sessions of the program on a simulated PC made
// from the fuzz input, in this process, one after the other.
//
// A case is: a demo machine (built once, then restored from its checkpoint),
// the switches of the command line, how the keys come (redirected standard
// input or the BIOS keyboard), the state of the help file, disk and printer,
// a key script, and damage to the machine: bytes and pointers near every
// DOS structure, MCB fields, PSP fields, vectors, the BIOS data area, and
// hostile answers of INT 10h, 15h, 16h, 21h, 2Dh, 2Fh and 67h. The program
// then runs to its end. While it runs, every write to memory is checked:
// the program may write only its own blocks, video memory and the owner
// word of a memory control block (Del on an environment line); the services
// it calls may write its blocks, video memory, the BIOS data area and the
// EMS frame; DOS's allocator rewrites memory control blocks. Anything else,
// an exit code no way out of the program gives, or a sanitizer report, is
// a finding (abort). A case that runs too long is libFuzzer's timeout.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace fuzz {

struct CaseSettings {
    size_t machine = 0;             // index into machines::all_machines()
    std::string command_line;       // after the program name, without the blank
    std::string keys;               // in the program's key byte convention
    bool console_keys = false;      // keys through INT 16h instead of standard input
    bool help_file = true;          // C:\HELP\QUARN.HLP is there
    std::string help_text;          // its content; empty: the repository's help file
    bool disk_full = false;
    bool list_file_blocked = false; // a folder named QUARN.LST: the list file cannot be created
    uint8_t printer_status = 0x90;
    // The code read from the program's file cannot be loaded: the sections'
    // (program file not found) or the viewers' (not enough memory).
    bool sections_refused = false;
    bool viewers_refused = false;
};

// Reads a case from fuzz input bytes: settings, then damage operations that
// are applied to the machine before the run (see harness.cpp for the form).
// damage_from is where the damage operations begin.
CaseSettings decode_case(const uint8_t* data, size_t size, size_t& damage_from);

// Runs one case; aborts with a message on a finding.
void run_case(const CaseSettings& c, const uint8_t* damage, size_t damage_size);

// The fuzz input that gives exactly these settings and no damage (seeds).
std::string encode_case(const CaseSettings& c);

// Writes seed inputs for every demo machine into folder, and into
// folder/snapshots a snapshot of each (the program's own capture, /W).
void write_seeds(const std::string& folder);

// Runs the program on the machine the caller started (a snapshot machine),
// with this command line and these keys as redirected input; aborts with a
// message on a finding. Only the program's own writes are checked there:
// the services answer as the file says, wherever it says they wrote.
void run_on_started_machine(const std::string& command_line, const std::string& keys);

// Runs one of the sessions a snapshot machine is driven with (fuzz_snapshot):
// the report to standard output, Select All, the file tables, the dumps of
// conventional, extended and expanded memory. index is taken modulo their
// count.
void run_snapshot_script(size_t index);
size_t snapshot_script_count();

// Called from LLVMFuzzerInitialize: QUARN_FUZZ_WRITE_SEEDS=folder writes the
// seeds and ends the process.
void initialize();

}  // namespace fuzz
