// Arbitrary bytes through the spool-file reader: it never reads past the input, and what it gives back is
// consistent with the checks it makes (each DEVMODE whole within its record, each page's place within the input).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "spool_file.h"
#include "win/devmode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hlcs::tool::SpoolDocument doc;
  std::string why;
  if (!hlcs::tool::ReadSpoolFile(data, size, &doc, &why)) {
    if (why.empty() || why.find('\n') != std::string::npos) abort();  // one line of cause
    return 0;
  }
  size_t total = 0;
  for (const auto& item : doc.items) {
    total += item.size;
    if (item.offset > size || item.size > size - item.offset) abort();
    if (item.kind == hlcs::tool::SpoolItem::Devmode) {
      DEVMODEW dm;
      std::memcpy(&dm, item.bytes.data(), std::min(item.bytes.size(), sizeof dm));
      if (size_t(dm.dmSize) + dm.dmDriverExtra != item.bytes.size() || item.bytes.size() != item.size ||
          std::memcmp(item.bytes.data(), data + item.offset, item.size) != 0)
        abort();
    } else if (!item.bytes.empty() || item.size < 44) {
      abort();
    }
  }
  if (total > size) abort();
  return 0;
}
