// File names taken from files others may write: a plain name stays in the folder it is joined to.
#include "setup/plain_names.h"

namespace hlcs::ui {

int IsInvalidNameChar(char16_t c) {
  for (char16_t bad : u"\"*/<>?\\|")
    if (bad && c == bad) return 1;
  return 0;
}

int IsPlainFileName(const char16_t* name) {
  if (!name || !name[0]) return 0;
  if ((name[0] == u'.' && !name[1]) || (name[0] == u'.' && name[1] == u'.' && !name[2])) return 0;
  for (const char16_t* p = name; *p; ++p)
    if (*p < 0x20 || *p == u':' || IsInvalidNameChar(*p)) return 0;
  return 1;
}

}  // namespace hlcs::ui
