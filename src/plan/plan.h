// The upper memory plan: which resident programs and drivers of
// conventional memory to load high, into which region, the start-up files
// edited to do it (written beside the originals as .NEW files) and the free
// memory the next start should show. Its code is read from the program's
// file while it runs (CODE_PLAN).
#pragma once

#include <stdint.h>

// What became of the .NEW files.
enum PlanFiles : uint8_t {
    PLAN_FILES_WRITTEN,      // both written (or nothing to write: no start-up files read)
    PLAN_FILES_NOT_READ,     // a start-up file could not be read
    PLAN_FILES_NOT_WRITTEN,  // a .NEW file could not be created or written
};

// Makes the plan from the memory walk that ran before it (the memory
// summary's figures and the upper chain it found) and emits its lines as
// a report section. With write_files, the .NEW files are written and the
// lines say so; without, they say which switch writes them.
PlanFiles report_upper_plan(bool write_files);

// Reads what the plan reads of the start-up files and of the candidates'
// files, and nothing else: no line, no placement (the capture keeps the
// files, through plan_file_read).
void plan_read_files();

// Called with each file the plan opens and reads: the path as it opened
// it, and whether it reads all of it (a start-up file) or only its start (a
// program's or driver's header and size). The capture sets it to keep the
// files in the snapshot; nullptr otherwise.
extern void (*plan_file_read)(const char* path, uint16_t n, bool whole);
