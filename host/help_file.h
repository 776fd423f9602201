// Where quarn finds the help file QUARN.HLP, which every simulated machine
// shows as C:\HELP\QUARN.HLP (their AUTOEXEC.BAT sets QUARN=C:\HELP).
#pragma once

#include <string>

namespace host {

// The first folder holding QUARN.HLP of: the one beside the installed
// program (<prefix>/bin/quarn finds <prefix>/share/quarn), the folder this
// build installs it to, and the help/ folder of the source tree quarn was
// built from. Empty when none holds it (F1 is then not offered).
std::string find_help_folder();

}  // namespace host
