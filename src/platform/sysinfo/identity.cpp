// Profile folders of users.
#include "sysinfo/identity.h"

#include "internal/machine.h"
#include "win/kernel.h"

namespace hlcs {

std::u16string ProfileDirOf(const std::u16string& user) {
  if (hlcs_wcsicmp(user.c_str(), u"SYSTEM") == 0) return u"C:\\Windows\\System32\\config\\systemprofile";
  return u"C:\\Users\\" + user;
}

}  // namespace hlcs
