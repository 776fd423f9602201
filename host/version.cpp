/*
 * Builds one newline-terminated line from PROGRAM_VERSION and the build's QUARN_BUILD_ID.
 */
#include "host/version.h"

#include "frame/program.h"

namespace host {

std::string version_text() {
    return std::string(PROGRAM_VERSION) + " on a simulated PC (quarn build " QUARN_BUILD_ID ")\n";
}

}  // namespace host
