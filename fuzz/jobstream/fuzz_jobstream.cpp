// Fuzz target: arbitrary bytes decoded as a job file, in a heap buffer of exactly their size.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "jobstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
  if (size) memcpy(copy.get(), data, size);
  std::string dump;
  hlcs::jobstream::Error error;
  hlcs::jobstream::Decode(copy.get(), size, dump, error);
  return 0;
}
