// What the program printed on the simulated printer (PRN, LPT1), after the
// session: kept in the file --printer names, or counted in pages.
#pragma once

#include <string>

namespace host {

// Pages in printer output: each form feed ends one, and text after the last
// form feed (other than line ends) is one more.
int printed_pages(const std::string& bytes);

// The line quarn writes at exit without --printer when anything was
// printed; empty when nothing was.
std::string printer_note(const std::string& bytes);

}  // namespace host
