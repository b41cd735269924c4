// Printer identity (printer, connection, client-side-rendering and driver names, language code) and the
// locations of the settings INI, the model INI, the driver directory and the resource library.
#include "storage/identity.h"

#include "base/file_names.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "storage/language.h"
#include "storage/paths.h"
#include "storage/printer_info.h"
#include "win/sysinfo.h"

namespace hlcs::core {
namespace {

// Printer data of a connection: texts of at most 260 bytes, kept terminated.
constexpr DWORD kDsValueBytes = 260;

// ReadDsSpoolerText - printer data "DsSpooler"\value into out (131 characters, always terminated);
// false when the read fails or the text is empty.
bool ReadDsSpoolerText(HANDLE printer, const char16_t* value, char16_t (&out)[kDsValueBytes / 2 + 1]) {
  for (auto& c : out) c = 0;
  DWORD type = 0, needed = 0;
  if (GetPrinterDataExW(printer, u"DsSpooler", value, &type, reinterpret_cast<LPBYTE>(out), kDsValueBytes,
                        &needed) != ERROR_SUCCESS)
    return false;
  return out[0] != 0;
}

// PrinterInfoOf - the given PRINTER_INFO_2, else the session's cached one, else fetched into *owned.
const PRINTER_INFO_2W* PrinterInfoOf(const SettingsSession* s, const PRINTER_INFO_2W* given,
                                     PRINTER_INFO_2W* scratch, void** owned) {
  *owned = nullptr;
  if (given) return given;
  if (SessionPrinterInfo(s, scratch)) return scratch;
  *owned = GetPrinterInfo(s->printer, 2);
  return static_cast<const PRINTER_INFO_2W*>(*owned);
}

// BuildUserIniPath - the settings-INI path in the session cache: the model's name when it is a full path,
// else the name in the per-user folder (on a terminal server, unless the session asks for no per-user INI)
// or the data folder; the terminal-server test and the two folder lookups are given by the caller.
template <typename TerminalServer, typename UserFolder, typename DataFolder>
const char16_t* BuildUserIniPath(SettingsSession* s, TerminalServer terminalServer, UserFolder userFolder,
                                 DataFolder dataFolder) {
  char16_t* path = s->work->settingsIniPath;
  const char16_t* name = s->modelInfo->Text(ModelSlot::SettingsIniName);
  if (name && name[0] && name[1] == u':') {
    CopyTextBounded(path, kPathChars, name);
    return path;
  }
  char16_t folder[kPathChars] = {};
  uint32_t n = 0;
  if (terminalServer() && !(s->work->kind & kKindNoUserIni)) n = userFolder(folder, kPathChars);
  if (!n) n = dataFolder(folder, kPathChars);
  CopyTextBounded(path, kPathChars, folder);
  if (n) JoinTexts(path, kPathChars, path, u"\\", name);
  return path;
}

}  // namespace

void GetConnectionPrinterName(HANDLE printer, char16_t* name, uint32_t size) {
  if (!name || name[0] != u'\\' || name[1] != u'\\' || !IsVistaOrLater()) return;
  char16_t server[kDsValueBytes / 2 + 1], queue[kDsValueBytes / 2 + 1];
  if (!ReadDsSpoolerText(printer, u"shortServerName", server) || !ReadDsSpoolerText(printer, u"printerName", queue))
    return;
  if (WideLength(server) + WideLength(queue) + 3 >= size) return;
  JoinTexts(name, size, u"\\\\", server, u"\\");
  JoinTexts(name, size, name, queue);
}

const char16_t* GetPrinterName(SettingsSession* s) { return GetPrinterNameEx(s, nullptr); }

const char16_t* GetPrinterNameEx(SettingsSession* s, const PRINTER_INFO_2W* printerInfo2) {
  if (!s || !s->work) return nullptr;
  SessionWorkArea* w = s->work;
  if (!w->printerName[0]) {
    void* owned = nullptr;
    const PRINTER_INFO_2W* info = printerInfo2 ? printerInfo2 : static_cast<PRINTER_INFO_2W*>(owned = GetPrinterInfo(s->printer, 2));
    if (info && info->pPrinterName) CachePrinterIdentity(s, info);  // copies and converts the name
    FreeMem(owned);
  }
  return w->printerName;
}

const char16_t* GetPrinterSectionOfInfo(SettingsSession* s) {
  PRINTER_INFO_2W cached;
  return GetPrinterNameEx(s, SessionPrinterInfo(s, &cached) ? &cached : nullptr);
}

const char16_t* GetRawPrinterName(SettingsSession* s) {
  if (!s || !s->work) return nullptr;
  if (!s->work->rawPrinterName[0]) {
    void* owned = GetPrinterInfo(s->printer, 2);
    if (owned) CachePrinterIdentity(s, static_cast<PRINTER_INFO_2W*>(owned));
    FreeMem(owned);
  }
  return s->work->rawPrinterName;
}

char16_t* ResolveCsrPrinterName(HANDLE printer, char16_t* buffer, uint32_t size, const PRINTER_INFO_2W* printerInfo2) {
  void* owned = nullptr;
  const PRINTER_INFO_2W* info = printerInfo2 ? printerInfo2 : static_cast<PRINTER_INFO_2W*>(owned = GetPrinterInfo(printer, 2));
  if (!info || !info->pPrinterName || !buffer) {
    FreeMem(owned);
    return nullptr;
  }
  const char16_t* name = info->pPrinterName;
  if (IsVistaOrLater() && IsConnectionByInfo(info) && StartsWithNoCase(name, u"\\\\CSR|")) {
    const char16_t* server = name + 6;  // after the first "|"
    size_t serverLength = 0;
    while (server[serverLength] && server[serverLength] != u'\\') ++serverLength;
    char16_t queue[kDsValueBytes / 2 + 1];
    if (server[serverLength] == u'\\' && serverLength > 0 && ReadDsSpoolerText(printer, u"printerName", queue) &&
        serverLength + WideLength(queue) + 3 < size) {
      buffer[0] = buffer[1] = u'\\';
      for (size_t i = 0; i < serverLength; ++i) buffer[2 + i] = server[i];
      buffer[2 + serverLength] = 0;
      JoinTexts(buffer, size, buffer, u"\\", queue);
    }
  }
  FreeMem(owned);
  return buffer;
}

const char16_t* GetResolvedPrinterName(SettingsSession* s) {
  if (!s || !s->work) return nullptr;
  char16_t* cache = s->work->resolvedPrinterName;
  if (cache[0]) return cache;
  PRINTER_INFO_2W cached;
  if (!ResolveCsrPrinterName(s->printer, cache, kPrinterNameChars, SessionPrinterInfo(s, &cached) ? &cached : nullptr))
    return cache;
  return cache[0] ? cache : GetRawPrinterName(s);
}

char16_t* GetResolvedPrinterNameOf(HANDLE printer, char16_t* buffer, uint32_t size,
                                   const PRINTER_INFO_2W* printerInfo2) {
  if (!buffer || size == 0) return buffer;
  buffer[0] = 0;
  ResolveCsrPrinterName(printer, buffer, size, printerInfo2);
  if (!buffer[0] && printerInfo2) CopyTextBounded(buffer, size, printerInfo2->pPrinterName);
  return buffer;
}

const char16_t* GetDriverName(SettingsSession* s) {
  if (!s || !s->work) return nullptr;
  SessionWorkArea* w = s->work;
  if (!w->driverName[0]) {
    PRINTER_INFO_2W scratch;
    void* owned = nullptr;
    const PRINTER_INFO_2W* info = PrinterInfoOf(s, nullptr, &scratch, &owned);
    if (info) {
      CopyTextBounded(w->driverName, 32, info->pDriverName);
      CachePrinterIdentity(s, info);
    }
    FreeMem(owned);
  }
  if (!w->driverName[0])
    CopyTextBounded(w->driverName, 32, s->modelInfo ? s->modelInfo->Text(ModelSlot::FallbackDriverName) : u"JP");
  return w->driverName;
}

const char16_t* CopyLanguageCode(SettingsSession* s) {
  if (!s || !s->work) return nullptr;
  CopyTextBounded(s->work->languageCode, 32, GetLanguageCode(s));
  return s->work->languageCode;
}

const char16_t* CopyHelpLanguageCode(SettingsSession* s) {
  if (!s || !s->work) return nullptr;
  CopyTextBounded(s->work->languageCode, 32, GetHelpLanguageCode(s));
  return s->work->languageCode;
}

const char16_t* GetUserIniPath(SettingsSession* s) {
  if (!s || !s->work || !s->modelInfo) return nullptr;
  return BuildUserIniPath(
      s, [s] { return IsTerminalServerCached(s->printer) != 0; },
      [s](char16_t* b, uint32_t n) { return GetUserIniFolder(s, b, n); },
      [s](char16_t* b, uint32_t n) { return GetDataFolderOrSystemDir(s, b, n); });
}

const char16_t* GetUserIniPathEx(SettingsSession* s, const PRINTER_INFO_2W* printerInfo2,
                                 const DRIVER_INFO_3W* driverInfo3) {
  if (!s || !s->work || !s->modelInfo) return nullptr;
  return BuildUserIniPath(
      s, [&] { return IsTerminalServerDriverCached(s->printer, driverInfo3) != 0; },
      [&](char16_t* b, uint32_t n) { return GetUserIniFolderEx(s, b, n, printerInfo2); },
      [&](char16_t* b, uint32_t n) { return GetDataFolderOrSystemDirEx(s, b, n, printerInfo2); });
}

int ExcGetIniFileNameWorker(char16_t* buffer, uint32_t size, int mode, HANDLE printer) {
  if (!buffer || size == 0) return 0;
  const char16_t* name = GetSessionTemplate()->modelInfo->Text(ModelSlot::SettingsIniName);
  uint32_t n = mode == 1 ? GetUserIniFolderOfPrinter(buffer, size, printer)
                         : GetDataFolderOrSystemDirOfPrinter(buffer, size, printer);
  if (!n) return 0;
  return JoinTexts(buffer, size, buffer, u"\\", name) ? 1 : 0;
}

const char16_t* GetModelIniPath(SettingsSession* s) {
  if (!s || !s->work || !s->modelInfo) return nullptr;
  char16_t* path = s->work->modelIniPath;
  const char16_t* name = s->modelInfo->Text(ModelSlot::ModelIniName);
  if (name && name[0] && name[1] == u':') {
    CopyTextBounded(path, kPathChars, name);
    return path;
  }
  JoinTexts(path, kPathChars, GetDriverDir(s), name);
  return path;
}

const char16_t* GetDriverDir(SettingsSession* s) {
  if (!s || !s->work) return nullptr;
  DRIVER_INFO_3W cached;
  return GetDriverDirOfPrinterEx(s->printer, s->work->driverDir, kPathChars,
                                 SessionDriverInfo(s, &cached) ? &cached : OpenDriverInfo(s));
}

char16_t* GetDriverDirOfPrinter(HANDLE printer, char16_t* buffer, uint32_t size) {
  return GetDriverDirOfPrinterEx(printer, buffer, size, nullptr);
}

char16_t* GetDriverDirOfPrinterEx(HANDLE printer, char16_t* buffer, uint32_t size, const DRIVER_INFO_3W* driverInfo3) {
  if (!buffer || size == 0) return nullptr;
  void* owned = nullptr;
  const DRIVER_INFO_3W* info =
      driverInfo3 ? driverInfo3 : static_cast<const DRIVER_INFO_3W*>(owned = GetDriverInfo(printer, 3));
  buffer[0] = 0;
  if (info && info->pDriverPath) {
    const char16_t* path = info->pDriverPath;
    size_t cut = 0;
    for (size_t i = 0; path[i]; ++i)
      if (path[i] == u'\\') cut = i + 1;
    if (cut + 1 <= size) {
      for (size_t i = 0; i < cut; ++i) buffer[i] = path[i];
      buffer[cut] = 0;
    }
  } else {
    char16_t system[kPathChars];
    UINT n = GetSystemDirectoryW(system, kPathChars);
    if (n > 0 && n < kPathChars) JoinTexts(buffer, size, system, u"\\spool\\drivers\\w32x86\\2\\");
  }
  FreeMem(owned);
  return buffer;
}

const char16_t* GetDriverDirFile(SettingsSession* s, const char16_t* name) {
  const char16_t* dir = GetDriverDir(s);
  if (!dir) return nullptr;
  JoinTexts(s->work->driverDir, kPathChars, s->work->driverDir, name);
  return s->work->driverDir;
}

const char16_t* BuildResourceDllPath(SettingsSession* s, const char16_t* resourceName) {
  if (!s || !s->work) return nullptr;
  char16_t* path = s->work->driverDir;
  GetDriverDir(s);
  // The model names a file of the driver directory; a name with a folder or drive in it names nothing.
  if (!resourceName || !IsPlainFileName(resourceName) || !JoinTexts(path, kPathChars, path, resourceName)) {
    path[0] = 0;
    return path;
  }
  // The two characters before the last "." of the file-name part become the language code.
  const char16_t* part = path;
  char16_t* dot = nullptr;
  for (char16_t* p = path; *p; ++p) {
    if (*p == u'\\') part = p + 1, dot = nullptr;
    else if (*p == u'.') dot = p;
  }
  const char16_t* code = GetLanguageCode(s);
  if (!dot || dot - part < 2 || WideLength(code) < 2) {
    path[0] = 0;  // the model's name must carry two letters before its extension
    return path;
  }
  dot[-2] = code[0];
  dot[-1] = code[1];
  return path;
}

void CachePrinterIdentity(SettingsSession* s, const PRINTER_INFO_2W* info) {
  if (!info || !s || !s->work) return;
  SessionWorkArea* w = s->work;
  if (w->connectionState == 0) w->connectionState = info->pServerName ? 1 : 2;
  if (!w->printerName[0]) {
    CopyTextBounded(w->printerName, kPrinterNameChars, info->pPrinterName);
    GetConnectionPrinterName(s->printer, w->printerName, kPrinterNameChars);
  }
  if (!w->driverName[0]) CopyTextBounded(w->driverName, 32, info->pDriverName);
  if (!w->attributesKnown) {
    w->attributes = info->Attributes;
    w->attributesKnown = 1;
  }
  if (!w->rawPrinterName[0]) CopyTextBounded(w->rawPrinterName, kPrinterNameChars, info->pPrinterName);
}

}  // namespace hlcs::core
