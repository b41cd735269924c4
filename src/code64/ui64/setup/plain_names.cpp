// File names taken from files others may write: a plain name stays in the folder it is joined to.
#include "setup/plain_names.h"

namespace hlcs::ui {

int IsInvalidNameChar(char16_t c) {
  for (char16_t bad : u"\"*/<>?\\|")
    if (bad && c == bad) return 1;
  return 0;
}

}  // namespace hlcs::ui
