// DOS's facts about the country and the drives: INT 21h AH=38h (country
// record), AX=6601h (code pages), AH=36h (free space), IOCTL 4408h/4409h
// (removable media, remote drive).
#include <cstdio>
#include <cstring>

#include "dosaccess/layout/country_info.h"
#include "sim/sim_internal.h"

namespace sim {

namespace {

void put_record(const Registers& r, const void* record, size_t n) {
    for (size_t i = 0; i < n; ++i)
        set_mem8(r.ds, (uint16_t)(r.dx + i), ((const uint8_t*)record)[i]);
}

// The drive DL (or BL) names: 0 the current drive, 1 A: and so on; -1 when
// the machine has no such drive.
int drive_index(uint8_t number) {
    const Dos& d = st().dos;
    int i = number == 0 ? d.current_drive : number - 1;
    if (i < 0 || i >= (int)d.drives.size() || !d.drives[(size_t)i].present) return -1;
    return i;
}

}  // namespace

void d_country(Registers& r) {  // AH=38h
    const Dos& d = st().dos;
    if (lo(r.ax) != 0) {  // setting a country or asking for another one
        dos_error(r, 0x02);
        return;
    }
    if (d.major < 3) {
        CountryInfoDos2 c{};
        c.date_format = d.date_format;
        c.currency[0] = d.currency.empty() ? ' ' : d.currency[0];
        c.thousands[0] = d.thousands;
        c.decimal[0] = d.decimal;
        put_record(r, &c, sizeof c);
    } else {
        CountryInfo c{};
        c.date_format = d.date_format;
        std::strncpy(c.currency, d.currency.c_str(), 4);
        c.thousands[0] = d.thousands;
        c.decimal[0] = d.decimal;
        c.date_separator[0] = d.date_separator;
        c.time_separator[0] = d.time_separator;
        c.currency_format = d.currency_format;
        c.currency_digits = d.currency_digits;
        c.time_format = d.time_format;
        c.case_map = d.case_map;
        c.list_separator[0] = d.list_separator;
        put_record(r, &c, sizeof c);
        r.bx = d.country;
    }
    r.flags &= (uint16_t)~FLAG_CARRY;
}

void d_code_page(Registers& r) {  // AH=66h
    const Dos& d = st().dos;
    // Before DOS 3.30 the function is unknown: DOS answers AL=0 and leaves
    // carry and the other registers as they were.
    if (d.major * 100 + d.minor < 330) {
        set_lo(r.ax, 0);
        return;
    }
    if (lo(r.ax) != 0x01) {
        dos_error(r, 0x01);
        return;
    }
    r.bx = d.code_page;
    r.dx = d.system_code_page;
    r.flags &= (uint16_t)~FLAG_CARRY;
}

bool d_disk_free_table(Registers& r) {
    const Dos& d = st().dos;
    if (d.drives.empty()) return false;
    int i = drive_index(lo(r.dx));
    if (i >= 0) st().drives_read.push_back((uint8_t)i);
    if (i < 0 || d.drives[(size_t)i].error != 0) {
        r.ax = 0xFFFF;
        return true;
    }
    const Dos::Drive& v = d.drives[(size_t)i];
    if (v.no_disk) {
        std::fprintf(stderr, "sim: drive %c: has no disk: Abort, Retry, Ignore?\n", 'A' + i);
        end_program(EXIT_CRITICAL_ERROR_PROMPT);
    }
    r.ax = v.sectors_per_cluster;
    r.bx = v.free_clusters;
    r.cx = v.bytes_per_sector;
    r.dx = v.clusters;
    return true;
}

bool ioctl_drive_table(Registers& r) {
    const Dos& d = st().dos;
    if (d.drives.empty()) return false;
    int i = drive_index(lo(r.bx));
    if (i < 0) {
        dos_error(r, 0x0F);
        return true;
    }
    const Dos::Drive& v = d.drives[(size_t)i];
    if (lo(r.ax) == 0x08) {
        // A redirector's drive does not take the call.
        if (v.error != 0 || v.remote) {
            dos_error(r, v.error != 0 ? v.error : 0x01);
            return true;
        }
        r.ax = v.removable ? 0 : 1;
    } else {
        if (v.error != 0) {
            dos_error(r, v.error);
            return true;
        }
        r.dx = v.remote ? 0x1000 : 0x0000;
    }
    r.flags &= (uint16_t)~FLAG_CARRY;
    return true;
}

const std::vector<uint8_t>& drives_read() { return st().drives_read; }

}  // namespace sim
