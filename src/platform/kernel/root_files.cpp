// Files the layer keeps in the system root for itself: the clearing of asides whose writers ended.
#include "internal/root_files.h"

#include <dirent.h>
#include <unistd.h>

#include <charconv>
#include <memory>
#include <vector>

#include "hlcs/host.h"

namespace hlcs {
namespace {

// A process id is at most this many digits.
constexpr size_t kMaxPidDigits = 9;

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
using OpenDir = std::unique_ptr<DIR, DirCloser>;

}  // namespace

void ClearEndedAsides(const std::string& folder, std::string_view prefix) {
  std::vector<std::string> ended;
  {
    OpenDir d{opendir(folder.c_str())};
    if (!d) return;
    while (const dirent* e = readdir(d.get())) {
      const std::string_view name = e->d_name;
      if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
      const std::string_view digits = name.substr(prefix.size());
      long pid = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
      if (digits.size() > kMaxPidDigits || digits[0] < '0' || digits[0] > '9' || error != std::errc() ||
          end != digits.data() + digits.size())
        continue;
      if (HlcsProcessEnded(pid)) ended.emplace_back(name);
    }
  }
  for (const std::string& name : ended) unlink((folder + "/" + name).c_str());
}

}  // namespace hlcs
