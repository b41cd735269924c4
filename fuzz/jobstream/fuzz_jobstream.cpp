// Fuzz target: arbitrary bytes decoded as a job file, in a heap buffer of exactly their size, and the
// pages of a well-formed one drawn by the rasteriser (on pages of at most 2^16 pixels).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "jobstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] { return atexit(hlcs::jobstream::ReleaseRasterCaches) == 0; }();
  (void)once;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
  if (size) memcpy(copy.get(), data, size);
  std::string dump;
  hlcs::jobstream::Error error;
  std::vector<std::vector<uint8_t>> pages;
  if (!hlcs::jobstream::Decode(copy.get(), size, dump, error, &pages)) return 0;
  for (const auto& p : pages) {
    std::unique_ptr<uint8_t[]> cmds(new uint8_t[p.size() ? p.size() : 1]);
    if (!p.empty()) memcpy(cmds.get(), p.data(), p.size());
    hlcs::jobstream::Raster raster;
    hlcs::jobstream::RenderCommands(cmds.get(), p.size(), raster, error, uint64_t(1) << 16);
  }
  return 0;
}
