// The processor's name as the system information shows it.
#pragma once

#include "base/text.h"

// "8088/8086", "80186", "80286", "80386", "80486" or "Pentium class" (CPUID
// family 5 and later), with CPUID's vendor and signature where it exists:
// "80486, GenuineIntel, family 4 model 8 stepping 1".
Text79 processor_text();
