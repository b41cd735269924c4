// The host's question whether the drawing libraries can be opened, asked before a command that draws writes anything.
#include <algorithm>
#include <cstring>
#include <string>

#include "drawlibs/draw_libraries.h"
#include "hlcs/host.h"

HLCSAPI BOOL HlcsOpenDrawingLibraries(char* why, size_t size) {
  std::string line;
  if (hlcs::drawlibs::OpenAll(&line)) return TRUE;
  if (why && size > 0) {
    const size_t n = std::min(line.size(), size - 1);
    std::memcpy(why, line.data(), n);
    why[n] = '\0';
  }
  return FALSE;
}
