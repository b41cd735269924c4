// Test interface of the user-code provider stand-in (TALUCODE.DLL): its answers, and its registration.
#pragma once

#include <optional>
#include <string>

#include "win/windows.h"

namespace hlcs::standin::test {

// What the provider answers: TUCGetClientUserCodeA's answer (0, 232 or an error) and code, and an error of
// the open (0: none).
struct UserCodeProviderScript {
  DWORD answer = 0;
  std::string code{};
  DWORD openError = 0;
};

// ScriptUserCodeProvider - the provider answers so from its next call.
bool ScriptUserCodeProvider(const UserCodeProviderScript& script);
// RegisterUserCodeProvider - HKLM's provider registration names the path (none: the stand-in in the system
// directory), as a value of the given type.
bool RegisterUserCodeProvider(std::optional<std::u16string> path = std::nullopt, DWORD type = REG_SZ);
// UnregisterUserCodeProvider - no provider registered.
bool UnregisterUserCodeProvider();

}  // namespace hlcs::standin::test
