// What the screen shows while the report is built: the running line count
// on the status row, and in debug mode every line echoed (the space bar goes
// on) and copied straight to the list file.
#pragma once

// Hands the screen array the hook that shows its lines; the program calls it
// once at start.
void connect_report_display();
