// DRIVE INFORMATION: every drive DOS's current directory structures list,
// with its kind, removable or fixed, and for fixed local drives the space.
//
// Only fixed local drives are read (INT 21h AH=36h): a diskette drive, a
// network or CD-ROM drive and a SUBST or JOIN alias are named from what DOS
// keeps in memory and the IOCTL call that asks the driver without touching
// the media, so no drive spins and no "Abort, Retry, Fail" can come. A
// drive that answers with an error shows it on its line and the list goes
// on. DOS 2 keeps no directory structures: see dos2_drives.
//
// Where the directory structures mark no drive at all (DOSBox's DOS keeps
// one for C: with no flags and a LASTDRIVE of 1), or are missing, DOS is
// asked for each letter A: to Z: as programs ask it: IOCTL 4409h answers
// for every drive DOS has and says which are a redirector's (network,
// CD-ROM), error 0Fh for a letter that is no drive; the drives it answers
// for are listed as above. SUBST and JOIN cannot be told this way.
#include "sysinfo/sysinfo.h"
#include "dosaccess/inquiry/info_services.h"
#include "dosaccess/layout/bios_data_area.h"
#include "dosaccess/layout/cds.h"
#include "dosaccess/layout/list_of_lists.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "report/facts.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "sysinfo/info_lines.h"

namespace {

const uint8_t MAX_DRIVES = 26;

void heading() {
    emit_info_title("DRIVE INFORMATION");
    out_line = "DRIVE  TYPE      MEDIA      SECTOR  CLUSTER   CLUSTERS    TOTAL KB     FREE KB";
    emit_line();
    out_line = "-----  --------  ---------  ------  -------  ---------  ----------  ----------";
    emit_line();
}

// Each drive's line is one record of facts too: started here, ended by
// drive_line.
void start_line(uint8_t index, const char* type) {
    if (facts_wanted()) {
        fact_item("drives");
        char letter[2] = {(char)('A' + index), ':'};
        fact_text("drive", letter, 2);
        fact_text("type", type);
    }
    out_line.clear();
    out_line += (char)('A' + index);
    out_line += ':';
    out_line.pad_to(7);
    out_line += type;
    out_line.pad_to(17);
}

void media(const char* what) {
    fact_text("media", what);
    out_line += what;
}

void drive_line() {
    fact_end();
    emit_line();
}

void error_text(const char* call, uint16_t code) {
    if (facts_wanted()) {
        fact_text("error_call", call);
        fact_number("error", code);
    }
    out_line += "ERROR ";
    out_line += hex_word(code);
    out_line += "h from ";
    out_line += call;
}

// The sizes and space of a drive DOS answered AH=36h for.
void space_figures(const DiskSpace& d) {
    uint32_t cluster = (uint32_t)d.sectors_per_cluster * d.bytes_per_sector;
    if (facts_wanted()) {
        fact_number("bytes_per_sector", d.bytes_per_sector);
        fact_number("cluster_bytes", cluster);
        fact_number("clusters", d.clusters);
        fact_number("free_clusters", d.free_clusters);
    }
    out_line += dec_right(d.bytes_per_sector, 6);
    out_line += dec_right(cluster, 9);
    out_line += dec_right(d.clusters, 11);
    out_line += dec_right((uint32_t)((uint64_t)cluster * d.clusters / 1024u), 12);
    out_line += dec_right((uint32_t)((uint64_t)cluster * d.free_clusters / 1024u), 12);
}

// The space of a fixed local drive, read from its disk.
void space_columns(uint8_t index) {
    media("fixed");
    out_line.pad_to(28);
    DiskSpace d;
    if (!disk_space((uint8_t)(index + 1), d)) {
        fact_text("error_call", "INT 21h AH=36h");
        out_line += "ERROR: no answer to INT 21h AH=36h";
        return;
    }
    space_figures(d);
}

// A local drive that is not an alias: removable or fixed from its driver.
void local_drive(uint8_t index) {
    start_line(index, "local");
    bool removable = false;
    uint16_t error = 0;
    if (!drive_removable((uint8_t)(index + 1), removable, error)) {
        error_text("IOCTL 4408h", error);
    } else if (removable) {
        media("removable");
    } else {
        space_columns(index);
    }
    drive_line();
}

// The path a SUBST or JOIN drive stands for, printable characters only.
void path_column(const CdsDos3& c) {
    Text<60> path;
    for (uint16_t i = 0; i < sizeof c.path && c.path[i] != 0; ++i) {
        char ch = c.path[i];
        if (ch < ' ' || ch > '~') break;
        path += ch;
    }
    fact_text("path", path);
    out_line += path;
}

// A redirector's drive (network or CD-ROM) or a local one that is no alias.
void redirected_or_local_drive(uint8_t index, bool remote, bool cdroms) {
    if (remote) {
        bool cd = cdroms && cdrom_drive(index);
        start_line(index, cd ? "CD-ROM" : "network");
        media(cd ? "removable" : "remote");
        drive_line();
    } else {
        local_drive(index);
    }
}

// Every letter DOS answers for; false when it answers for none.
bool asked_drives() {
    bool cdroms = cdrom_drive_count() > 0;
    bool any = false;
    for (uint8_t i = 0; i < MAX_DRIVES; ++i) {
        bool remote = false;
        uint16_t error = 0;
        if (drive_remote((uint8_t)(i + 1), remote, error)) {
            redirected_or_local_drive(i, remote, cdroms);
        } else if (error != DOS_ERROR_INVALID_DRIVE) {
            start_line(i, "unknown");
            error_text("IOCTL 4409h", error);
            drive_line();
        } else {
            continue;
        }
        any = true;
    }
    return any;
}

void cds_drives() {
    bool dos30 = snapshot.dos_major == 3 && snapshot.dos_minor == 0;
    FarPtr lol = snapshot.DosInfoTable;
    uint8_t count = peek_byte(lol.seg, (uint16_t)(lol.off + (dos30 ? offsetof(LolDos30, lastdrive)
                                                                 : offsetof(LolDos31, lastdrive))));
    if (count > MAX_DRIVES) count = MAX_DRIVES;
    FarPtr cds = snapshot.cds_array;
    if (is_null(cds) || (cds.seg == 0xFFFF && cds.off == 0xFFFF)) count = 0;
    uint16_t size = snapshot.dos_major >= 4 ? CDS_SIZE_DOS4 : CDS_SIZE_DOS3;
    const uint16_t IN_USE = CDS_NETWORK | CDS_PHYSICAL | CDS_JOIN | CDS_SUBST;
    uint8_t marked = 0;
    for (uint8_t i = 0; i < count; ++i)
        if (peek_word(cds.seg, (uint16_t)(cds.off + i * size + offsetof(CdsDos3, flags))) & IN_USE) ++marked;
    if (marked == 0) {
        if (!asked_drives()) {
            out_line = "No drive in use";
            emit_line();
        }
        return;
    }
    bool cdroms = cdrom_drive_count() > 0;
    for (uint8_t i = 0; i < count; ++i) {
        CdsDos3 c;
        peek_block(cds.seg, (uint16_t)(cds.off + i * size), &c, sizeof c);
        if ((c.flags & IN_USE) == 0) continue;
        bool remote = (c.flags & CDS_NETWORK) != 0;
        if (!remote && (c.flags & CDS_JOIN)) {
            start_line(i, "JOIN");
            out_line += "joined to ";
            path_column(c);
            drive_line();
        } else if (!remote && (c.flags & CDS_SUBST)) {
            start_line(i, "SUBST");
            out_line += "stands for ";
            path_column(c);
            drive_line();
        } else {
            redirected_or_local_drive(i, remote, cdroms);
        }
    }
}

// DOS 2 keeps no drive kinds, and a drive read without a disk in it stops
// at DOS's "Abort, Retry, Ignore?" (DOS 2 has no Fail). So only what cannot
// meet that prompt is read: the drives DOS counts are the BIOS's diskette
// drives first (never read), then one drive for each fixed disk the BIOS
// found (read; one that DOS answers FFFFh for is not there and is not
// listed); the drives after those are named on one line and not read. DOS 2
// counts its drives at list of lists offset 10h: a version faked by another
// DOS (which counts all 26 letters) has another field there, not a count
// from 1 to the letters AH=0Eh gives.
uint8_t dos2_drive_count() {
    uint8_t count = logical_drive_count();
    if (count > MAX_DRIVES) count = MAX_DRIVES;
    FarPtr lol = snapshot.DosInfoTable;
    uint8_t own = peek_byte(lol.seg, (uint16_t)(lol.off + offsetof(LolDos2, block_devices)));
    return own >= 1 && own < count ? own : count;
}

void dos2_fixed_drive(uint8_t index) {
    DiskSpace d;
    if (!disk_space((uint8_t)(index + 1), d)) return;
    start_line(index, "local");
    media("fixed");
    out_line.pad_to(28);
    space_figures(d);
    drive_line();
}

// The drives from first to last (from 0), none of them read.
void dos2_unread_drives(uint8_t first, uint8_t last) {
    for (uint8_t i = first; i <= last && facts_wanted(); ++i) {
        start_line(i, "local");
        media("unknown");
        fact_end();
    }
    out_line.clear();
    out_line += (char)('A' + first);
    out_line += ':';
    if (last > first) {
        out_line += '-';
        out_line += (char)('A' + last);
        out_line += ':';
    }
    out_line.pad_to(7);
    out_line += "local";
    out_line.pad_to(17);
    out_line += "unknown";
    out_line.pad_to(28);
    out_line += "not read: DOS 2 cannot say if a disk is in";
    emit_line();
}

void dos2_drives() {
    uint8_t count = dos2_drive_count();
    if (count == 0) {
        out_line = "No drive in use";
        emit_line();
        return;
    }
    uint16_t equipment = peek_word(BDA_SEGMENT, offsetof(BiosDataArea, equipment));
    uint8_t diskettes = (equipment & 1) ? (uint8_t)(((equipment >> 6) & 3) + 1) : 0;
    // One diskette drive also answers as B:.
    if (diskettes == 1) diskettes = 2;
    uint8_t fixed = peek_byte(BDA_SEGMENT, offsetof(BiosDataArea, fixed_disks));
    uint8_t i = 0;
    for (; i < count && i < diskettes; ++i) {
        start_line(i, "local");
        media("removable");
        drive_line();
    }
    for (; i < count && fixed > 0; ++i, --fixed) dos2_fixed_drive(i);
    if (i < count) dos2_unread_drives(i, (uint8_t)(count - 1));
}

}  // namespace

void report_drive_info() {
    heading();
    if (snapshot.dos_major < 3)
        dos2_drives();
    else
        cds_drives();
}
