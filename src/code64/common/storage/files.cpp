// File tests and copies with attribute handling, and the copy of installer files from the driver directory.
#include "storage/files.h"

#include <climits>

#include "base/file_names.h"
#include "base/memory.h"
#include "storage/paths.h"
#include "storage/platform_services.h"
#include "storage/printer_info.h"

namespace hlcs::core {


namespace {

// Two scratch path buffers from the heap, freed on every way out.
class PathPair {
 public:
  PathPair()
      : a_(static_cast<char16_t*>(AllocZero(kPathChars * sizeof(char16_t)))),
        b_(static_cast<char16_t*>(AllocZero(kPathChars * sizeof(char16_t)))) {}
  ~PathPair() {
    FreeMem(a_);
    FreeMem(b_);
  }
  PathPair(const PathPair&) = delete;
  PathPair& operator=(const PathPair&) = delete;
  bool ok() const { return a_ && b_; }
  char16_t* first() const { return a_; }
  char16_t* second() const { return b_; }

 private:
  char16_t* a_;
  char16_t* b_;
};

bool LastWriteTime(const char16_t* path, uint64_t* out) {
  HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME ft{};
  BOOL ok = GetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
  *out = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return ok != FALSE;
}

// ReplaceTarget - deletes an existing target and copies the source over it.
int ReplaceTarget(const char16_t* source, const char16_t* target) {
  if (FileExists(target)) DeleteFileForce(target);
  return CopyFileWithAttributes(source, target, 0);
}

// CopyMissing - mode 1: copies only when the target is missing.
int CopyMissing(const char16_t* source, const char16_t* target) {
  if (!FileExists(source)) return 0;
  if (FileExists(target)) return 1;
  return CopyFileWithAttributes(source, target, 0);
}

const DRIVER_INFO_3W* CachedDriverInfo(const SettingsSession* s, DRIVER_INFO_3W* scratch) {
  return SessionDriverInfo(s, scratch) ? scratch : nullptr;
}

}  // namespace

int FileExists(const char16_t* path) {
  if (!path) return 0;
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  return 1;
}

int DeleteFileForce(const char16_t* path) {
  if (!path) return 0;
  if (!SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL)) return 0;
  // The delete's own answer, not 1 once the attributes are cleared: a file that stays (open elsewhere) is not gone.
  return DeleteFileW(path) ? 1 : 0;
}

int CopyFileWithAttributes(const char16_t* source, const char16_t* target, int failIfExists) {
  if (!source || !target) return 0;
  if (!CopyFileW(source, target, failIfExists)) return 0;
  if (!SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL)) return 0;
  return SetFileAttributesW(target, FILE_ATTRIBUTE_ARCHIVE) ? 1 : 0;
}

int CompareFileTimes(const char16_t* first, const char16_t* second, int mode) {
  if (!first || !second || (mode != 0 && mode != 1)) return 0;
  uint64_t a = 0, b = 0;
  if (!LastWriteTime(first, &a) || !LastWriteTime(second, &b)) return 0;
  return mode == 0 ? a == b : a <= b;
}

int ReadFileBytes(HANDLE file, void* buffer, uint32_t count) {
  if (!buffer || count > static_cast<uint32_t>(INT_MAX)) return -1;
  DWORD read = 0;
  if (!ReadFile(file, buffer, count, &read, nullptr)) return -1;
  // The bytes read, not the count asked: past the end of a short file the buffer holds nothing of the file.
  return static_cast<int>(read);
}

int CopyDriverFile(SettingsSession* s, const char16_t* name, const char16_t* sourceName, int mode) {
  if (!name || !s) return 0;
  PathPair paths;
  if (!paths.ok()) return 0;
  char16_t* source = paths.first();
  char16_t* target = paths.second();
  DRIVER_INFO_3W scratch;
  DriverDirFileEx(source, kPathChars, sourceName ? sourceName : name, s->printer, CachedDriverInfo(s, &scratch));
  SystemDirFile(target, kPathChars, name);
  if (!source[0] || !target[0]) return 0;
  if (hlcs_wcsicmp(source, target) == 0) return 1;
  if (mode == 1) return CopyMissing(source, target);
  if (FileExists(source) && CompareFileTimes(source, target, 1) == 0) return ReplaceTarget(source, target);
  return 0;
}

int CopyDriverFileTo(SettingsSession* s, const char16_t* target, const char16_t* sourceName, int mode) {
  return CopyDriverFileToPath(s, target, sourceName, mode, 0);
}

int CopyDriverFileToPath(SettingsSession* s, const char16_t* target, const char16_t* sourceName, int mode,
                         int compareMode) {
  if (!target || !target[0] || !s) return 0;
  if (target[1] != u':') return CopyDriverFile(s, target, sourceName, mode);
  PathPair paths;
  if (!paths.ok()) return 0;
  char16_t* source = paths.first();
  DRIVER_INFO_3W scratch;
  DriverDirFileEx(source, kPathChars, sourceName ? sourceName : FindFileNamePart(target), s->printer,
                  CachedDriverInfo(s, &scratch));
  if (!source[0]) return 0;
  if (hlcs_wcsicmp(source, target) == 0) return 1;
  if (mode == 1) return CopyMissing(source, target);
  if (FileExists(source) && CompareFileTimes(source, target, compareMode) == 0) return ReplaceTarget(source, target);
  return 0;
}

}  // namespace hlcs::core
