// The built-in answers for who the calling thread and a token stand for.
#include "sysinfo/identity.h"

#include "internal/machine.h"
#include "win/kernel.h"

namespace hlcs {

__attribute__((weak)) std::u16string ThreadUserName() { return FromUtf8(MachineString("user")); }

__attribute__((weak)) bool TokenUserName(HANDLE token, std::u16string& user) {
  if (!token || token == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  user = ThreadUserName();
  return true;
}

std::u16string ProfileDirOf(const std::u16string& user) {
  if (hlcs_wcsicmp(user.c_str(), u"SYSTEM") == 0) return u"C:\\Windows\\System32\\config\\systemprofile";
  return u"C:\\Users\\" + user;
}

}  // namespace hlcs
