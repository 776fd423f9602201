// quarn --json: the simulated machine as one JSON document, made from the
// facts the report's walks state while they build the report of every
// section (QUARN /R with the data reader installed). The document's shape
// is docs/quarn-machine.schema.json; its "format" grows when a field changes
// meaning or goes away.
#pragma once

#include <string>

namespace host {

const int JSON_FORMAT = 1;

// Installs the fact sink that collects the document; the program's run
// (program_main with /R) fills it.
void json_collect_start();
// The document of what was collected, for the machine of that name; empty
// when no report was made.
std::string json_document(const std::string& machine_name);

}  // namespace host
