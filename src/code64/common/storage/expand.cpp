// Expansion of file names written in installer and model INI files, the names of derived settings files and the
// system-path variables of stored paths.
#include "storage/expand.h"

#include "base/file_names.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "storage/identity.h"
#include "storage/paths.h"
#include "storage/printer_info.h"
#include "win/sysinfo.h"

namespace hlcs::core {
namespace {

// A zero-filled path buffer from the heap.
class PathBuffer {
 public:
  PathBuffer() : p_(static_cast<char16_t*>(AllocZero(kPathChars * sizeof(char16_t)))) {}
  ~PathBuffer() { FreeMem(p_); }
  PathBuffer(const PathBuffer&) = delete;
  PathBuffer& operator=(const PathBuffer&) = delete;
  char16_t* get() const { return p_; }

 private:
  char16_t* p_;
};

// The expansion of a name on Windows 2000 and later into out (kPathChars characters).
void ExpandModern(SettingsSession* s, const char16_t* path, char16_t* out) {
  DRIVER_INFO_3W driverScratch;
  PRINTER_INFO_2W printerScratch;
  const DRIVER_INFO_3W* driver = SessionDriverInfo(s, &driverScratch) ? &driverScratch : nullptr;
  char16_t dir[kPathChars] = {};
  if (StartsWithNoCase(path, u"%windir%")) {
    GetDriverDirOfPrinterEx(s->printer, dir, kPathChars, driver);
    JoinTexts(out, kPathChars, dir, path + 8);
  } else if (StartsWithNoCase(path, u"%sysdir%")) {
    DataFolderFileEx(s, out, kPathChars, path + 8, SessionPrinterInfo(s, &printerScratch) ? &printerScratch : nullptr);
  } else if (StartsWithNoCase(path, u"..\\")) {
    ExpandParentRelativePath(out, kPathChars, path);
  } else {
    GetDriverDirOfPrinterEx(s->printer, dir, kPathChars, driver);
    JoinTexts(out, kPathChars, dir, StartsWithNoCase(path, u".\\") ? path + 2 : path);
  }
}

// The expansion before Windows 2000: the Windows or the system directory, "\" and the text.
void ExpandLegacy(const char16_t* path, char16_t* out) {
  bool windows = StartsWithNoCase(path, u"%windir%");
  const char16_t* rest = path;
  if (windows || StartsWithNoCase(path, u"%sysdir%")) rest = path + 8;
  else if (StartsWithNoCase(path, u".\\")) rest = path + 2;
  char16_t dir[kPathChars];
  UINT n = windows ? GetWindowsDirectoryW(dir, kPathChars) : GetSystemDirectoryW(dir, kPathChars);
  if (n == 0 || n >= kPathChars) return;
  JoinTexts(out, kPathChars, dir, u"\\", rest);
}

// DerivedName - folder, "\" and the name's file-name part with its extension replaced.
int DerivedName(char16_t* buffer, const char16_t* folder, const char16_t* name, const char16_t* extension) {
  char16_t part[kPathChars];
  if (!ReplaceExtension(part, FindFileNamePart(name), extension)) return 0;
  return JoinTexts(buffer, kPathChars, folder, u"\\", part) ? 1 : 0;
}

}  // namespace

int ExpandDriverPath(SettingsSession* s, char16_t* path, uint32_t size) {
  if (!path || !s || size == 0) return 0;
  if (path[0] && path[1] == u':') return 1;
  if (WideLength(path) >= kPathChars) return 0;
  PathBuffer out;
  if (!out.get()) return 0;
  if (IsNt5OrLater())
    ExpandModern(s, path, out.get());
  else ExpandLegacy(path, out.get());
  if (!out.get()[0] || WideLength(out.get()) >= size) {
    path[0] = 0;
    return 0;
  }
  CopyTextBounded(path, size, out.get());
  return 1;
}

int ExpandDriverFilePath(SettingsSession* s, char16_t* path, uint32_t size) {
  return ExpandDriverPath(s, path, size) && HasShortExtension(path) ? 1 : 0;
}

char16_t* ExpandParentRelativePath(char16_t* buffer, uint32_t size, const char16_t* text) {
  if (!buffer || size == 0) return buffer;
  char16_t rest[kPathChars];
  int levels = 0;
  const char16_t* p = text ? text : u"";
  while (StartsWithNoCase(p, u"..\\")) p += 3, ++levels;
  CopyTextBounded(rest, kPathChars, p);
  buffer[0] = 0;
  char16_t system[kPathChars];
  UINT n = GetSystemDirectoryW(system, kPathChars);
  if (n == 0 || n >= kPathChars) return buffer;
  // Walk back from the end to the levels-th backslash.
  size_t kept = n;
  int found = 0;
  while (found < levels && kept > 0) {
    --kept;
    if (system[kept] == u'\\') ++found;
  }
  if (found != levels || levels == 0) return buffer;
  if (size < WideLength(rest) + kept + 2) return buffer;
  system[kept] = 0;
  JoinTexts(buffer, size, system, u"\\", rest);
  return buffer;
}

int ReplaceExtension(char16_t* buffer, const char16_t* name, const char16_t* extension) {
  if (!buffer || !name || !extension || !name[0]) return 0;
  int extLength = 0;
  const char16_t* ext = FindExtension(name, &extLength);
  size_t keep = static_cast<size_t>(ext - name);
  if (keep + WideLength(extension) + 1 > kPathChars) {
    buffer[0] = 0;
    return 0;
  }
  char16_t head[kPathChars];
  for (size_t i = 0; i < keep; ++i) head[i] = name[i];
  head[keep] = 0;
  return JoinTexts(buffer, kPathChars, head, extension) ? 1 : 0;
}

int MakeRsdName(char16_t* buffer, const char16_t* name, uint32_t) { return ReplaceExtension(buffer, name, u"rsd"); }
int MakeRsqName(char16_t* buffer, const char16_t* name, uint32_t) { return ReplaceExtension(buffer, name, u"rsq"); }

int MakeRsrName(SettingsSession* s, char16_t* buffer, const char16_t* name, uint32_t) {
  if (!buffer || !name || !s || !s->work) return 0;
  PRINTER_INFO_2W printerScratch;
  DRIVER_INFO_3W driverScratch;
  const PRINTER_INFO_2W* printer = SessionPrinterInfo(s, &printerScratch) ? &printerScratch : nullptr;
  const DRIVER_INFO_3W* driver = SessionDriverInfo(s, &driverScratch) ? &driverScratch : nullptr;
  char16_t folder[kPathChars] = {};
  uint32_t n = (IsTerminalServerDriverCached(s->printer, driver) && !(s->work->kind & kKindNoUserIni))
                   ? GetUserIniFolderEx(s, folder, kPathChars, printer)
                   : GetDataFolderOrSystemDirEx(s, folder, kPathChars, printer);
  if (!n) return 0;
  return DerivedName(buffer, folder, name, u"rsr");
}

int MakeRsdNameInDataFolder(SettingsSession* s, char16_t* buffer, const char16_t* name, uint32_t) {
  if (!buffer || !name || !s) return 0;
  PathBuffer folder;
  if (!folder.get() || !GetDataFolder(s, folder.get(), kPathChars)) return 0;
  return DerivedName(buffer, folder.get(), name, u"rsq");
}

int ExpandSystemPathVars(const SettingsSession*, char16_t* path, int capacity) {
  if (!path) return 0;
  if (path[0] && path[1] == u':') return 1;
  const int length = lstrlenW(path);
  static constexpr char16_t kDrive[] = u"%SYSTEMDRIVE%";
  static constexpr char16_t kRoot[] = u"%SYSTEMROOT%";
  constexpr int kDriveLen = 13, kRootLen = 12;
  if (length >= static_cast<int>(kPathChars) || capacity <= 0) return 0;
  char16_t rest[kPathChars];
  char16_t dir[kPathChars];
  if (hlcs_wcsnicmp(path, kDrive, kDriveLen) == 0) {
    lstrcpynW(rest, path + kDriveLen, kPathChars);
    int restLen = lstrlenW(rest);
    UINT n = GetSystemDirectoryW(dir, kPathChars);
    if (n == 0 || n >= kPathChars || static_cast<int>(n) >= capacity || capacity < restLen + 4) {
      path[0] = 0;
      return 0;
    }
    dir[3] = 0;  // the drive root keeps its own backslash
    lstrcpyW(path, dir);
    lstrcatW(path, rest);
    return path[0] != 0;
  }
  if (hlcs_wcsnicmp(path, kRoot, kRootLen) == 0) {
    lstrcpynW(rest, path + kRootLen, kPathChars);
    int restLen = lstrlenW(rest);
    UINT n = GetWindowsDirectoryW(dir, kPathChars);
    if (n == 0 || n >= kPathChars || static_cast<int>(n) + 1 + restLen >= capacity) {
      path[0] = 0;
      return 0;
    }
    lstrcpyW(path, dir);
    lstrcatW(path, u"\\");
    lstrcatW(path, rest);
    return path[0] != 0;
  }
  return 0;
}

}  // namespace hlcs::core
