// The paths of the driver's own files (model INI, installer INIs, help file, common resource library, a printer's
// settings INI) and the printer names its INI sections go by. Every path fits kPathChars characters; one that would
// not comes back empty.
#include "setup/driver_paths.h"

#include <cstring>

#include "base/file_names.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "core_variant.h"
#include "rules/model_queries.h"
#include "rules/resource_library.h"
#include "session_state.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/language.h"
#include "storage/paths.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Builds full paths by joining file names to the driver directory, the data folder or a system
// directory. Functions returning a const pointer write into buffers held by the session, so the
// next call of the same function overwrites the text and a caller that keeps it must copy it.
// Functions given just a printer handle fill the caller's buffer and take model names from the
// session template. Names are appended to the driver directory without a separator, so that
// directory has to end in a backslash; the other folders get one in the join.
constexpr char16_t kInstallerIniName[] = u"HLCS.ini";

// The first character is tested before the second, so an empty string is not read past its
// terminator.
bool IsDrivePath(const char16_t* path) { return path && path[0] && path[1] == u':'; }

// For the functions that have no session of their own; the session template and its modelInfo must
// exist before they are called.
const ModelInfo& TemplateModel() { return *GetSessionTemplate()->modelInfo; }

// A model file name unchanged when it has a drive, else joined to the directory.
bool ModelFilePath(char16_t* out, const char16_t* dir, const char16_t* name) {
  if (IsDrivePath(name)) return JoinTexts(out, kPathChars, name);
  return JoinTexts(out, kPathChars, dir, name);
}

}  // namespace

const char16_t* GetDriverDirOfInfo(SettingsSession* s, const DRIVER_INFO_3W* info3) {
  if (!s || !s->work) return nullptr;
  GetDriverDirOfPrinterEx(s->printer, s->work->driverDir, kPathChars, info3);
  return s->work->driverDir;
}

// Overwrites two session buffers, driverDir and modelIniPath, so earlier pointers to either now
// show the new text.
const char16_t* GetModelIniPathEx(SettingsSession* s, const DRIVER_INFO_3W* info3) {
  const char16_t* dir = GetDriverDirOfInfo(s, info3);
  if (!dir) return nullptr;
  char16_t path[kPathChars];
  ModelFilePath(path, dir, s->modelInfo->Text(ModelSlot::ModelIniName));
  CopyTextBounded(s->work->modelIniPath, kPathChars, path);
  return s->work->modelIniPath;
}

namespace {

int ReadDefaultRst(char16_t* buffer, SettingsSession* s, const char16_t* ini) {
  if (!buffer) return 0;
  // Emptied before anything can fail, so a missing INI leaves an empty text and not an old one.
  buffer[0] = 0;
  if (!ini) return 0;
  IniGetString(GetLanguageCode(s), u"DefaultRst", u"", buffer, kPathChars, ini);
  // The drive test is on the INI's path, not on the value read, which may be a bare file name for
  // MakeDriverRelativePath to complete. With an INI path that has no drive, the result is 0
  // although the buffer may hold text.
  return buffer[0] && IsDrivePath(ini) ? 1 : 0;
}

}  // namespace

int GetModelDefaultRst(char16_t* buffer, SettingsSession* s) { return ReadDefaultRst(buffer, s, GetModelIniPath(s)); }

int GetModelDefaultRstEx(char16_t* buffer, SettingsSession* s, const DRIVER_INFO_3W* info3) {
  return ReadDefaultRst(buffer, s, GetModelIniPathEx(s, info3));
}

int GetInstallerIniPathInto(char16_t* buffer, uint32_t capacity) {
  // A buffer below kPathChars is refused outright, even if this path would fit.
  if (!buffer || capacity < kPathChars) return 0;
  char16_t system[kPathChars] = {};
  const UINT n = GetSystemDirectoryW(system, kPathChars);
  return n && JoinTexts(buffer, capacity, system, u"\\", kInstallerIniName) ? 1 : 0;
}

const char16_t* GetDriverInstallerIniPath(SettingsSession* s) {
  LibrarySessionState* state = SessionState(s);
  const char16_t* dir = state ? GetDriverDir(s) : nullptr;
  if (!dir) return nullptr;
  JoinTexts(state->driverInstallerIniPath, kPathChars, dir, s->modelInfo->Text(ModelSlot::InstallerIniName));
  return state->driverInstallerIniPath;
}

int GetDriverIniPath(HANDLE printer, char16_t* buffer) {
  if (!buffer) return 0;
  char16_t dir[kPathChars] = {};
  const char16_t* name = TemplateModel().Text(ModelSlot::ModelIniName);
  // A model name with its own drive makes the directory unnecessary: it stays empty and
  // ModelFilePath ignores it.
  if (!IsDrivePath(name)) GetDriverDirOfPrinter(printer, dir, kPathChars);
  return ModelFilePath(buffer, dir, name) ? 1 : 0;
}

int GetDriverDirFilePath(HANDLE printer, char16_t* buffer, const char16_t* name) {
  if (!buffer || !name) return 0;
  char16_t dir[kPathChars] = {};
  GetDriverDirOfPrinter(printer, dir, kPathChars);
  return JoinTexts(buffer, kPathChars, dir, name) ? 1 : 0;
}

const char16_t* GetHelpFilePath(SettingsSession* s) {
  LibrarySessionState* state = SessionState(s);
  const char16_t* dir = state ? GetDriverDir(s) : nullptr;
  if (!dir) return nullptr;
  char16_t* out = state->helpFilePath;
  char16_t help[kPathChars] = {};
  if (GetHelpFileName(s, help, sizeof help)) {
    // Only the file name of the value is used, so a value with folders in it still leads into the
    // driver directory.
    JoinTexts(out, kPathChars, dir, FindFileNamePart(help));
    return out;
  }
  // Without the value: the resource library's path with the extension "hlp".
  CopyTextBounded(out, kPathChars, GetResourceDllPath(s));
  const size_t n = WideLength(out);
  // Overwrites the last three characters in place, so that name.dll becomes name.hlp; this needs a
  // three-letter extension. A text shorter than that gives the driver directory alone.
  if (n >= 3) std::memcpy(out + n - 3, u"hlp", 3 * sizeof(char16_t));
  else JoinTexts(out, kPathChars, dir);
  return out;
}

const char16_t* GetCommonResourceDllPath(SettingsSession* s) {
  LibrarySessionState* state = SessionState(s);
  const char16_t* dir = state ? GetDriverDir(s) : nullptr;
  if (!dir) return nullptr;
  char16_t* out = state->commonResourcePath;
  const char16_t* name = GetUiResDllName(s);
  // A name with a folder part is refused, which keeps the library inside the driver directory. The
  // caller then gets an empty text; null is kept for a missing session state or directory.
  if (!name || !IsPlainFileName(name) || !JoinTexts(out, kPathChars, dir, name)) {
    out[0] = 0;
    return out;
  }
  // The positions count from the end of the path: ABCDEFGH.DLL becomes ABCDCFXX.DLL. The length
  // test is on the name, not the path, so the three writes cannot land in the directory part.
  const size_t n = WideLength(out);
  const size_t nameLength = WideLength(name);
  if (nameLength >= 8) {  // an eight-plus-three name: the fifth character 'C', the seventh and eighth 'X'
    out[n - 8] = u'C';
    out[n - 6] = u'X';
    out[n - 5] = u'X';
  }
  return out;
}

uint32_t GetDataFolderOrSystemDirOf(char16_t* buffer, uint32_t capacity, HANDLE printer,
                                    const PRINTER_INFO_2W* info2) {
  // Before NT 5 the printer and its record play no part: the system directory serves them all.
  if (IsNt5OrLater()) return GetDataFolderOfPrinterEx(buffer, capacity, printer, info2);
  return GetSystemDirectoryW(buffer, capacity);
}

int GetPrinterSettingsIniPath(char16_t* buffer, int, int perUser, HANDLE printer, const PRINTER_INFO_2W* info2) {
  if (!buffer) return 0;
  char16_t folder[kPathChars] = {};
  // Exactly 1 selects the user's folder; any other value means the data folder. The two unnamed
  // parameters have no effect.
  const uint32_t n = perUser == 1 ? GetUserIniFolderOfPrinterEx(folder, kPathChars, printer, info2)
                                  : GetDataFolderOrSystemDirOf(folder, kPathChars, printer, info2);
  if (!n || !folder[0]) return 0;
  return JoinTexts(buffer, kPathChars, folder, u"\\", TemplateModel().Text(ModelSlot::SettingsIniName)) ? 1 : 0;
}

// Without a printer name the buffer also stays as it was, so callers should empty it first and
// test it afterwards.
char16_t* GetConnectionPrinterNameFor(HANDLE printer, char16_t* buffer, uint32_t capacity,
                                      const PRINTER_INFO_2W* info2) {
  if (!buffer || !info2 || !info2->pPrinterName) return buffer;
  if (WideLength(info2->pPrinterName) >= capacity) return buffer;  // too long: the buffer stays as it was
  CopyTextBounded(buffer, capacity, info2->pPrinterName);
  // The buffer already holds the plain printer name at this point; the call gets it as its
  // starting text and works on it in place.
  GetConnectionPrinterName(printer, buffer, capacity);
  return buffer;
}

char16_t* GetConnectionPrinterNameOf(HANDLE printer, char16_t* buffer, uint32_t capacity) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  // Takes a null record, so a failed query needs no test here. The record can be freed right
  // after, as the name has been copied out.
  GetConnectionPrinterNameFor(printer, buffer, capacity, info);
  FreeMem(info);
  return buffer;
}

int GetPrinterInfoStringOrDefault(HANDLE printer, char16_t* buffer, uint32_t capacity) {
  if (!buffer || capacity == 0) return 0;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  const char16_t* name = info && info->pDriverName && info->pDriverName[0]
                             ? info->pDriverName
                             : TemplateModel().Text(ModelSlot::FallbackDriverName);
  // The name may point into the record, so the copy has to come before FreeMem.
  CopyTextBounded(buffer, capacity, name);
  FreeMem(info);
  return 1;
}

int GetWindowsFolder(char16_t* buffer, uint32_t capacity) {
  // Gives the shared Windows directory, even on a terminal server where GetWindowsDirectoryW may
  // return a private one for the user.
  GetSystemWindowsDirectoryW(buffer, capacity);
  return 1;
}

bool IsShellModulePath(const char16_t* path) {
  char16_t shell[kPathChars] = {};
  WindowsDirFile(shell, kPathChars, u"explorer.exe");
  // Compares the whole path without regard to case, so an explorer.exe in another folder does not
  // match. An empty shell path never matches.
  return path && shell[0] &&
         lstrcmpiW(reinterpret_cast<LPCWSTR>(path), reinterpret_cast<LPCWSTR>(shell)) == 0;
}

bool IsRunningInExplorer() {
  char16_t path[kPathChars] = {};
  const DWORD n = GetModuleFileNameW(nullptr, reinterpret_cast<LPWSTR>(path), kPathChars);
  // A length equal to the buffer size means the path was cut off, so it is not compared. The null
  // module above stands for the program's own file, not for this library.
  return n > 0 && n < kPathChars && IsShellModulePath(path);
}

void MakeUserFolderPath(char16_t* buffer, uint32_t capacity, const char16_t* fileName, HANDLE printer) {
  if (!buffer || !fileName || capacity == 0) return;
  char16_t folder[kPathChars] = {};
  // Any failure leaves an empty text, so callers can test the first character. With capacity 0 the
  // buffer is not touched, as there is no room for a terminator.
  if (!GetUserIniFolderOfPrinter(folder, kPathChars, printer) || !folder[0] ||
      !JoinTexts(buffer, capacity, folder, u"\\", fileName))
    buffer[0] = 0;
}

}  // namespace hlcs::ui
