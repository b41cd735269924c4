// The machine's folders and environment, shared by the sysinfo entry points.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace hlcs {

extern const char16_t kWindowsDir[];
extern const char16_t kSystemDir[];

struct EnvVar {
  std::u16string name;
  std::u16string value;
};

// The environment of the calling thread's user on the emulated machine.
std::vector<EnvVar> MachineEnvironment();
// LookupEnv - the value of a variable, the name compared without regard to case.
bool LookupEnv(std::u16string_view name, std::u16string& value);
// ExpandEnv - %NAME% replaced by its value; an unknown "%NAME%" and a lone '%' stay as written.
std::u16string ExpandEnv(std::u16string_view src);
std::u16string ComputerName();
// CopyOut - the length without the terminator, or the size with it when the buffer is too small.
UINT CopyOut(std::u16string_view text, LPWSTR buffer, UINT size);

}  // namespace hlcs
