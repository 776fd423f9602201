// The information sections: system (processor, BIOS, DOS, memory summary),
// screen, country and drives. Each is a section of the report like the
// others, built after the memory walks (the memory summary reads what they
// gathered).
#pragma once

void report_system_info();
void report_screen_info();
void report_country_info();
void report_drive_info();
