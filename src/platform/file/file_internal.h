// Internals shared by the files-and-folders service: open files, attributes, share modes, times.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <memory>
#include <string>
#include <string_view>

#include "internal/handle.h"
#include "internal/sysroot.h"
#include "win/file.h"

namespace hlcs::file {

// The per-folder file that keeps the attributes the host cannot (hidden, system, archive,
// and read-only of folders). Listings skip it; Windows names never reach it.
inline constexpr const char* kAttrStoreName = ".hlcs-attrs";

// An open file or folder. The descriptor closes with the last reference, so a call that
// still holds the object keeps a valid descriptor while another thread closes the handle.
struct FileObject : KernelObject {
  int fd = -1;
  bool canRead = false;
  bool canWrite = false;
  bool canSetTimes = false;  // FILE_WRITE_ATTRIBUTES or a write right
  bool isDir = false;
  long long knownSize = -1;  // the size, when the open found it and no handle may change it (-1: ask the file)
  std::string host;
  ~FileObject() override;
};

// MapFilePath - the host path of a caller's Windows file name; false with the last error set
// (ERROR_PATH_NOT_FOUND for NULL, ERROR_ACCESS_DENIED for the attribute store itself). asWritten
// gives the path as MapPathAsWritten spells it, without looking at the disk.
bool MapFilePath(LPCWSTR name, std::string& host, bool asWritten = false);

// The last error for errno after a host call on hostPath. ENOENT gives ERROR_FILE_NOT_FOUND when
// the parent folder exists, else ERROR_PATH_NOT_FOUND.
void SetErrnoError(int err, const std::string& hostPath);

// Host path helpers.
std::string ParentOf(const std::string& hostPath);
std::string BaseOf(const std::string& hostPath);
bool IsAttrStorePath(const std::string& hostPath);

// OpenFileObject - opens or creates a host file with Windows access, sharing and disposition rules.
// existed tells whether the file was there before. Null with the last error set on failure. missingError, when
// not ERROR_SUCCESS, tells that the file is known missing and is the error an open of an existing file then gets.
std::shared_ptr<FileObject> OpenFileObject(const std::string& host, DWORD access, DWORD share, DWORD disposition,
                                           DWORD flagsAndAttributes, bool& existed,
                                           DWORD missingError = ERROR_SUCCESS);

// OpenExistingAsWritten - the usual open of a file that exists exactly as written (OPEN_EXISTING or
// OPEN_ALWAYS of a regular file): opened first and then looked at, which saves the lookups of the
// general path. Null with *settled false when the general path must decide (nothing was changed);
// null with *settled true is a failure with the last error set.
std::shared_ptr<FileObject> OpenExistingAsWritten(const std::string& host, DWORD access, DWORD share,
                                                  DWORD disposition, bool* settled);

// Share modes, kept as byte-range locks on each open description so that they hold within the
// process and across processes alike.
bool AcquireShare(int fd, bool wantRead, bool wantWrite, DWORD share);
// True when some open of the file does not share delete (deleting or renaming it must fail).
bool DeleteDenied(const std::string& hostPath);

// Attributes.
bool IsReadOnlyMode(const struct stat& st);
bool SetReadOnlyMode(const std::string& hostPath, bool readOnly);
// The full Win32 attributes of an existing host path (st from stat of it).
DWORD AttributesOf(const std::string& hostPath, const struct stat& st, bool isLink);
// The stored (non-host) attribute bits of a path, or the default (ARCHIVE for files, 0 for folders).
DWORD StoredAttributes(const std::string& hostPath, bool isDir);
// Records the stored bits of a path; the default removes its row.
bool StoreAttributes(const std::string& hostPath, bool isDir, DWORD bits);
// Carries the stored row of a renamed path to its new name (removes it when to is empty).
void MoveAttributes(const std::string& from, const std::string& to);

// Times.
ULONGLONG TicksFromTimespec(const struct timespec& ts);
struct timespec TimespecFromTicks(ULONGLONG ticks);
inline FILETIME ToFileTime(ULONGLONG t) {
  return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}
inline ULONGLONG FromFileTime(const FILETIME& f) {
  return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}
// Creation, last-access and last-write times of an open descriptor or a path.
struct Times {
  ULONGLONG creation = 0, access = 0, write = 0;
};
bool TimesOfFd(int fd, Times& out);
bool TimesOfPath(const std::string& hostPath, Times& out);

}  // namespace hlcs::file
