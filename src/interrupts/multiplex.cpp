// The MULTIPLEX INTERRUPT section: every INT 2Fh id that answers its
// installation check, named from a table of known ids, and whether a DOS
// extender answers its own check.
#include "report/facts.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/snapshot.h"
#include "interrupts/interrupts.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "dosaccess/services.h"

namespace {

struct MultiplexName {
    uint8_t id;
    const char* name;
};

const MultiplexName multiplex_names[] = {
    {0x01, "Print"},
    {0x05, "Crit.err.handler"},
    {0x06, "Assign"},
    {0x08, "DOS"},
    {0x10, "Share"},
    {0x11, "Network redirect"},
    {0x12, "DOS internal"},
    {0x14, "Nlsfunc"},
    {0x1A, "ANSI.SYS"},
    {0x1B, "XMA2EMS"},
    {0x43, "XMS"},
    {0x64, "Scrnsav2"},
    {0x87, "NETBIOS Append"},
    {0x88, "NETBIOS Network"},
    {0xAA, "Vidclock"},
    {0xAC, "Graphics"},
    {0xAD, "DISPLAY.SYS"},
    {0xB0, "Graftabl"},
    {0xB7, "Append"},
    {0xB8, "Network"},
    {0xBC, "EGA.SYS"},
    {0xD4, "4DOS"},
    {0xDE, "Desqview"},
    {0xF7, "Autopark"},
};

// Its INT 2Fh function replaces the disk interrupt handler: never called.
const uint8_t DISK_HANDLER_ID = 0x13;
const uint8_t XMS_ID = 0x43;
const uint8_t NETWORK_ID = 0xB8;
const uint8_t FOURDOS_ID = 0xD4;
const uint8_t DESQVIEW_ID = 0xDE;
const uint8_t QEMM_DEFAULT_ID = 0xD2;

const char* multiplex_name(uint8_t id) {
    for (const MultiplexName& m : multiplex_names)
        if (m.id == id) return m.name;
    if (snapshot.QEMMInstalled && id == snapshot.qemm_mux_id) return "QEMM";
    if (id == QEMM_DEFAULT_ID) return "Qemm?";
    return "  unknown";
}

bool answers_installed(uint8_t id, const Registers& r) {
    uint8_t al = lo(r.ax);
    if (al == 0xFF) return !(hi(r.ax) == DESQVIEW_ID && r.bx != 0x4845);
    if (al == 0x00 || al == 0x01) return false;
    return (id == XMS_ID && al == 0x80) || id == NETWORK_ID || (id == FOURDOS_ID && r.ax == 0x44DD);
}

}  // namespace

void probe_multiplex(uint8_t id) {
    // The other registers start at 0, so that no answer is read out of
    // values an earlier call left.
    uint16_t ax = make_word(id, 0x00);
    uint16_t bx = 0;
    if (id == FOURDOS_ID) ax = 0xD44D;
    if (id == DESQVIEW_ID) bx = 0x4445;
    Registers r = multiplex_call(ax, bx);
    if (!answers_installed(id, r)) return;
    Text<23> label = multiplex_name(id);
    if (facts_wanted()) {
        fact_item("multiplex");
        fact_number("id", id);
        fact_text("name", label);
        fact_end();
    }
    label.pad_to(20);
    label += '$';
    label += hex_byte(id);
    emit_field(label, Text<6>("loaded"));
}

bool dos_extender_present() {
    Registers r = multiplex_call(0xF100);
    return lo(r.ax) == 0xFF && r.si == 0x444F && r.di == 0x5358;
}

const char* yes_no(bool flag) { return flag ? "yes" : "no"; }

void list_multiplex() {
    if (snapshot.dos_major < 3) return;
    emit_blank();
    out_line = "MULTIPLEX INTERRUPT ($2F)";
    emit_line();
    for (uint16_t id = 0; id <= 0xFF; ++id)
        if (id != DISK_HANDLER_ID) probe_multiplex((uint8_t)id);
    if (snapshot.MachineId == AT_CLASS && dos_extender_present())
        emit_field("DOS extender loaded", yes_no(dos_extender_present()));
}
