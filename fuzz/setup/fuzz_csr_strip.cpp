// Fuzz target: INI bytes (in code page 932 or 1252 by the first byte) stripped of their client-side-rendering
// sections, compared with a model that works on the code page's characters; a file with nothing to drop stays
// untouched, and nothing is left beside it.
#include <stdlib.h>

#include <string>
#include <vector>

#include "fuzz_files.h"
#include "fuzz_printer.h"
#include "setup/csr_cleanup.h"

namespace {

constexpr char16_t kFolder[] = u"C:\\csr";
constexpr char16_t kFile[] = u"C:\\csr\\TV15D170.ini";

// The model: the text as characters of the code page, sections whose name begins with the prefix dropped up to
// the next "[" character.
std::string Model(const std::string& in, bool* dropped) {
  std::vector<std::string> chars;
  for (size_t i = 0; i < in.size();) {
    const size_t n = IsDBCSLeadByteEx(CP_ACP, static_cast<uint8_t>(in[i])) && i + 1 < in.size() ? 2 : 1;
    chars.push_back(in.substr(i, n));
    i += n;
  }
  static const char* const kPrefix[] = {"[", "\\", "\\", "C", "S", "R", "|"};
  std::string out;
  *dropped = false;
  for (size_t i = 0; i < chars.size();) {
    bool starts = i + 7 <= chars.size();
    for (size_t k = 0; starts && k < 7; ++k) starts = chars[i + k] == kPrefix[k];
    if (!starts) {
      out += chars[i++];
      continue;
    }
    *dropped = true;
    for (++i; i < chars.size() && chars[i] != "["; ++i) {
    }
  }
  return out;
}

FILETIME WriteTime() {
  FILETIME t{};
  HANDLE h = CreateFileW(kFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hlcs::fuzz::MakeMachine(nullptr);
  CreateDirectoryW(kFolder, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  hlcs::fuzz::SetCodePage(data[0] & 1 ? 932 : 1252);
  const std::string in(reinterpret_cast<const char*>(data) + 1, size - 1);
  hlcs::fuzz::WriteWindowsFile(kFile, in);
  const FILETIME before = WriteTime();
  if (hlcs::ui::StripCsrPrefixInFile(kFile) != 1) abort();
  bool dropped = false;
  const std::string expected = Model(in, &dropped);
  if (hlcs::fuzz::ReadWindowsFile(kFile) != expected) abort();
  const FILETIME after = WriteTime();
  if (!dropped && CompareFileTime(&before, &after) != 0) abort();
  hlcs::fuzz::FileSnapshot folder;
  hlcs::fuzz::Snapshot(kFolder, {}, folder);
  if (folder.size() != 1) abort();
  return 0;
}
