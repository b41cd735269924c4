// Test interface shared by the stand-ins: call logs and removing a system library.
#include "standin_test/call_log.h"

#include "standin_common.h"
#include "win/kernel.h"
#include "win/sysinfo.h"

namespace hlcs::standin::test {

// Writes an empty file, which drops the lines of earlier calls.
bool StartCallLog(std::u16string_view library) { return WriteWholeFile(CallLogPath(library), {}); }

std::vector<std::string> CallLog(std::u16string_view library) {
  std::vector<std::string> lines;
  std::string text;
  // A log that cannot be read gives no lines, just like an empty one.
  if (!ReadWholeFile(CallLogPath(library), 64u << 20, text)) return lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    // A last line without a newline still counts, while a closing newline adds no empty line:
    // "a\nb\n" gives "a" and "b".
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::vector<std::string> CallLogLines(std::u16string_view library, std::string_view prefix) {
  std::vector<std::string> out;
  for (auto& line : CallLog(library))
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(std::move(line));
  return out;
}

bool RemoveSystemLibrary(std::u16string_view fileName) {
  WCHAR dir[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  // 0 means failure, and MAX_PATH or more that the folder did not fit.
  if (n == 0 || n >= MAX_PATH) return false;
  return RemoveFile(std::u16string(dir) + u"\\" + std::u16string(fileName));
}

}  // namespace hlcs::standin::test
