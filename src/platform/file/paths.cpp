// Path names: full paths, the temporary folder and temporary file names.
#include <sys/stat.h>

#include <cstdio>

#include "file/file_internal.h"
#include "sysinfo/identity.h"
#include "win/kernel.h"

using namespace hlcs::file;

namespace {

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

// Copies text with its terminator when it fits: returns its length; else the size it needs
// (terminator included) and leaves the buffer alone.
DWORD CopyOut(const std::u16string& text, DWORD size, LPWSTR buffer) {
  if (!buffer || size < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

}  // namespace

HLCSAPI DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart) {
  if (lpFilePart) *lpFilePart = nullptr;
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string_view name(lpFileName);
  if (name.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::u16string full;
  if (!hlcs::FullWinPath(name, full)) return 0;
  // A name that ends with a separator names a folder: the result keeps the separator.
  if (IsSep(name.back()) && full.back() != u'\\') full += u'\\';
  DWORD n = CopyOut(full, nBufferLength, lpBuffer);
  if (n == full.size() && lpFilePart) {
    size_t sep = full.find_last_of(u'\\');
    if (sep != std::u16string::npos && sep + 1 < full.size()) *lpFilePart = lpBuffer + sep + 1;
  }
  return n;
}

HLCSAPI DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  // The temporary folder of the calling thread's user profile; it is made when missing. A user name that is no path
  // component has none.
  const std::u16string profile = hlcs::ProfileDirOf(hlcs::ThreadUserName());
  if (profile.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::u16string path = profile + u"\\AppData\\Local\\Temp\\";
  std::string host;
  if (hlcs::MapPath(path, host)) hlcs::MakeHostDirs(host);
  return CopyOut(path, nBufferLength, lpBuffer);
}

HLCSAPI UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string base(lpPathName);
  std::string dirHost;
  struct stat st;
  if (!hlcs::MapPath(base.empty() ? u"." : base, dirHost) || stat(dirHost.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  if (!base.empty() && !IsSep(base.back())) base += u'\\';
  std::u16string prefix = lpPrefixString ? std::u16string(lpPrefixString).substr(0, 3) : std::u16string();
  auto nameFor = [&](UINT n) {
    char hex[8];
    snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
    return base + prefix + hlcs::FromUtf8(hex) + u".TMP";
  };
  auto finish = [&](const std::u16string& name, UINT result) -> UINT {
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    std::copy(name.begin(), name.end(), lpTempFileName);
    lpTempFileName[name.size()] = 0;
    return result;
  };
  if (uUnique != 0) return finish(nameFor(uUnique), uUnique);

  // Try numbers from the clock onwards until a new file can be created.
  UINT start = GetTickCount() & 0xFFFFu;
  for (UINT i = 0; i < 0x10000u; ++i) {
    UINT n = (start + i) & 0xFFFFu;
    if (n == 0) continue;
    std::u16string name = nameFor(n);
    if (name.size() >= MAX_PATH) return finish(name, 0);
    std::string host;
    if (!MapFilePath(name.c_str(), host)) return 0;
    bool existed = false;
    auto f = OpenFileObject(host, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, existed);
    if (f) return finish(name, n);
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
