/*
 * Asks DOS, the BIOS and the resident drivers for facts about the machine and hands the answers
 * back as plain values. Each function makes its own calls, tests the failure sign of that
 * interface (carry, FFFFh, a status byte or a signature) and then copies registers or a record
 * into the caller's variables. The DOS version in the snapshot gates calls an older DOS lacks, so
 * it must be filled in first. Country and VESA records pass through the shared transfer buffer and
 * are copied out before returning.
 */
#include "dosaccess/inquiry/info_services.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"

uint8_t dos_oem() {
    return hi(interrupt_call(0x21, 0x3000).bx);
}

bool true_version(TrueVersion& v) {
    if (snapshot.dos_major < 5) return false;
    Registers regs = interrupt_call(0x21, 0x3306);
    // AL=FFh or a major version of 0 counts as no answer, and v stays untouched. The version is
    // binary, not BCD: BX=1606h gives major 6, minor 22.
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
    uint8_t zeros[sizeof(CountryInfo)] = {};
    // Bytes that DOS leaves unwritten then read as zero, not as leftovers of an earlier call.
    poke_block(buf.seg, buf.off, zeros, sizeof zeros);
    regs.ax = 0x3800;
    regs.bx = 0;
    regs.ds = buf.seg;
    regs.dx = buf.off;
    service_call(0x21, regs);
    if (carry(regs)) return false;
    info = CountryInfo();
    if (snapshot.dos_major < 3) {
        CountryInfoDos2 c;
        peek_block(buf.seg, buf.off, &c, sizeof c);
        // The short record puts its separators at other offsets, so it is moved field by field.
        // Only the first character is copied; the cleared record supplies the NUL.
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
    // The call came with DOS 3.30. An older DOS answers it as a call it does
    // not know: AL=0 and carry as it was, which reads like an answer, so it
    // is not asked there. A call that answers with carry set failed.
    if (snapshot.dos_major * 100 + snapshot.dos_minor < 330) return false;
    Registers regs = interrupt_call(0x21, 0x6601);
    if (carry(regs)) return false;
    active = regs.bx;
    system = regs.dx;
    return true;
}

bool drive_removable(uint8_t drive, bool& removable, uint16_t& error) {
    Registers regs = interrupt_call(0x21, 0x4408, drive);
    if (carry(regs)) {
        error = regs.ax;
        return false;
    }
    removable = regs.ax == 0;
    return true;
}

bool drive_remote(uint8_t drive, bool& remote, uint16_t& error) {
    Registers regs = interrupt_call(0x21, 0x4409, drive);
    if (carry(regs)) {
        error = regs.ax;
        return false;
    }
    remote = (regs.dx & 0x1000) != 0;
    return true;
}

bool disk_space(uint8_t drive, DiskSpace& space) {
    Registers regs = interrupt_call(0x21, 0x3600, 0, 0, drive);
    if (regs.ax == 0xFFFF) return false;
    space.sectors_per_cluster = regs.ax;
    space.free_clusters = regs.bx;
    space.bytes_per_sector = regs.cx;
    space.clusters = regs.dx;
    return true;
}

uint8_t cdrom_drive_count() {
    Registers regs = multiplex_call(0x1500);
    // There are only 26 drive letters, so a larger BX is no count and gives 0.
    return regs.bx > 26 ? 0 : (uint8_t)regs.bx;
}

bool cdrom_drive(uint8_t drive) {
    Registers regs = multiplex_call(0x150B, 0, drive);
    // Both are needed: ADADh shows that MSCDEX answered, nonzero AX that the drive is its own.
    return regs.bx == 0xADAD && regs.ax != 0;
}

bool vesa_info(VbeInfo& info) {
    Registers regs = buffer_call(0x10, 0x4F00);
    if (regs.ax != 0x004F) return false;
    const FarPtr buf = transfer_buffer();
    peek_block(buf.seg, buf.off, &info, sizeof info);
    return info.signature[0] == 'V' && info.signature[1] == 'E' && info.signature[2] == 'S' &&
           info.signature[3] == 'A';
}

bool xms_info(XmsInfo& info) {
    if (snapshot.dos_major < 3) return false;
    Registers regs = multiplex_call(0x4300);
    if (lo(regs.ax) != 0x80) return false;
    regs = multiplex_call(0x4310);
    FarPtr entry = far_ptr(regs.es, regs.bx);
    // Cleared registers make AH=00h, the driver's version function.
    regs = Registers{};
    if (!entry_call(regs, entry)) return false;
    info.version = regs.ax;
    info.revision = regs.bx;
    info.hma_exists = regs.dx == 1;
    regs = Registers{};
    regs.ax = 0x0800;
    entry_call(regs, entry);
    info.largest_kb = regs.ax;
    info.free_kb = regs.dx;
    return true;
}

bool ems_info(EmsInfo& info) {
    if (ems_status() != 0) return false;
    Registers regs = interrupt_call(0x67, 0x4600);
    // EMS calls report their status in AH, 0 for success, not in carry.
    if (hi(regs.ax) != 0) return false;
    info.version = lo(regs.ax);
    regs = interrupt_call(0x67, 0x4200);
    if (hi(regs.ax) != 0) return false;
    info.free_pages = regs.bx;
    info.total_pages = regs.dx;
    return true;
}

uint16_t hma_free_bytes() {
    if (snapshot.dos_major < 5) return 0;
    return multiplex_call(0x4A01).bx;
}
