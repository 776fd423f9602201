// The report without the menu (/R): the chosen sections written to standard
// output line by line as they are built, then the program ends.
#pragma once

[[noreturn]] void report_once();
