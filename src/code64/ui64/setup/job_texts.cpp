// The job-header texts of the printer's help language, read from the string library named after the printer's help
// file, and the help file's name and language. The library is found through printer data a print server sets for
// its connections, so only the file-name part is used and the library is read as a data file, never run.
#include "setup/job_texts.h"

#include <cstring>

#include "base/file_names.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "setup/printer_data_values.h"
#include "storage/identity.h"
#include "storage/language.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint32_t kScratchChars = 1025;
constexpr char16_t kLibraryExtension[] = u"dll";

// The part after the last folder separator of either kind or drive colon.
const char16_t* BareName(const char16_t* name) {
  const char16_t* part = name;
  for (const char16_t* p = name; *p; ++p)
    if (*p == u'\\' || *p == u'/' || *p == u':') part = p + 1;
  return part;
}

}  // namespace

int ReadHelpFileNameOfPrinter(char16_t* buffer, uint32_t bytes, HANDLE printer) {
  if (!buffer || bytes == 0) return 0;
  return GetPrinterDataValue(printer, buffer, bytes, u"HelpFileName") ? 1 : 0;
}

int BuildHelpStringsDllPath(HANDLE printer, char16_t* path, uint32_t capacity) {
  if (!path || capacity == 0) return 0;
  std::memset(path, 0, capacity * sizeof(char16_t));
  if (!GetDriverDirOfPrinter(printer, path, capacity)) return 0;
  const uint32_t dirLength = static_cast<uint32_t>(WideLength(path));
  char16_t name[kPathChars] = {};
  // The value's last character stays 0 whatever it holds.
  ReadHelpFileNameOfPrinter(name, (kPathChars - 1) * sizeof(char16_t), printer);
  const char16_t* bare = BareName(name);
  int extLength = 0;
  const char16_t* ext = FindExtension(bare, &extLength);
  const uint32_t stemLength = static_cast<uint32_t>(ext - bare);
  const uint32_t needed = dirLength + stemLength + (sizeof kLibraryExtension / sizeof(char16_t));
  if (needed > capacity || needed > kPathChars) {
    path[0] = 0;
    return 0;
  }
  std::memcpy(path + dirLength, bare, stemLength * sizeof(char16_t));
  std::memcpy(path + dirLength + stemLength, kLibraryExtension, sizeof kLibraryExtension);
  return 1;
}

HMODULE LoadHelpStringsDll(HANDLE printer, HMODULE* library) {
  if (!library) return nullptr;
  if (*library) return *library;
  char16_t path[kPathChars];
  if (BuildHelpStringsDllPath(printer, path, kPathChars))
    *library = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  return *library;
}

int LoadHelpString(HANDLE printer, HMODULE* library, uint32_t stringId, char16_t* text, uint32_t capacity) {
  if (!text || capacity == 0) return 0;
  text[0] = 0;
  HMODULE module = LoadHelpStringsDll(printer, library);
  if (!module) return 0;
  const int n = LoadStringW(module, stringId, text, static_cast<int>(capacity));
  return n > 0 ? n : 0;
}

void FreeLibraryIfLoaded(HMODULE module) {
  if (module) FreeLibrary(module);
}

int LoadJobTexts(HANDLE printer, char16_t* const texts[kJobTextCount]) {
  if (!texts) return 0;
  HMODULE library = nullptr;
  int loaded = 0;
  for (int i = 0; i < kJobTextCount; ++i)
    if (LoadHelpString(printer, &library, kJobTextRows[i].stringId, texts[i], kJobTextChars) > 0) ++loaded;
  FreeLibraryIfLoaded(library);
  return loaded;
}

int GetDriverHelpFileName(HANDLE printer, char16_t* buffer, uint32_t capacity, SettingsSession* s) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = 0;
  DRIVER_INFO_3W own{};
  DRIVER_INFO_3W* fetched = nullptr;
  const DRIVER_INFO_3W* info = &own;
  if (!s || !SessionDriverInfo(s, &own)) {
    fetched = static_cast<DRIVER_INFO_3W*>(GetDriverInfo(s ? s->printer : printer, 3));
    info = fetched;
  }
  int ok = 0;
  const char16_t* help = info ? info->pHelpFile : nullptr;
  const char16_t* name = help ? FindFileNamePart(help) : nullptr;
  if (name && name != help && WideLength(name) < capacity) {  // the file-name part after a backslash
    CopyTextBounded(buffer, capacity, name);
    ok = 1;
  }
  FreeMem(fetched);
  return ok;
}

int WriteHelpFileName(SettingsSession* s) {
  if (!s || !s->work) return 0;
  char16_t* scratch = s->work->scratch;
  std::memset(scratch, 0, sizeof s->work->scratch);
  if (!GetDriverHelpFileName(s->printer, scratch, kScratchChars, s)) return 0;
  SetPrinterDataString(s->printer, scratch, static_cast<uint32_t>((WideLength(scratch) + 1) * sizeof(char16_t)),
                       u"HelpFileName");
  return 1;
}

int GetHelpFileLanguageIndex(SettingsSession* s) {
  char16_t name[kPathChars];
  if (!GetDriverHelpFileName(s ? s->printer : nullptr, name, kPathChars, s)) return 1;
  return GetLanguageIdOfFileName(s, name);
}

const char16_t* GetHelpFileLanguageCode(SettingsSession* s) {
  char16_t name[kPathChars];
  if (!GetDriverHelpFileName(s ? s->printer : nullptr, name, kPathChars, s)) return u"us";
  return GetLanguageCodeOfFileName(s, name);
}

}  // namespace hlcs::ui
