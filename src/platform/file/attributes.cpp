// File attributes: read-only in the host permission bits, the other bits in a per-folder store.
//
// The store is the file ".hlcs-attrs" in each folder, one row a line:
//   <attribute bits in hex> <blank> <host name of the entry> LF
// A row exists only for entries whose bits differ from the default (ARCHIVE for files, none for
// folders). Readers take a shared lock on the store, writers an exclusive one.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "file/file_internal.h"
#include "win/kernel.h"

namespace hlcs::file {
namespace {

constexpr DWORD kFileStoredBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_TEMPORARY;
constexpr DWORD kDirStoredBits = kFileStoredBits | FILE_ATTRIBUTE_READONLY;

using Rows = std::map<std::string, DWORD>;

std::string StorePathOf(const std::string& hostPath) { return ParentOf(hostPath) + "/" + kAttrStoreName; }

// Reads the whole store from an open descriptor.
Rows ParseStore(int fd) {
  std::string text;
  char buf[4096];
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    at += n;
  }
  Rows rows;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    size_t blank = line.find(' ');
    if (blank == std::string::npos || blank == 0 || blank + 1 >= line.size()) continue;
    std::string hex = line.substr(0, blank);
    char* stop = nullptr;
    unsigned long bits = strtoul(hex.c_str(), &stop, 16);
    if (!stop || *stop) continue;
    rows[line.substr(blank + 1)] = static_cast<DWORD>(bits);
  }
  return rows;
}

bool WriteStore(int fd, const Rows& rows) {
  std::string text;
  char hex[16];
  for (const auto& [name, bits] : rows) {
    snprintf(hex, sizeof hex, "%x ", bits);
    text += hex;
    text += name;
    text += '\n';
  }
  if (ftruncate(fd, 0) != 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Changes one row of a folder's store under its exclusive lock; a missing value removes it.
bool UpdateRow(const std::string& hostPath, const DWORD* bits) {
  std::string store = StorePathOf(hostPath);
  std::string name = BaseOf(hostPath);
  if (name.find('\n') != std::string::npos) return bits == nullptr;
  int fd = open(store.c_str(), bits ? (O_RDWR | O_CREAT | O_CLOEXEC) : (O_RDWR | O_CLOEXEC), 0666);
  if (fd < 0) return bits == nullptr && errno == ENOENT;
  flock(fd, LOCK_EX);
  Rows rows = ParseStore(fd);
  bool changed;
  if (bits) {
    auto it = rows.find(name);
    changed = it == rows.end() || it->second != *bits;
    rows[name] = *bits;
  } else {
    changed = rows.erase(name) > 0;
  }
  bool ok = !changed || WriteStore(fd, rows);
  close(fd);  // releases the lock
  return ok;
}

}  // namespace

bool IsReadOnlyMode(const struct stat& st) { return !S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0; }

bool SetReadOnlyMode(const std::string& hostPath, bool readOnly) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  mode_t want = readOnly ? (mode & ~0222) : (mode | 0200);
  return want == mode || chmod(hostPath.c_str(), want) == 0;
}

DWORD StoredAttributes(const std::string& hostPath, bool isDir) {
  DWORD fallback = isDir ? 0 : FILE_ATTRIBUTE_ARCHIVE;
  int fd = open(StorePathOf(hostPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fallback;
  flock(fd, LOCK_SH);
  Rows rows = ParseStore(fd);
  close(fd);
  auto it = rows.find(BaseOf(hostPath));
  return it == rows.end() ? fallback : it->second & (isDir ? kDirStoredBits : kFileStoredBits);
}

bool StoreAttributes(const std::string& hostPath, bool isDir, DWORD bits) {
  bits &= isDir ? kDirStoredBits : kFileStoredBits;
  DWORD fallback = isDir ? 0 : FILE_ATTRIBUTE_ARCHIVE;
  return UpdateRow(hostPath, bits == fallback ? nullptr : &bits);
}

void MoveAttributes(const std::string& from, const std::string& to) {
  struct stat st;
  bool isDir = !to.empty() && stat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  DWORD bits = to.empty() ? 0 : StoredAttributes(from, isDir);
  UpdateRow(from, nullptr);
  if (!to.empty()) StoreAttributes(to, isDir, bits);
}

DWORD AttributesOf(const std::string& hostPath, const struct stat& st, bool isLink) {
  bool isDir = S_ISDIR(st.st_mode);
  DWORD attrs = StoredAttributes(hostPath, isDir);
  if (isDir) attrs |= FILE_ATTRIBUTE_DIRECTORY;
  if (IsReadOnlyMode(st)) attrs |= FILE_ATTRIBUTE_READONLY;
  if (isLink) attrs |= FILE_ATTRIBUTE_REPARSE_POINT;
  return attrs == 0 ? FILE_ATTRIBUTE_NORMAL : attrs;
}

}  // namespace hlcs::file

using namespace hlcs::file;

namespace {

// Looks a path up for the attribute calls: its host path and stat, or false with the last error.
// A path that exists as written is settled by its one look; others are mapped through the disk.
bool LookUp(LPCWSTR name, std::string& host, struct stat& st, bool& isLink) {
  struct stat lst;
  if (!MapFilePath(name, host, true)) return false;
  if (lstat(host.c_str(), &lst) != 0) {
    if (!MapFilePath(name, host)) return false;
    if (lstat(host.c_str(), &lst) != 0) {
      SetErrnoError(errno, host);
      return false;
    }
  }
  isLink = S_ISLNK(lst.st_mode);
  if (!isLink || stat(host.c_str(), &st) != 0) st = lst;
  return true;
}

}  // namespace

HLCSAPI DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  std::string host;
  struct stat st;
  bool isLink = false;
  if (!LookUp(lpFileName, host, st, isLink)) return INVALID_FILE_ATTRIBUTES;
  return AttributesOf(host, st, isLink);
}

HLCSAPI BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                         LPVOID lpFileInformation) {
  if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string host;
  struct stat st;
  bool isLink = false;
  if (!LookUp(lpFileName, host, st, isLink)) return FALSE;
  Times t;
  TimesOfPath(host, t);
  auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
  out->dwFileAttributes = AttributesOf(host, st, isLink);
  out->ftCreationTime = ToFileTime(t.creation);
  out->ftLastAccessTime = ToFileTime(t.access);
  out->ftLastWriteTime = ToFileTime(t.write);
  ULONGLONG size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
  out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  out->nFileSizeLow = static_cast<DWORD>(size);
  return TRUE;
}

HLCSAPI BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  std::string host;
  struct stat st;
  bool isLink = false;
  if (!LookUp(lpFileName, host, st, isLink)) return FALSE;
  bool isDir = S_ISDIR(st.st_mode);
  // FILE_ATTRIBUTE_NORMAL means "no attributes"; DIRECTORY and other kinds cannot be set here.
  DWORD bits = dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY);
  if (!isDir && !SetReadOnlyMode(host, (bits & FILE_ATTRIBUTE_READONLY) != 0)) {
    SetErrnoError(errno, host);
    return FALSE;
  }
  if (!StoreAttributes(host, isDir, bits)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}
