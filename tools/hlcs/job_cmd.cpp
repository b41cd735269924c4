// hlcs job decode FILE [--png PREFIX] - reads a job file back into its records, PJL text and drawing
// commands, and draws each page into PREFIX-N.png.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host_root.h"
#include "jobstream.h"

using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;

namespace {

// The largest page drawn: 2^28 pixels (a 1,200-dpi A3 page has about 2^27.6).
constexpr uint64_t kMaxPagePixels = uint64_t(1) << 28;
// Drawing a job of more pages than this shows each page on a terminal as it is written.
constexpr size_t kQuietPages = 3;
// A job file is read whole whatever its size (a long photo job holds hundreds of megabytes).
constexpr size_t kAnyJobSize = std::numeric_limits<size_t>::max();

}  // namespace

int RunJobCommand(int argc, char** argv) {
  if (argc < 2 || strcmp(argv[1], "decode") != 0)
    return hlcs::tool::UsageFailed("job", argc < 2 ? "missing subcommand: decode" : "unknown subcommand " + hlcs::tool::Quoted(argv[1]));
  bool png = argc == 5 && strcmp(argv[3], "--png") == 0 && argv[4][0];
  if (argc != 3 && !png) return hlcs::tool::UsageFailed("job", "decode needs FILE [--png PREFIX]");
  std::string bytes, why;
  if (!hlcs::tool::ReadHostFile(argv[2], kAnyJobSize, &bytes, &why)) {
    fprintf(stderr, "hlcs job decode: %s\n", why.c_str());
    return kExitFailed;
  }
  std::string dump;
  hlcs::jobstream::Error err;
  std::vector<std::vector<uint8_t>> pages;
  if (!hlcs::jobstream::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), dump, err,
                               png ? &pages : nullptr)) {
    fprintf(stderr, "hlcs job decode: %s: malformed at byte %llu: %s\n", argv[2], (unsigned long long)err.offset,
            err.message.c_str());
    return kExitFailed;
  }
  if (png && !hlcs::jobstream::FolderTakesFiles(argv[4], why)) {
    fprintf(stderr, "hlcs job decode: %s\n", why.c_str());
    return kExitFailed;
  }
  if (png && !hlcs::tool::DrawingLibrariesOpen("job decode")) return kExitFailed;
  struct Release {
    bool drew;
    ~Release() {
      if (drew) hlcs::jobstream::ReleaseRasterCaches();
    }
  } release{png};
  bool progress = pages.size() > kQuietPages && isatty(STDERR_FILENO);
  for (size_t i = 0; i < pages.size(); ++i) {
    hlcs::jobstream::Raster page;
    std::string path = std::string(argv[4]) + "-" + std::to_string(i + 1) + ".png";
    if (!hlcs::jobstream::RenderCommands(pages[i].data(), pages[i].size(), page, err, kMaxPagePixels)) {
      fprintf(stderr, "hlcs job decode: page %zu cannot be drawn (command at %llu: %s)\n", i + 1,
              (unsigned long long)err.offset, err.message.c_str());
      return kExitFailed;
    }
    if (!hlcs::jobstream::WritePng(page, path)) {
      fprintf(stderr, "hlcs job decode: cannot write %s\n", path.c_str());
      return kExitFailed;
    }
    if (progress) fprintf(stderr, "page %zu of %zu: %s\n", i + 1, pages.size(), path.c_str());
  }
  // The records are shown once every page is drawn: a page that cannot be drawn fails the command with its one line.
  fwrite(dump.data(), 1, dump.size(), stdout);
  return kExitOk;
}
