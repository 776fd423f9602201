// The walk along the device driver chain from the NUL device: the pre-scan
// before the menu (chain start and EMS check only) and the full walk that
// fills driver_table.
#include "report/facts.h"
#include "dosaccess/layout/device_header.h"
#include "devices/devices.h"
#include "devices/driver_state.h"
#include "devices/driver_table.h"
#include "devices/ports.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/probes.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "report/format.h"
#include "report/screen_array.h"

namespace {

// Names of the attribute bits; bits 7 and 15 are never shown.
const char* const attribute_bit_names[16] = {
    "STDIN", "STDOUT", "NUL", "CLOCK", "INT29", "b5", "LOGDEV", "not_used7",
    "b8", "b9", "b10", "REMOVABLE", "NETWORK", "OUTBSY/NON", "IOCTL", "CHAR",
};
// Bits 0 to 4 name the standard devices only on a character device; on a
// block device bit 1 says it takes 32-bit sector numbers and the others
// have no name.
const char* const block_low_bit_names[5] = {"b0", "HUGE", "b2", "b3", "b4"};

// The header in hand.
FarPtr current;
DeviceHeader header;
constinit Text8 header_name{Zeroed{}};
bool first_header;

// Every header this walk has read, by linear address. A damaged chain can
// point back at a header already read; the walk ends there instead of
// going round for ever. Beyond this many headers (more than the table
// holds, so only the pre-scan gets that far) the chain is not followed.
const int16_t HEADER_LIMIT = 128;
uint32_t seen[HEADER_LIMIT];
int16_t seen_count;

bool already_seen(uint32_t at) {
    for (int16_t i = 0; i < seen_count; ++i)
        if (seen[i] == at) return true;
    return false;
}

void empty_table() {
    for (int16_t i = 0; i < DRIVER_TABLE_SIZE; ++i) {
        driver_table.entry[i].name.clear();
    }
    driver_table.last_index = -1;
    driver_table.last_port = -1;
}

void error_line(const char* text) {
    out_line = "ERROR => ";
    out_line += text;
}

void read_header() {
    peek_block(current.seg, current.off, &header, (uint16_t)sizeof header);
    header_name.assign(header.name, 8);
    if (first_header && !header_name.starts_with("NUL")) {
        sel.sel_device_drivers = false;
        // The full walk of the report says so; the pre-scan's line would
        // stand in the report beside it.
        if (!driver_prescan) {
            error_line("Faulty start address device driver chain");
            emit_line();
        }
    } else if (header_name.starts_with("EMM") || header_name.starts_with("QEMM")) {
        ems_present = true;
    }
    first_header = false;
}

// Block devices are named by their unit count: "BLOCK  " and the last hex
// digit of the count (18 units give 2).
Text8 entry_name() {
    Text8 name = header_name;
    if ((header.attributes & ATTR_CHARACTER) == 0) {
        name = "BLOCK  ";
        name += hex_word((uint8_t)header.name[0]).at1(4);
    }
    name.pad_to(8);
    return name;
}

void append_entry() {
    DriverEntry& e = driver_table.entry[++driver_table.last_index];
    e.name = entry_name();
    e.header_segment = current.seg;
    e.header_offset = current.off;
    e.attributes = header.attributes;
    e.strategy = header.strategy;
    e.interrupt = header.interrupt;
    PortDetails details;
    port_step(e.name, details);
    e.port = -1;
    if (!details.port_remark.empty() && driver_table.last_port + 1 < PORT_DETAILS_SIZE) {
        port_table.put((uint16_t)++driver_table.last_port, details);
        e.port = (int8_t)driver_table.last_port;
    }
    if (facts_wanted()) {
        fact_item("devices");
        Text8 name = e.name;
        while (!name.empty() && name.ch[name.length() - 1] == ' ') name.truncate((uint16_t)(name.length() - 1));
        fact_text("name", name);
        fact_address("address", far_ptr(e.header_segment, e.header_offset));
        fact_hex("attributes", e.attributes);
        fact_hex("strategy", e.strategy);
        fact_hex("interrupt", e.interrupt);
        fact_text("attribute_names", attribute_names(e.attributes));
        fact_text("port", details.port_remark);
        fact_end();
    }
}

uint32_t entry_key(const DriverEntry& e) { return linear(e.header_segment, e.header_offset); }

// Ascending header addresses; equal addresses keep their chain order.
void sort_table() {
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int16_t i = 0; i < driver_table.last_index; ++i) {
            DriverEntry& a = driver_table.entry[i];
            DriverEntry& b = driver_table.entry[i + 1];
            if (entry_key(a) > entry_key(b)) {
                DriverEntry t = a;
                a = b;
                b = t;
                swapped = true;
            }
        }
    }
}

}  // namespace

Text35 attribute_names(uint16_t attributes) {
    Text35 names;
    const bool block = (attributes & 0x8000u) == 0;
    for (uint16_t bit = 0; bit <= 14; ++bit) {
        if (bit == 7 || (attributes & (1u << bit)) == 0) continue;
        names += block && bit <= 4 ? block_low_bit_names[bit] : attribute_bit_names[bit];
        names += ' ';
    }
    return names;
}

void walk_driver_chain() {
    empty_table();
    first_header = true;
    seen_count = 0;
    uint16_t next_offset = 0;
    current = snapshot.nul_device;
    while (next_offset != 0xFFFF && !dropped_flag) {
        uint32_t at = linear(current);
        if (already_seen(at)) {
            // Reported by the full walk only: the pre-scan's lines would
            // stand in the report beside the full walk's.
            if (!driver_prescan) {
                error_line("Device driver chain loops back to ");
                out_line += hex_address(current.seg, current.off);
                emit_line();
            }
            break;
        }
        if (seen_count == HEADER_LIMIT) break;
        if (!driver_prescan && driver_table.last_index == DRIVER_TABLE_SIZE - 1) {
            error_line("More than 41 device drivers, the rest not listed");
            emit_line();
            break;
        }
        seen[seen_count++] = at;
        read_header();
        if (!driver_prescan) append_entry();
        next_offset = header.next.off;
        current = header.next;
    }
    if (!driver_prescan && !sel.drivers_alone) sort_table();
    // A manager whose device is not in the chain (DOSBox's) is found by
    // its INT 67h vector.
    if (driver_prescan && !ems_present) ems_present = ems_name_at_vector();
}
