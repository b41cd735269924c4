// Fuzz target: an IEEE 1284 device ID through the device-ID parser.
#include <cstdint>
#include <vector>

#include "record_cleanup.h"
#include "reply_apply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);  // as received: no terminator
  lumdat::PrnInfoEx rec{};
  rec.version = 404;
  lumdat::ParseDeviceId(text.data(), text.data() + size, &rec);
  lumdat::ParseDeviceId(text.data(), text.data() + size, &rec);  // replacing what the first pass stored
  FreeRecordLists(&rec);
  return 0;
}
