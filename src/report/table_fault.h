// The text of a table check's fault.
#pragma once

#include "base/text.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/table_chain.h"

// "Faulty <what> at ssss:oooo (<reason>)": the report puts "ERROR => "
// in front of it, the file table viewer "Error = ".
Text79 table_fault_text(const char* what, FarPtr at, TableFault fault);
