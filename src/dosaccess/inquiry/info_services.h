// Named services behind the information sections: the country record and
// code pages, the drive calls that never touch a disk (IOCTL 4408h/4409h)
// and the one that reads it (AH=36h, for fixed drives only), MSCDEX, the
// VESA BIOS, and the XMS and EMS figures. Like the other named services
// they return plain values and never print.
#pragma once

#include <stdint.h>
#include "dosaccess/layout/country_info.h"
#include "dosaccess/layout/vbe_info.h"
#include "dosaccess/machine/machine.h"

// INT 21h AH=30h: BH, the maker's number of this DOS.
uint8_t dos_oem();
struct TrueVersion {
    uint8_t major, minor, revision;
    uint8_t flags;                // 08h DOS in ROM, 10h DOS in the HMA
};
// INT 21h AX=3306h (DOS 5 and later): false when DOS does not know it.
bool true_version(TrueVersion& v);

// INT 21h AH=38h AL=00h. DOS 2's short record is given in the fields of the
// full one (the others zero). False when DOS refuses.
bool country_record(CountryInfo& info, uint16_t& country);
// INT 21h AX=6601h (DOS 3.30 and later): false when DOS refuses.
bool code_pages(uint16_t& active, uint16_t& system);

// IOCTL 4408h for drive (1 = A:): true with removable set, or false with
// the DOS error code.
bool drive_removable(uint8_t drive, bool& removable, uint16_t& error);
// IOCTL 4409h for drive (1 = A:): true with remote set (DX bit 12: a
// redirector's drive), or false with the DOS error code (0Fh: no such
// drive). It asks DOS, not the disk.
bool drive_remote(uint8_t drive, bool& remote, uint16_t& error);
const uint16_t DOS_ERROR_INVALID_DRIVE = 0x0F;
struct DiskSpace {
    uint16_t sectors_per_cluster, free_clusters, bytes_per_sector, clusters;
};
// INT 21h AH=36h for drive (1 = A:): false when DOS answers FFFFh. It
// reads the disk: callers ask only for fixed local drives.
bool disk_space(uint8_t drive, DiskSpace& space);

// MSCDEX (INT 2Fh AX=1500h): the number of CD-ROM drives, 0 when none.
uint8_t cdrom_drive_count();
// INT 2Fh AX=150Bh for drive (0 = A:): MSCDEX serves it.
bool cdrom_drive(uint8_t drive);

// INT 10h AX=4F00h into the transfer buffer: false without a VESA BIOS.
// The maker's text is read at its far pointer (it may lie in the buffer).
bool vesa_info(VbeInfo& info);

// INT 2Fh AX=4A01h (DOS 5 and later): the bytes free in the HMA, 0 when
// none or before DOS 5.
uint16_t hma_free_bytes();

struct XmsInfo {
    uint16_t version, revision;   // BCD
    bool hma_exists;
    uint16_t free_kb, largest_kb;
};
// The XMS driver (INT 2Fh AX=4300h/4310h, functions 00h and 08h).
bool xms_info(XmsInfo& info);

struct EmsInfo {
    uint8_t version;              // BCD (40h = 4.0)
    uint16_t total_pages, free_pages;
};
// INT 67h AH=46h and AH=42h; false when the manager does not answer.
bool ems_info(EmsInfo& info);
