// The named services and snapshot reads that only the report's sections
// call (declared in dosaccess/probes.h, dosaccess/services.h and
// dosaccess/snapshot.h): their code is read from the program's file with
// the sections.
#include "dosaccess/layout/disk_buffer.h"
#include "dosaccess/list_of_lists.h"
#include "dosaccess/probes.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"

bool ems_name_at_vector() {
    const char name[] = "EMMXXXX0";
    FarPtr v = get_vector(0x67);
    if (v.seg == 0) return false;
    for (uint16_t i = 0; i < 8; ++i)
        if (peek_byte(v.seg, (uint16_t)(0x0A + i)) != (uint8_t)name[i]) return false;
    return true;
}

uint8_t logical_drive_count() {
    uint8_t drive = lo(interrupt_call(0x21, 0x1900).ax);
    return lo(interrupt_call(0x21, 0x0E00, 0, 0, drive).ax);
}

uint8_t block_device_count() { return read_list_of_lists().block_devices; }

bool secondary_cache_present() {
    if (snapshot.dos_major < 5) return false;
    BufferInfoDos5 info;
    peek_block(snapshot.buffer_info.seg, snapshot.buffer_info.off, &info, sizeof info);
    return info.lookahead_count != 0;
}
