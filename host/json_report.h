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
// when no report was made. snapshot: for a captured machine (machine_name
// "snapshot"), what the capture says of itself.
std::string json_document(const std::string& machine_name, const std::string& snapshot_json = "");

// The "snapshot" object of a captured machine's document: the file, who
// made it and when, its DOS version, and the BIOS's date and model byte as
// the capture read them.
std::string snapshot_identity(const std::string& file, const std::string& producer, int year, int month, int day,
                              int hour, int minute, int dos_major, int dos_minor, const std::string& bios_date,
                              int model_byte);

}  // namespace host
