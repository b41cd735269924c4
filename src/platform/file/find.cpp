// FindFirstFileW / FindNextFileW / FindClose: folder listings matched against a wildcard pattern.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "file/file_internal.h"
#include "internal/export_guard.h"
#include "win/kernel.h"

using namespace hlcs::file;

namespace {

// A search: every matching entry, taken when the search starts.
struct FindObject : hlcs::KernelObject {
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

char16_t Upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return char16_t(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 32);  // Latin-1 letters
  return c;
}

// Matches a name against a pattern of '*' (any run) and '?' (one character), without regard to case.
bool Glob(std::u16string_view p, std::u16string_view n) {
  size_t pi = 0, ni = 0, starP = std::u16string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == u'?' || Upper(p[pi]) == Upper(n[ni]))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == u'*') {
      starP = pi++;
      starN = ni;
    } else if (starP != std::u16string_view::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  return pi == p.size();
}

// The pattern rules of Windows listings: "x.*" also matches "x" with no extension ("*.*"
// matches every name), and "x." matches only names without a dot.
bool PatternMatches(std::u16string_view p, std::u16string_view n) {
  if (Glob(p, n)) return true;
  if (p.size() >= 2 && p.substr(p.size() - 2) == u".*" && Glob(p.substr(0, p.size() - 2), n)) return true;
  if (p.size() >= 2 && p.back() == u'.' && p[p.size() - 2] != u'.' && n.find(u'.') == std::u16string_view::npos &&
      Glob(p.substr(0, p.size() - 1), n))
    return true;
  return false;
}

bool Fill(const std::string& host, const std::u16string& name, WIN32_FIND_DATAW& out) {
  struct stat lst, st;
  if (lstat(host.c_str(), &lst) != 0) return false;
  bool isLink = S_ISLNK(lst.st_mode);
  if (!isLink || stat(host.c_str(), &st) != 0) st = lst;
  memset(&out, 0, sizeof out);
  out.dwFileAttributes = AttributesOf(host, st, isLink);
  Times t;
  TimesOfPath(host, t);
  out.ftCreationTime = ToFileTime(t.creation);
  out.ftLastAccessTime = ToFileTime(t.access);
  out.ftLastWriteTime = ToFileTime(t.write);
  ULONGLONG size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
  out.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  out.nFileSizeLow = static_cast<DWORD>(size);
  std::copy(name.begin(), name.end(), out.cFileName);
  return true;
}

// Windows lists "." and ".." in every folder but a drive root.
bool IsDriveRoot(const std::string& dirHost) {
  std::u16string win;
  if (!hlcs::HostToWinPath(dirHost, win)) return true;
  if (win.size() <= 3) return true;
  if (win.rfind(u"\\\\", 0) == 0) return std::count(win.begin() + 2, win.end(), u'\\') <= 1;
  return false;
}

bool UpperLess(const std::u16string& a, const std::u16string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = Upper(a[i]), y = Upper(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace

namespace {

HANDLE FindFirst(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (!lpFileName || !lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string_view path(lpFileName);
  size_t sep = path.find_last_of(u"\\/");
  std::u16string_view dirPart = sep == std::u16string_view::npos ? std::u16string_view() : path.substr(0, sep + 1);
  std::u16string_view pattern = sep == std::u16string_view::npos ? path : path.substr(sep + 1);
  if (sep == std::u16string_view::npos && path.size() >= 2 && path[1] == u':') {
    dirPart = path.substr(0, 2);
    pattern = path.substr(2);
  }
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_shared<FindObject>();
  if (pattern.find_first_of(u"*?") == std::u16string_view::npos) {
    // No wildcard: the entry itself, under its name on disk.
    std::string host;
    if (!MapFilePath(std::u16string(path).c_str(), host)) return INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data;
    std::u16string name = hlcs::FromUtf8(BaseOf(host));
    if (name.size() >= MAX_PATH || !Fill(host, name, data)) {
      SetErrnoError(ENOENT, host);
      return INVALID_HANDLE_VALUE;
    }
    search->entries.push_back(data);
  } else {
    std::string dirHost;
    std::u16string dirWin = dirPart.empty() ? std::u16string(u".") : std::u16string(dirPart);
    if (!hlcs::MapPath(dirWin, dirHost)) return INVALID_HANDLE_VALUE;
    const std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dirHost.c_str()), closedir);  // closed however the listing ends
    if (!d) {
      // A folder that could not be read for memory is no empty or missing folder: the caller must tell them apart.
      SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    std::vector<std::pair<std::u16string, std::string>> names;  // Windows name, host path
    while (dirent* e = readdir(d.get())) {
      if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0 || strcmp(e->d_name, kAttrStoreName) == 0)
        continue;
      std::u16string name = hlcs::FromUtf8(e->d_name);
      if (name.size() < MAX_PATH && PatternMatches(pattern, name))
        names.emplace_back(std::move(name), dirHost + "/" + e->d_name);
    }
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return UpperLess(a.first, b.first); });
    if (!IsDriveRoot(dirHost)) {
      if (PatternMatches(pattern, u"..")) names.insert(names.begin(), {u"..", ParentOf(dirHost)});
      if (PatternMatches(pattern, u".")) names.insert(names.begin(), {u".", dirHost});
    }
    for (const auto& [name, host] : names) {
      WIN32_FIND_DATAW data;
      if (Fill(host, name, data)) search->entries.push_back(data);
    }
    if (search->entries.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
  }
  *lpFindFileData = search->entries[0];
  search->next = 1;
  return hlcs::RegisterHandle(search);
}

}  // namespace

HLCSAPI HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  return hlcs::Guarded(INVALID_HANDLE_VALUE, [&] { return FindFirst(lpFileName, lpFindFileData); });
}

HLCSAPI BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  auto search = hlcs::LookupHandle<FindObject>(hFindFile);
  if (!search) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *lpFindFileData = search->entries[search->next++];
  return TRUE;
}

HLCSAPI BOOL WINAPI FindClose(HANDLE hFindFile) {
  if (!hlcs::LookupHandle<FindObject>(hFindFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  hlcs::UnregisterHandle(hFindFile);
  return TRUE;
}
