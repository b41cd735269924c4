// Small services of hlcsui's entry points and sheets (sizes, languages, state bytes, defaults, alert helpers).
#include "setup/entry_helpers.h"
#include "setup/preset_lists.h"

#include <algorithm>
#include <cstring>

#include "base/memory.h"
#include "core_variant.h"
#include "devmode/font_lists.h"
#include "devmode/job_code.h"
#include "devmode/public_devmode.h"
#include "engine/page_tables.h"
#include "model/model_image.h"
#include "record/access.h"
#include "record/descriptor.h"
#include "record/record.h"
#include "record/value_codes.h"
#include "record/value_tables.h"
#include "rules/capability_queries.h"
#include "rules/custom_sizes.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "rules/model_lookup.h"
#include "rules/model_queries.h"
#include "rules/predicates.h"
#include "rules/resource_library.h"
#include "session/session_open.h"
#include "storage/language.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint16_t kVersion351 = 0x320, kDriverVersion351 = 0x350, kPublicSize351 = 188;
constexpr uint32_t kNoLanguage = 0xffff;

uint16_t Field16(const void* dm, size_t off) {
  uint16_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(dm) + off, 2);
  return v;
}
void SetField16(void* dm, size_t off, uint16_t v) { std::memcpy(static_cast<uint8_t*>(dm) + off, &v, 2); }

// The output's own extent; 0 when the caller's size does not cover it.
bool CoversOwnExtent(const DEVMODEW* out, LONG size) {
  return out && size >= 0 && ReadDevmodeSizeFields(out).Extent() <= static_cast<uint32_t>(size);
}

// Converts input into a record-sized scratch copy of out's header, then copies back no more than out's extent.
bool ConvertInto(const DEVMODEW* in, DEVMODEW* out, uint32_t outBytes) {
  if (!in) return false;
  SettingsRecord* scratch = AllocRecord();
  if (!scratch) return false;
  std::memcpy(scratch->bytes, out, std::min<uint32_t>(outBytes, kDevmodeSize));
  const bool ok = ConvertDevmodeFromOld(in, scratch) > 0;
  if (ok) std::memcpy(out, scratch->bytes, std::min<uint32_t>(ReadDevmodeSizeFields(out).Extent(), outBytes));
  FreeMem(scratch);
  return ok;
}

void SetStateByte(SettingsSession* s, uint32_t id, uint32_t value) { SetSetting(s, id, value); }

}  // namespace

int ConvertDevmodeSize(const char16_t*, const DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  switch (mode) {
    case CDM_CONVERT:
      if (CoversOwnExtent(out, *size) && ConvertInto(in, out, static_cast<uint32_t>(*size))) {
        *size = static_cast<LONG>(ReadDevmodeSizeFields(out).Extent());
        return 1;
      }
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    case CDM_CONVERT351: {
      const LONG needed = static_cast<LONG>(kPublicSize351 + kPrivateDevmodeSize);
      if (!out || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      SetField16(out, offsetof(DEVMODEW, dmSpecVersion), kVersion351);
      SetField16(out, offsetof(DEVMODEW, dmSize), kPublicSize351);
      SetField16(out, offsetof(DEVMODEW, dmDriverVersion), kDriverVersion351);
      SetField16(out, offsetof(DEVMODEW, dmDriverExtra), static_cast<uint16_t>(kPrivateDevmodeSize));
      if (!ConvertInto(in, out, static_cast<uint32_t>(needed))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      *size = needed;
      return 1;
    }
    case CDM_DRIVER_DEFAULT: {
      const LONG needed = static_cast<LONG>(kDevmodeSize);
      if (!out || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      *size = needed;
      return 2;
    }
    default:
      return 2;
  }
}

int MergeDevmodeSizes(const void* source, const DEVMODEW* caller, DEVMODEW* out, uint32_t outBytes,
                      SettingsSession* s) {
  if (!out || !source) return -1;
  const DevmodeSizeFields src = ReadDevmodeSizeFields(source);
  if (!caller) {
    std::memcpy(out, source, std::min({src.Extent(), outBytes, kDevmodeSize}));
    return 1;
  }
  // The output's header: the smaller public part, and the source's private part unless the caller's is smaller.
  SettingsRecord* scratch = AllocRecord();
  if (!scratch) return 0;
  const DevmodeSizeFields mine = ReadDevmodeSizeFields(caller);
  const bool callerPublic = mine.size < src.size;
  SetField16(scratch, offsetof(DEVMODEW, dmSpecVersion),
             Field16(callerPublic ? static_cast<const void*>(caller) : source, offsetof(DEVMODEW, dmSpecVersion)));
  SetField16(scratch, offsetof(DEVMODEW, dmSize), callerPublic ? mine.size : src.size);
  const bool sourcePrivate =
      mine.driverExtra >= src.driverExtra || (mine.driverExtra == 0 && GetSetting(s, Setting::pdmHidden3Func0));
  SetField16(scratch, offsetof(DEVMODEW, dmDriverVersion), sourcePrivate ? src.driverVersion : mine.driverVersion);
  SetField16(scratch, offsetof(DEVMODEW, dmDriverExtra), sourcePrivate ? src.driverExtra : mine.driverExtra);
  const bool ok = ConvertDevmodeFromOld(source, scratch) > 0;
  if (ok)
    std::memcpy(out, scratch->bytes, std::min({ReadDevmodeSizeFields(scratch).Extent(), outBytes, kDevmodeSize}));
  FreeMem(scratch);
  return ok ? 1 : 0;
}

const char16_t* GetPrinterLanguageCode(HANDLE printer) {
  char16_t help[1025] = {};
  if (!GetPrinterDataValue(printer, help, sizeof help - 2, u"HelpFileName") || !help[0]) return u"us";
  return GetLanguageCodeOfFileName(nullptr, help);
}

uint16_t LanguageIndexOf(uint16_t primaryId, uint16_t subId) {
  for (const LanguageEntry* r = GetResourceLanguageTable(); r->index != kLanguageEndIndex; ++r) {
    if (r->primaryId != primaryId) continue;
    if (subId == 0 || (r->subId != 0 && r->subId == subId)) return r->index;
  }
  return static_cast<uint16_t>(kNoLanguage);
}

uint16_t LanguageIndexOfLcid(LCID lcid) {
  return LanguageIndexOf(static_cast<uint16_t>(lcid & 0x3ff), static_cast<uint16_t>((lcid >> 10) & 0x3f));
}

uint16_t GetUserLanguageIndex() { return LanguageIndexOfLcid(GetUserDefaultLCID()); }

uint16_t PrimaryLangIdOfIndex(uint16_t index) {
  for (const LanguageEntry* r = GetResourceLanguageTable(); r->index != kLanguageEndIndex; ++r)
    if (r->index == index) return r->primaryId;
  return 0;
}

void SetCallSourceApplication(SettingsSession* s) { SetStateByte(s, Setting::pdmCallSrc, 0); }
void ClearBatchInstFlag(SettingsSession* s) { SetStateByte(s, Setting::pdmBatchInst, 0); }
void SetPrintLogOn(SettingsSession* s) { SetStateByte(s, Setting::pdmPrintLog, 1); }
void SetNoPermissionOn(SettingsSession* s) { SetStateByte(s, Setting::pdmNoPermission, 1); }
void SetUserCodeGetOn(SettingsSession* s) { SetStateByte(s, Setting::pdmUserCodeGet, 1); }
void SetPropertyTypePrinter(SettingsSession* s) { SetStateByte(s, Setting::pdmPropertyType, 1); }
void SetUserCodeDllOn(SettingsSession* s) { SetStateByte(s, Setting::pdmUserCodeDLL, 1); }

int SelectCustomSizeSlot(SettingsSession* s, uint32_t paperCode, int mode) {
  if (!IsCustomOrUserPaperCode(paperCode)) return 0;
  const int slot = CustomSizeIndexOfCode(s, paperCode);
  CopyFreeSizeToSlot(s, paperCode, slot);
  CustomSizeEntry* table = GetCustomSizeTable(s);
  if (!table || slot < 0 || slot >= kCustomSizeEntries) return 0;
  const int tray = table[slot].tray;
  if (mode == 0) return tray;
  if (mode == 1) {
    SetSettingCode(s, Setting::dmDefaultSource, static_cast<uint32_t>(tray));
    return 1;
  }
  return 0;
}

void WriteAllSettingDefaults(SettingsSession* s) {
  if (!s || !s->record || !s->rows) return;
  StampPrivateHeader(s, s->record);
  constexpr int kAllowedList = 2;
  for (int i = 0; i < kSettingCount; ++i) {
    const uint32_t id = s->rows[i].Id();
    if (id == Setting::pdmPresetNo) {
      SetSettingCode(s, id, static_cast<uint32_t>(GetItemDefault(s, id) - kPresetCodeBase));
      continue;
    }
    if (IsAllowedValueByIndex(kAllowedList, static_cast<int32_t>(id))) continue;
    SetSettingCodeOrText(s, id, static_cast<uint32_t>(GetItemDefault(s, id)));
  }
  const DriverInfoCopy* driver = s->work ? s->work->driverInfo : nullptr;
  const uint32_t language =
      driver && driver->helpFile ? static_cast<uint32_t>(GetLanguageIdOfFileName(s, driver->helpFile)) : 1;
  SetSetting(s, Setting::pdmLanguageID, language);
  SetSetting(s, Setting::pdmDspLanguageID, language);
  char16_t face[32] = {};
  GetDefaultFontFace(s, face);
  WriteSettingString(s, FindSettingById(s, Setting::pdmHFFontName), face);
  WriteSettingString(s, FindSettingById(s, Setting::pdmCopyProtectFontName), face);
  ApplyAuthCharsets(s, 3);
  LoadDriverId(s);
  SetAuthCharset(s, Setting::pdmCharSet);
}

int GetResolutionListDefault(SettingsSession* s, LONG* list) {
  static_assert(sizeof(LONG) == sizeof(int32_t));
  return EnumResolutionsEx(s, list, kResolutionPairs);
}

int TestBit(uint8_t byte, int bit) { return (byte >> bit) & 1; }

int IsColorDevice(uint8_t lockBits, const uint8_t* record) {
  if (!record) return 0;
  const SettingDescriptor* colour = FindStaticSetting(Setting::pdmMachineTypeColor);
  if (!colour || !(record[colour->offset] & 1)) return 0;
  const int16_t dmColor = static_cast<int16_t>(Field16(record, offsetof(DEVMODEW, dmColor)));
  return TestBit(lockBits, 0) && dmColor == DMCOLOR_MONOCHROME ? 0 : 1;
}

const uint8_t* FindTrueConditionEntry(const uint8_t* first, SettingsSession* s) {
  for (const uint8_t* e = first; e; e = LoadRef(e))
    if (EvaluateCondition(s, LoadRef(e + kAlertCondition))) return e;
  return nullptr;
}

int FocusConflictControl(const uint8_t* alert, int answer, SettingsSession* s) {
  if (!alert) return 0;
  for (const uint8_t* a = LoadRef(alert + kAlertAnswers); a; a = LoadRef(a)) {
    if (Load16(a + kAlertActionAnswer) != static_cast<uint16_t>(answer)) continue;
    const uint16_t stop = ApplyTransactList(s, LoadRef(a + kAlertActionTransacts));
    const UiPage* page = FindUiPage(s, Load16(a + kAlertActionPage));
    if (page && page->window)
      if (HWND control = GetDlgItem(page->window, Load16(a + kAlertActionControl))) SetFocus(control);
    return stop;
  }
  return 0;
}

int EvaluateNodeCondition(const uint8_t* item, uint16_t key, SettingsSession* s) {
  const uint8_t* block = ItemConditionBlock(item);
  if (!block) return 0;
  if (!key) return EvaluateCondition(s, LoadRef(block + kExclusiveLockMark)) ? 1 : 0;
  const uint8_t* entry = FindOptionCondition(block, key);
  return entry && EvaluateCondition(s, LoadRef(entry + kOptionRuleLockMark)) ? 1 : 0;
}

namespace {
bool Windows2000ServicePack(bool exact) {
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v))) return false;
  if (v.dwMajorVersion != 5 || v.dwMinorVersion != 0) return false;
  return exact ? v.wServicePackMajor == 4 : v.wServicePackMajor < 4;
}
}  // namespace

int IsWindows2000BeforeSp4() { return Windows2000ServicePack(false) ? 1 : 0; }
int IsWindows2000Sp4() { return Windows2000ServicePack(true) ? 1 : 0; }

int IsLocalPrinterByInfo(const PRINTER_INFO_2W* info) { return !info || !info->pServerName || !info->pServerName[0]; }

int IsLocalPrinterByHandle(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  const int local = IsLocalPrinterByInfo(info);
  FreeMem(info);
  return local;
}

SettingsSession* CreateUiSession(HANDLE printer, HANDLE second, uintptr_t reserved, uint32_t kind,
                                 const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3) {
  return CreateSettingsSession(printer, second, reserved, 0, kind, 0, info2, info3);
}

SettingsSession* CreateSetupSession(HANDLE printer, HANDLE second, uintptr_t reserved, uint32_t flags, uint32_t kind,
                                    const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3) {
  return CreateSettingsSession(printer, second, reserved, flags, kind, 0, info2, info3);
}

SettingsSession* CreateSessionWithMode(HANDLE printer, HANDLE second, uintptr_t reserved, uint32_t kind,
                                       uint32_t callerMode, const PRINTER_INFO_2W* info2,
                                       const DRIVER_INFO_3W* info3) {
  return CreateSettingsSession(printer, second, reserved, 0, kind, callerMode, info2, info3);
}

void ReleaseSessionWithMode(SettingsSession* s, int mode) { DestroySettingsSession(s, mode); }

void ReleaseSetupSession(SettingsSession* s) {
  core::FreeFontLists(s);
  ReleaseSessionWithMode(s, CloseMode::KeepFontLists);
}

// The requests go to the job-code bridge of the settings storage.
int RequestJobCodeReset(SettingsSession* s) {
  const int answer = static_cast<int>(core::DoJobCodeRequest(s, JobCodeMode::Nothing, 0));
  SetSetting(s, Setting::pdmUserCodeGet, 0);
  SetSetting(s, Setting::pdmUserCodeDLL, 0);
  return answer;
}
int RequestJobCodeOpen(SettingsSession* s) { return static_cast<int>(core::DoJobCodeRequest(s, JobCodeMode::Open, 0)); }
int RequestJobCodeClose(SettingsSession* s) {
  return static_cast<int>(core::DoJobCodeRequest(s, JobCodeMode::Close, 0));
}
int RequestJobCodeRead(SettingsSession* s, uint32_t mask) {
  return static_cast<int>(core::DoJobCodeRequest(s, JobCodeMode::Read, mask));
}
int RequestJobCodeStore(SettingsSession* s, uint32_t mask) {
  return static_cast<int>(core::DoJobCodeRequest(s, JobCodeMode::Write, mask));
}
int RequestJobCodeClear(SettingsSession* s, uint32_t mask) {
  return static_cast<int>(core::DoJobCodeRequest(s, JobCodeMode::Clear, mask));
}

}  // namespace hlcs::ui
