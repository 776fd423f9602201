// What the program learns once at start about DOS's internal tables and the
// BIOS: the list of lists and the fields behind it, machine id, ROM date,
// current PSP and the QEMM check. Read-only after take_snapshot.
#pragma once

#include <stdint.h>
#include "dosaccess/machine/machine.h"
#include "base/text.h"

struct DosSnapshot {
    uint16_t dos_major, dos_minor;
    FarPtr DosInfoTable;         // the list of lists
    uint16_t first_mcb;
    FarPtr FilesStart;
    uint16_t file_handles;
    FarPtr FilesStart2;
    uint16_t fcb_count;
    uint16_t fcb_blocks;
    Text8 RomDate;
    uint8_t MachineId;
    Text35 machine_name;
    uint16_t current_psp;
    FarPtr nul_device;
    uint16_t max_block_size;
    FarPtr drive_first;
    bool QEMMInstalled;
    uint8_t qemm_mux_id;
    uint16_t qemm_first_umb;
    FarPtr cds_array;
    FarPtr buffer_info;
};

extern DosSnapshot snapshot;

// The MachineId of the PC-AT class (the 286 and later machines).
const uint8_t AT_CLASS = 0xFC;

// The snapshot's steps, in the order take_snapshot runs them. The debug
// mode's step screen (frame/) runs them one at a time, a row for each.
enum SnapshotStep : uint8_t {
    STEP_LIST_OF_LISTS, STEP_FIRST_MCB, STEP_FILES, STEP_FCBS, STEP_ROM_DATE, STEP_MACHINE_ID,
    STEP_CURRENT_PSP, STEP_NUL_DEVICE, STEP_MAX_BLOCK_SIZE, STEP_DRIVE_FIRST, STEP_QEMM,
    STEP_TABLES, SNAPSHOT_STEPS
};

// Fills the snapshot (the version fields are set before).
void take_snapshot();
void take_snapshot_step(SnapshotStep step);
Text35 machine_text(uint8_t id);
// Live reads through the list of lists, by the DOS version's layout.
uint8_t block_device_count();
// DOS 4+: the word BUFFERS= set (up to 10000 with /X); DOS 2, 3: counted.
uint16_t disk_buffer_count();
bool secondary_cache_present();
// The system file table at table is one of the sound chain from FilesStart.
bool in_file_tables(FarPtr table);
