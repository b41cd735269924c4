// Fuzz support: whole files of the emulated machine written and read, and a snapshot of every file outside the
// folders a target may write, to prove it wrote nowhere else.
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "win/windows.h"

namespace hlcs::fuzz {

inline std::u16string Folded(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c += 32;
  return s;
}

// Under - the path is the folder or lies inside it (ignoring case).
inline bool Under(const std::u16string& path, const std::u16string& folder) {
  const std::u16string p = Folded(path), f = Folded(folder);
  return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == u'\\');
}

using FileSnapshot = std::map<std::u16string, uint64_t>;

// Snapshot - every file and folder below folder but those under an allowed path: path to size and write time.
inline void Snapshot(const std::u16string& folder, const std::vector<std::u16string>& allowed, FileSnapshot& out) {
  WIN32_FIND_DATAW fd{};
  HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::u16string name(fd.cFileName);
    if (name == u"." || name == u"..") continue;
    const std::u16string path = folder + u"\\" + name;
    bool skip = false;
    for (const std::u16string& a : allowed) skip = skip || Under(path, a);
    if (skip) continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out[path + u"\\"] = 0;
      Snapshot(path, allowed, out);
    } else {
      out[path] = (uint64_t(fd.nFileSizeHigh) << 32 | fd.nFileSizeLow) ^ (uint64_t(fd.ftLastWriteTime.dwLowDateTime) << 20);
    }
  } while (FindNextFileW(find, &fd));
  FindClose(find);
}

// InputPart - the input's bytes [from, to), behind a well-formed start when prefixed.
inline std::string InputPart(const uint8_t* data, size_t from, size_t to, bool prefixed, const std::string& prefix) {
  return (prefixed ? prefix : std::string()) + std::string(reinterpret_cast<const char*>(data) + from, to - from);
}

inline void WriteWindowsFile(const std::u16string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

// ReadWindowsFile - the file's bytes; the process ends when it cannot be read.
inline std::string ReadWindowsFile(const std::u16string& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) abort();
  const DWORD size = GetFileSize(h, nullptr);
  std::string out(size == INVALID_FILE_SIZE ? 0 : size, '\0');
  DWORD read = 0;
  ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &read, nullptr);
  CloseHandle(h);
  out.resize(read);
  return out;
}

}  // namespace hlcs::fuzz
