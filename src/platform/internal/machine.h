// Machine facts of the emulated machine (OS version, user, locale, code page, clock offset).
#pragma once

#include <string>

#include "internal/sysroot.h"

namespace hlcs {

// A fact from <root>/machine.ini, or the built-in default of the key. Reads see
// another process's writes at once.
HLCS_LAYER_API std::string MachineString(const char* key);
HLCS_LAYER_API long long MachineInt(const char* key);

}  // namespace hlcs
