// Enabling and disabling item-interface sessions, and the printer each call reopens by the stored name.
#include <cstring>
#include <iterator>

#include "base/memory.h"
#include "base/wide_text.h"
#include "devmode/record_build.h"
#include "devmode_export.h"
#include "item_api.h"
#include "modules/chapter_module.h"
#include "query_helpers.h"
#include "record/access.h"
#include "record/history.h"
#include "record/setting_ids.h"
#include "rules/display_strings.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "shared_services.h"
#include "storage/identity.h"
#include "storage/paths.h"
#include "storage/printer_info.h"
#include "storage/user_lists.h"
#include "win/profile.h"
#include "win/winddiui.h"

namespace hlcs::exc {
namespace {

using namespace core;

constexpr uint32_t kApiOwnQualitySet = 128;  // the interface's own entry of the user quality list
constexpr uint32_t kApiOwnWatermark = 256;   // the interface's own entry of the watermark list
constexpr uint32_t kQualityNameString = 922;

// An open printer handle closed with the object.
struct PrinterHold {
  HANDLE h = nullptr;
  ~PrinterHold() {
    if (h) ClosePrinter(h);
  }
};

// GetApiDriverDirectory - the directory (with its backslash) of the printer's driver file; empty when unknown.
void GetApiDriverDirectory(HANDLE printer, char16_t* buffer, uint32_t chars) {
  buffer[0] = 0;
  auto* info = static_cast<DRIVER_INFO_3W*>(GetDriverInfo(printer, 3));
  if (!info) return;
  if (info->pDriverPath) {
    CopyTextBounded(buffer, chars, info->pDriverPath);
    char16_t* cut = nullptr;
    for (char16_t* p = buffer; *p; ++p)
      if (*p == u'\\') cut = p;
    if (cut) cut[1] = 0;
    else buffer[0] = 0;
  }
  FreeMem(info);
}

// PrimeDocumentProperties - asks the spooler once for the printer's DEVMODE, which runs the configuration
// library's document properties without a user interface; false when the buffer cannot be had.
bool PrimeDocumentProperties(HANDLE printer, char16_t* name) {
  LONG size = DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0);
  if (size <= 0) return true;  // the answer is not used: only the call matters
  void* out = AllocZero(static_cast<SIZE_T>(size));
  if (!out) return false;
  DocumentPropertiesW(nullptr, printer, name, static_cast<DEVMODEW*>(out), nullptr, DM_OUT_BUFFER);
  FreeMem(out);
  return true;
}

// CreateApiBlock - the session's block: the item-state array for every status id, the quality copy and the
// chapter list; false when an allocation fails (what was made stays for the close).
bool CreateApiBlock(SettingsSession* s) {
  auto* block = static_cast<ApiSessionBlock*>(AllocZero(sizeof(ApiSessionBlock)));
  if (!block) return false;
  s->work->apiBlock = block;
  // Sized for every status id of every version: the version of a later set can be higher than today's.
  block->itemState = static_cast<uint8_t*>(AllocZero(size_t{kStatusIdLimit} * kItemStateBytes));
  block->qualityCopy = static_cast<SettingsRecord*>(AllocZero(kSettingsRecordSize));
  if (!block->itemState || !block->qualityCopy) return false;
  std::memcpy(block->qualityCopy, s->record, kSettingsRecordSize);
  block->lastError = 0;
  block->chapterCount = 0;
  if (!EnsureChapterList(s)) return false;
  InitModuleStates(s);
  return true;
}

void FreeApiBlock(SettingsSession* s) {
  if (!s || !s->work || !s->work->apiBlock) return;
  ApiSessionBlock* block = s->work->apiBlock;
  FreeMem(block->itemState);
  block->itemState = nullptr;
  FreeMem(block->qualityCopy);
  block->qualityCopy = nullptr;
  FreeMem(block);
  s->work->apiBlock = nullptr;
}

// PrepareApiQualityEntry - the interface's own quality entry 128 in the per-user INI, named after entry 0 with
// the character before the extension's dot made 'y', and titled with its display string.
void PrepareApiQualityEntry(SettingsSession* s) {
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSection(s);
  if (!ini || !section) return;
  char16_t key[48], file[MAX_PATH + 1];
  FormatUserQualityKey(key, 0);
  GetPrivateProfileStringW(section, key, u"", file, std::size(file), ini);
  char16_t* dot = nullptr;
  for (char16_t* p = file; *p; ++p)
    if (*p == u'.') dot = p;
  FormatUserQualityKey(key, kApiOwnQualitySet);
  // A name whose last dot is its first character has nothing before the dot to mark: it is left alone.
  if (dot && dot > file) {
    dot[-1] = u'y';
    WritePrivateProfileStringW(section, key, file, ini);
  }
  char16_t nameKey[64], title[MAX_PATH + 1];
  CopyTextBounded(nameKey, 64, key);
  size_t n = 0;
  while (nameKey[n]) ++n;
  CopyTextBounded(nameKey + n, 64 - n, u"Name");
  LoadDisplayString(s, kQualityNameString, title, std::size(title));
  WritePrivateProfileStringW(section, nameKey, title, ini);
}

// EnsureApiWatermarkEntry - creates watermark entry 256 from entry 0 without a font, the settings kept.
void EnsureApiWatermarkEntry(SettingsSession* s) {
  if (WatermarkEntryExists(s)) return;
  PushSettingsHistory(s);
  SelectStamp(s, 0);
  if (SettingRow* row = FindSettingById(s, Setting::wdmWmCharName)) WriteSettingString(s, row, u"");
  SaveStamp(s, kApiOwnWatermark);
  PopSettingsHistory(s, 1);
}

// StoreReopenName - the caller's name, by which every call reopens the printer: the connection-name field for
// a connected printer on a system that has one, else the printer-name field.
void StoreReopenName(SettingsSession* s, HANDLE printer, const char16_t* name) {
  SessionWorkArea* w = s->work;
  char16_t* field = IsVistaOrLater() && IsConnectionPrinterOfHandle(printer) ? w->rawPrinterName : w->printerName;
  CopyTextBounded(field, kPrinterNameChars, name);
}

}  // namespace

bool ToWidePrinterName(const char* name, char16_t* out, int chars) {
  if (!name || !*name || !out || chars <= 0) return false;
  size_t len = strnlen(name, static_cast<size_t>(chars));
  if (len >= static_cast<size_t>(chars)) return false;  // never cut a name: another printer could answer
  int n = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, name, -1, out, chars);
  return n > 0;
}

void GetApiPrinterIniPath(HANDLE printer, const SettingsSession* s, char16_t* buffer, uint32_t chars) {
  const ModelInfo* mi = s && s->modelInfo ? s->modelInfo : GetSessionTemplate()->modelInfo;
  const char16_t* file = mi->Text(ModelSlot::ModelIniName);
  buffer[0] = 0;
  if (!file || !file[0]) return;
  if (file[1] == u':') {
    CopyTextBounded(buffer, chars, file);
    return;
  }
  GetApiDriverDirectory(printer, buffer, chars);
  size_t n = 0;
  while (buffer[n]) ++n;
  CopyTextBounded(buffer + n, chars - n, file);
}

int ReadPrinterIniInt(const char* name, const char16_t* section, const char16_t* key) {
  char16_t wide[257];
  if (!ToWidePrinterName(name, wide, 257)) return -1;
  PrinterHold printer;
  if (!OpenPrinterW(wide, &printer.h, nullptr)) return -1;
  char16_t path[MAX_PATH];
  GetApiPrinterIniPath(printer.h, nullptr, path, MAX_PATH);
  if (!path[0]) return -1;
  return static_cast<int>(GetPrivateProfileIntW(section, key, -1, path));
}

uint32_t OpenApiSession(const char* name) {
  char16_t wide[kPrinterNameChars];
  if (!ToWidePrinterName(name, wide, kPrinterNameChars)) return 0;
  PrinterHold printer;
  if (!OpenPrinterW(wide, &printer.h, nullptr)) return 0;
  if (!PrimeDocumentProperties(printer.h, wide)) return 0;
  SettingsSession* s = OpenSettingsSession(printer.h, printer.h, 0, kKindApplication);
  if (!s) return 0;
  ResetShiftIfUnsupported(s);
  StoreReopenName(s, printer.h, wide);
  uint32_t id = 0;
  if (CreateApiBlock(s)) {
    InitPrivateStateBytes(s);
    PrepareApiQualityEntry(s);
    EnsureApiWatermarkEntry(s);
    BindSettingNode(s, Setting::pdmPresetNo);
    MarkLoadShareTypes(s);
    id = RegisterApiSession(s);
  }
  // The session keeps no handle between calls.
  s->printer = s->secondHandle = nullptr;
  if (!id) {
    FreeApiBlock(s);
    DestroySettingsSession(s, CloseMode::Free);
    PurgeSessionCache(1);
  }
  return id;
}

void CloseApiSession(uint32_t id) {
  SettingsSession* s = UnregisterApiSession(id);
  if (!s) return;
  FreeApiBlock(s);
  DestroySettingsSession(s, CloseMode::Free);
  // Nothing of the session may stay cached.
  PurgeSessionCache(1);
}

ApiPrinter::ApiPrinter(SettingsSession* s, DWORD access) : s_(s) {
  if (!s || !s->work) return;
  const char16_t* name = s->work->printerName;
  if (IsVistaOrLater() && name[0] == u'\\' && name[1] == u'\\') name = s->work->rawPrinterName;
  if (!name[0]) return;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  if (!OpenPrinterW(const_cast<char16_t*>(name), &handle_, access ? &defaults : nullptr)) {
    handle_ = nullptr;
    return;
  }
  before_[0] = s->printer;
  before_[1] = s->secondHandle;
  s->printer = s->secondHandle = handle_;
}

ApiPrinter::~ApiPrinter() {
  if (!handle_) return;
  ClosePrinter(handle_);
  s_->printer = before_[0];
  s_->secondHandle = before_[1];
}

}  // namespace hlcs::exc
