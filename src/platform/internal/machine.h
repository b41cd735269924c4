// Machine facts of the emulated machine (OS version, user, locale, code page, clock offset).
#pragma once

#include <string>

#include "internal/sysroot.h"

namespace hlcs {

// A fact from <root>/machine.ini, or the built-in default of the key. Reads see
// another process's writes through HlcsSetMachineValue at once, and other edits of the
// file within a second; between writes they make no system call.
HLCS_LAYER_API std::string MachineString(const char* key);
HLCS_LAYER_API long long MachineInt(const char* key);

// A number that changes whenever the facts this process holds may have changed (read again, or dropped), brought up
// to date as a read is: a value derived from facts stays good while this number stays the same.
HLCS_LAYER_API uint64_t MachineFactsVersion();

// Drops the facts this process holds, so that the next read looks at the current root afresh.
void ForgetMachineFacts();

}  // namespace hlcs
