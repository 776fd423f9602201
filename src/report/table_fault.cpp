/*
 * Builds the one-line text for a failed table check from the caller's noun, the table's address in
 * hexadecimal and a reason chosen by the fault code.
 */
#include "report/table_fault.h"
#include "report/format.h"

Text79 table_fault_text(const char* what, FarPtr at, TableFault fault) {
    Text79 t = "Faulty ";
    t += what;
    t += " at ";
    t += hex_address(at.seg, at.off);
    switch (fault) {
    case TABLE_NO_MEMORY: t += " (no memory there)"; break;
    case TABLE_BAD_COUNT: t += " (entry count)"; break;
    case TABLE_OVER_MCB: t += " (over an MCB)"; break;
    case TABLE_LINKS_BACK: t += " (links back)"; break;
    case TABLE_BAD_ENTRY: t += " (an entry holds no file name)"; break;
    case TABLE_NO_BACK_LINK: t += " (the next one does not link back)"; break;
    // No reason is added here, so the text ends at the address.
    case TABLE_SOUND: break;
    }
    return t;
}
