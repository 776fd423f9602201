// quarn --version: the program's name and version, and which build this is.
#pragma once

#include <string>

namespace host {

std::string version_text();

}  // namespace host
