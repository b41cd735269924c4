// Fuzz support: a snapshot of the machine's files outside the folders a run may write, to tell that a run wrote
// nowhere else.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "win/windows.h"

namespace hlcs::fuzz {

inline std::u16string Folded(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c += 32;
  return s;
}

// Under - the path is the folder or lies below it, without regard to ASCII case.
inline bool Under(const std::u16string& path, const std::u16string& folder) {
  const std::u16string p = Folded(path), f = Folded(folder);
  return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == u'\\');
}

// Snapshot - every file and folder below a folder that skip(path) does not pass over: path to size and write time.
template <class Skip>
void Snapshot(const std::u16string& folder, std::map<std::u16string, uint64_t>& out, const Skip& skip) {
  WIN32_FIND_DATAW fd{};
  HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::u16string name(fd.cFileName);
    if (name == u"." || name == u"..") continue;
    const std::u16string path = folder + u"\\" + name;
    if (skip(path)) continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out[path + u"\\"] = 0;
      Snapshot(path, out, skip);
    } else {
      out[path] = (uint64_t(fd.nFileSizeHigh) << 32 | fd.nFileSizeLow) ^ (uint64_t(fd.ftLastWriteTime.dwLowDateTime) << 20);
    }
  } while (FindNextFileW(find, &fd));
  FindClose(find);
}

}  // namespace hlcs::fuzz
