// DOSBox 0.74's low memory laid over a basic machine built without XMS and
// EMS: list of lists, file tables, devices, the command interpreter, the
// MCB chain and upper memory, DOS's services, the XMS driver and the EMS
// manager where DOSBox keeps them.
#pragma once

#include "sim/builder.h"

namespace machines {

void lay_dosbox_low_memory(const sim::MachineOptions& options);

}  // namespace machines
