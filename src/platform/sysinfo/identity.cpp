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
  bool dotsAndBlanks = true;
  for (char16_t c : user) {
    if (c < 0x20 || c == u'\\' || c == u'/' || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' ||
        c == u'?' || c == u'*')
      return false;
    if (c != u'.' && c != u' ') dotsAndBlanks = false;
  }
  return !dotsAndBlanks;
}

std::u16string ProfileDirOf(const std::u16string& user) {
  if (!ValidUserName(user)) return {};
  if (hlcs_wcsicmp(user.c_str(), u"SYSTEM") == 0) return u"C:\\Windows\\System32\\config\\systemprofile";
  return u"C:\\Users\\" + user;
}

}  // namespace hlcs
