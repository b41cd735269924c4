// User names and the profile folders made of them.
#include "sysinfo/identity.h"

#include "internal/machine.h"
#include "win/kernel.h"

namespace hlcs {

namespace {

// The longest user name, in characters.
constexpr size_t kMaxUserName = 256;

}  // namespace

bool ValidUserName(std::u16string_view user) {
  if (user.empty() || user.size() > kMaxUserName) return false;
  // A path drops a name's last dots and blanks ("x." is the folder "x"), so no name may end in one; a name of dots
  // and blanks alone ("..") ends in one too.
  if (user.back() == u'.' || user.back() == u' ') return false;
  for (char16_t c : user)
    if (c < 0x20 || c == u'\\' || c == u'/' || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' ||
        c == u'?' || c == u'*')
      return false;
  return true;
}

std::u16string ProfileDirOf(const std::u16string& user) {
  if (!ValidUserName(user)) return {};
  if (hlcs_wcsicmp(user.c_str(), u"SYSTEM") == 0) return u"C:\\Windows\\System32\\config\\systemprofile";
  return u"C:\\Users\\" + user;
}

}  // namespace hlcs
