/*
 * Puts the program's globals back to one known start for fixtures that run its code in their own
 * process; whole objects are assigned first, so no field keeps what an earlier test wrote.
 */
#include "support/program_state.h"

#include "base/run_config.h"
#include "dosaccess/snapshot.h"
#include "support/report_lines.h"
#include "console/console.h"
#include "console/report_display.h"

namespace support {

void reset_program_state() {
    run_config = RunConfig();
    run_config.screen_lines = 25;
    sel = Selections();
    geometry = ScreenGeometry();
    geometry.status_row = 24;
    geometry.key_row = 25;
    geometry.page_bottom = 23;
    geometry.page_rows = 19;
    geometry.start_mode = 3;
    snapshot = DosSnapshot();
    console_init();
    connect_report_display();
}

std::string address(FarPtr p) { return hex4(p.seg) + ":" + hex4(p.off); }

}  // namespace support
