/*
 * Asks DOS, the multiplex interrupt, the video BIOS and the XMS and EMS managers what they offer,
 * and copies the answers into plain records. Failure shows differently from call to call: a carry
 * flag cleared beforehand, a marker value in AX, or a status byte. Some queries are first gated on
 * the DOS version in snapshot, which must therefore be filled earlier.
 */
#include "dosaccess/info_services.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"

namespace {

// A call that answers with carry set failed; DOS 2 leaves the carry as it
// found it for calls it does not know, so the record starts with it clear.
void clear_carry(Registers& r) { r.flags = (uint16_t)(r.flags & ~FLAG_CARRY); }

}  // namespace

uint8_t dos_oem() {
    Registers regs = {};
    regs.ax = 0x3000;
    call_interrupt(0x21, regs);
    return hi(regs.bx);
}

bool true_version(TrueVersion& v) {
    Registers regs = {};
    if (snapshot.dos_major < 5) return false;
    regs.ax = 0x3306;
    regs.bx = 0;
    call_interrupt(0x21, regs);
    // AL = FFh is DOS rejecting the subfunction; a major version of 0 is no usable answer either.
    if (lo(regs.ax) == 0xFF || lo(regs.bx) == 0) return false;
    v.major = lo(regs.bx);
    v.minor = hi(regs.bx);
    // Only the low three bits of DL hold the revision.
    v.revision = (uint8_t)(lo(regs.dx) & 0x07);
    v.flags = hi(regs.dx);
    return true;
}

bool country_record(CountryInfo& info, uint16_t& country) {
    Registers regs = {};
    FarPtr buf = transfer_buffer();
    // Bytes that DOS leaves unwritten then read as zeros instead of remains of an earlier
    // transfer.
    uint8_t zeros[sizeof(CountryInfo)] = {};
    poke_block(buf.seg, buf.off, zeros, sizeof zeros);
    regs.ax = 0x3800;
    regs.bx = 0;
    regs.ds = buf.seg;
    regs.dx = buf.off;
    clear_carry(regs);
    call_interrupt(0x21, regs);
    if (carry(regs)) return false;
    info = CountryInfo();
    // DOS 2 fills a differently laid out block, so its fields are moved over one by one; the rest
    // of info stays as initialised and country is reported as 0.
    if (snapshot.dos_major < 3) {
        CountryInfoDos2 c;
        peek_block(buf.seg, buf.off, &c, sizeof c);
        info.date_format = c.date_format;
        info.currency[0] = c.currency[0];
        info.thousands[0] = c.thousands[0];
        info.decimal[0] = c.decimal[0];
        country = 0;
        return true;
    }
    peek_block(buf.seg, buf.off, &info, sizeof info);
    country = regs.bx;
    return true;
}

bool code_pages(uint16_t& active, uint16_t& system) {
    Registers regs = {};
    regs.ax = 0x6601;
    clear_carry(regs);
    call_interrupt(0x21, regs);
    if (carry(regs)) return false;
    active = regs.bx;
    system = regs.dx;
    return true;
}

// On failure only error is set, on success only removable. DOS answers AX = 0 for removable media
// and 1 for fixed.
bool drive_removable(uint8_t drive, bool& removable, uint16_t& error) {
    Registers regs = {};
    regs.ax = 0x4408;
    regs.bx = drive;
    clear_carry(regs);
    call_interrupt(0x21, regs);
    if (carry(regs)) {
        error = regs.ax;
        return false;
    }
    removable = regs.ax == 0;
    return true;
}

// Drive 0 is the default drive and 1 is A. Free bytes are the product of three fields and need 32
// bits: 4 sectors of 512 bytes with 1000 free clusters make 2,048,000.
bool disk_space(uint8_t drive, DiskSpace& space) {
    Registers regs = {};
    regs.ax = 0x3600;
    regs.dx = drive;
    call_interrupt(0x21, regs);
    if (regs.ax == 0xFFFF) return false;
    space.sectors_per_cluster = regs.ax;
    space.free_clusters = regs.bx;
    space.bytes_per_sector = regs.cx;
    space.clusters = regs.dx;
    return true;
}

uint8_t cdrom_drive_count() {
    Registers regs = {};
    regs = multiplex_call(0x1500);
    // More than 26 drives cannot be a real count, so it is taken as none.
    return regs.bx > 26 ? 0 : (uint8_t)regs.bx;
}

// Drives count from 0 = A here, unlike in disk_space. BX = ADADh shows that the CD-ROM extension
// answered; AX then tells whether the drive is its own.
bool cdrom_drive(uint8_t drive) {
    Registers regs = {};
    regs = multiplex_call(0x150B, 0, drive);
    return regs.bx == 0xADAD && regs.ax != 0;
}

bool vesa_info(VbeInfo& info) {
    Registers regs = {};
    FarPtr buf = transfer_buffer();
    regs.ax = 0x4F00;
    regs.es = buf.seg;
    regs.di = buf.off;
    call_interrupt(0x10, regs);
    // AL = 4Fh means the function is supported, AH = 0 that it succeeded.
    if (regs.ax != 0x004F) return false;
    peek_block(buf.seg, buf.off, &info, sizeof info);
    return info.signature[0] == 'V' && info.signature[1] == 'E' && info.signature[2] == 'S' &&
           info.signature[3] == 'A';
}

bool xms_info(XmsInfo& info) {
    Registers regs = {};
    if (snapshot.dos_major < 3) return false;
    regs = multiplex_call(0x4300);
    if (lo(regs.ax) != 0x80) return false;
    regs = multiplex_call(0x4310);
    FarPtr entry = far_ptr(regs.es, regs.bx);
    if (is_null(entry)) return false;
    // The multiplex answers are cleared so that AH = 0 asks the XMS driver for its version.
    regs = Registers{};
    call_far_entry(regs, entry);
    info.version = regs.ax;
    info.revision = regs.bx;
    info.hma_exists = regs.dx == 1;
    regs = Registers{};
    regs.ax = 0x0800;
    call_far_entry(regs, entry);
    info.largest_kb = regs.ax;
    info.free_kb = regs.dx;
    return true;
}

bool ems_info(EmsInfo& info) {
    Registers regs = {};
    if (ems_status() != 0) return false;
    regs.ax = 0x4600;
    call_interrupt(0x67, regs);
    if (hi(regs.ax) != 0) return false;
    // The version is packed in two digits: 40h is 4.0.
    info.version = lo(regs.ax);
    regs = Registers{};
    regs.ax = 0x4200;
    call_interrupt(0x67, regs);
    if (hi(regs.ax) != 0) return false;
    info.free_pages = regs.bx;
    info.total_pages = regs.dx;
    return true;
}

uint16_t hma_free_bytes() {
    if (snapshot.dos_major < 5) return 0;
    return multiplex_call(0x4A01).bx;
}
