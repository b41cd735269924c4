// The job settings record handed to applications (three ways of building it, or the caller's merged first),
// and the quality data a session saves and restores.
#include "devmode_export.h"

#include <cstddef>
#include <cstring>

#include "base/memory.h"
#include "caps_items.h"
#include "devmode/font_lists.h"
#include "devmode/install_presets.h"
#include "devmode/locked_defaults.h"
#include "devmode/public_devmode.h"
#include "devmode/record_build.h"
#include "devmode/record_merge.h"
#include "devmode/stored_settings.h"
#include "query_helpers.h"
#include "record/access.h"
#include "record/history.h"
#include "record/setting_ids.h"
#include "rules/capability_queries.h"
#include "rules/model_conditions.h"
#include "rules/paper_sync.h"
#include "rules/predicates.h"
#include "rules/resolution_cap.h"
#include "session/device_settings_open.h"
#include "shared_services.h"
#include "storage/bidi_state.h"
#include "storage/ini.h"
#include "storage/option_discovery.h"
#include "storage/print_notification.h"
#include "storage/printer_info.h"
#include "storage/user_lists.h"

namespace hlcs::exc {
namespace {

using namespace core;

constexpr uint32_t kMergeCallerRecord = 0x2220000a;
constexpr uint32_t kMergeOwnCopy = 0x2260000a;
constexpr uint32_t kChangeUserQuality = 0x4000000;  // the session change-word bit the modes reset clears
constexpr uint32_t kApiQualitySet = 128;
constexpr uint32_t kApiQualityMacro = 160;

DEVMODEW* Public(SettingsSession* s) { return reinterpret_cast<DEVMODEW*>(s->record->bytes); }

void PrepareDevmodeForApp(SettingsSession* s) { SetSetting(s, Setting::pdmOSKind, IsNt5OrLater() ? 2 : 1); }

void TakeUserQualityPlanes(SettingsSession* s) {
  if (GetSetting(s, Setting::pdmUseUserMacro) != 1) return;
  const uint64_t macro = GetSetting(s, Setting::pdmUserPrintMacro);
  if (macro < 32 || macro > 39) return;
  constexpr uint32_t kPlanes[] = {Setting::pdmPlaneUseCMYKCyan, Setting::pdmPlaneUseCMYKMagenta,
                                  Setting::pdmPlaneUseCMYKYellow, Setting::pdmPlaneUseCMYKBlack};
  uint64_t values[4];
  PushSettingsHistory(s);
  LoadUserQualityByIndex(s, static_cast<int>(macro - 32));
  for (int i = 0; i < 4; ++i) values[i] = GetSetting(s, kPlanes[i]);
  PopSettingsHistory(s, 1);
  for (int i = 0; i < 4; ++i) SetSetting(s, kPlanes[i], values[i]);
}

void Refinements(SettingsSession* s, uint32_t flags, bool refreshDevice) {
  if (refreshDevice && (flags & DevmodeFlag::RefreshDevice)) {
    if (IsIniBidiFlagSet(s)) RestoreBidiStateFromIni(s);
    if (AutoConfigureDeviceNow(s)) ApplyDefaultTrays(s);
  }
  if ((flags & DevmodeFlag::Notification) && GetApiVersion() >= 10) LoadPrintNotificationSupport(s, 1);
  if ((flags & DevmodeFlag::Presets) && GetApiVersion() >= 11) ImportInstallPresets(s, 0);
}

void ResetShiftAndCreepIfMarginOff(SettingsSession* s) {
  if (GetSetting(s, Setting::pdmFuncSelectMargin) == 0) ResetShiftAndCreep(s);
}

void ClearChapterCount(SettingsSession* s) {
  if (s->work->apiBlock) s->work->apiBlock->chapterCount = 0;
}

}  // namespace

void ReevaluateResolutionNode(SettingsSession* s) {
  SetSetting(s, Setting::wdmCtrlWorkPrompt, 1);
  if (ModelItemRef node = GetEffectiveItemNode(s, Setting::pdmDstResolutionBoth)) ApplyItemAssignments(s, node);
  SetSetting(s, Setting::wdmCtrlWorkPrompt, 0);
}

void ResetShiftIfUnsupported(SettingsSession* s) {
  if (CapsAnswer(s, 34, nullptr)) return;
  SetSetting(s, Setting::pdmShiftDir, static_cast<uint64_t>(static_cast<int64_t>(GetItemDefault(s, Setting::pdmShiftDir))));
  SetSetting(s, Setting::pdmShiftMarginX,
             static_cast<uint64_t>(static_cast<int64_t>(GetItemDefault(s, Setting::pdmShiftMarginX))));
}

void ResetModesForGetDevmode(SettingsSession* s, uint32_t flags) {
  SetSetting(s, Setting::pdmUIModeChange, 0);
  SetSetting(s, Setting::pdmPresentUIMode, 0);
  ClearChangeFlags(s, kChangeUserQuality);
  if (!(flags & DevmodeFlag::Current)) {
    if (flags & DevmodeFlag::Defaults) {
      SetSetting(s, Setting::pdmUseUserMacro, 0);
      SetSetting(s, Setting::pdmUserPrintMacro, 0);
    } else if ((flags & DevmodeFlag::Recreated) && GetApiVersion() < 6) {
      TakeUserQualityPlanes(s);
    }
  }
  SyncPaperSettings(s, 1);
}

void ApplyRecordKeepingCustomSize(SettingsSession* s, const void* record) {
  // The source is read within the extent its own size fields declare (a caller's record has no other length),
  // into a zero-filled record of the full size.
  SettingsRecord copy{};
  uint32_t extent = kDevmodeSize;
  if (record) {
    const DevmodeSizeFields sizes = ReadDevmodeSizeFields(record);
    extent = sizes.Extent() < kDevmodeSize ? sizes.Extent() : kDevmodeSize;
    std::memcpy(copy.bytes, record, extent > kDevmodeSizeFieldsEnd ? extent : kDevmodeSizeFieldsEnd);
  } else {
    std::memcpy(copy.bytes, s->record->bytes, kDevmodeSize);
  }
  DEVMODEW given;
  std::memcpy(&given, copy.bytes, sizeof given);
  const bool keep = (given.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH) &&
                    given.dmPaperLength && given.dmPaperWidth;
  MergeSettings(s, copy.bytes, extent, record ? kMergeCallerRecord : kMergeOwnCopy);
  if (keep) {
    DEVMODEW* dm = Public(s);
    dm->dmFields = (dm->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
    dm->dmPaperWidth = given.dmPaperWidth;
    dm->dmPaperLength = given.dmPaperLength;
  }
  if (ModelItemRef media = GetEffectiveItemNode(s, Setting::pdmMediaType)) ApplyItemAssignments(s, media);
}

void ReapplyKeepingFinishing(SettingsSession* s, const void* record) {
  struct Finishing {
    uint32_t function, type;
    bool offDenied;
    uint64_t kept;
  } finishing[] = {
      {Setting::pdmFuncSelectDuplex, Setting::pdmDuplexType, false, 0},
      {Setting::pdmFuncSelectStaple, Setting::pdmStapleType, false, 0},
      {Setting::pdmFuncSelectPunch, Setting::pdmPunchType, false, 0},
      {Setting::pdmFuncSelectFold, Setting::pdmFoldType, false, 0},
  };
  for (auto& f : finishing) {
    ModelItemRef node = GetEffectiveItemNode(s, f.function);
    f.offDenied = node && IsItemOptionDenied(s, node, 0);
    if (f.offDenied) f.kept = GetSetting(s, f.type);
  }
  const bool adjust = GetSetting(s, Setting::pdmAdjustMode) == 1;
  if (adjust) SetSetting(s, Setting::pdmAdjustMode, 0);
  ApplyRecordKeepingCustomSize(s, record);
  if (adjust) SetSetting(s, Setting::pdmAdjustMode, 1);
  for (auto& f : finishing) {
    ModelItemRef node = GetEffectiveItemNode(s, f.function);
    if (f.offDenied && node && IsItemOptionDenied(s, node, 0)) SetSetting(s, f.type, f.kept);
  }
  Public(s)->dmCollate = GetSetting(s, Setting::pdmFuncSelectSort) ? 1 : 0;
}

bool CheckPaperDotLimits(SettingsSession* s) {
  SettingsRecord* r = s->record;
  DEVMODEW* dm = Public(s);
  SyncResolutionFromDeviceSetting(s, r);
  if ((dm->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH)) SyncSourcePaperDots(s, r);
  else ApplySourcePaper(s, static_cast<uint16_t>(dm->dmPaperSize), Setting::dmPaperSize, r);
  ApplyOutputPaper(s, static_cast<uint32_t>(GetSetting(s, Setting::pdmOutPaperSize)), Setting::pdmOutPaperSize, r);
  if (dm->dmPrintQuality == 600) return true;
  return IsOutputPaperWithinDotLimit(s) && IsScaledSourcePaperWithinDotLimit(s);
}

bool CheckMachineOptionCombination(SettingsSession* s) {
  if (GetSetting(s, Setting::pdmMachineID) != 130) return false;
  const uint64_t memory = GetSetting(s, Setting::pdmOutOptionSupportCFUnit) && GetSetting(s, Setting::pdmOutputOptionTypeCFUnit) ? 160 : 32;
  if (!CheckPaperDotLimits(s)) return true;
  return HasDuplexUnit(s) && GetSetting(s, Setting::pdmFuncSelectDuplex) &&
         GetSetting(s, Setting::pdmPrinterMemory) == memory && GetSetting(s, Setting::pdmDstResolutionBoth) == 4;
}

int32_t GetDevmodeForApi(SettingsSession* s, uint32_t flags, void* out) {
  if (!s) return -1;
  ApiPrinter printer(s);
  if (!printer.ok()) return SetApiLastError(s, ApiError::Internal), -1;
  const uint64_t uiModeChange = GetSetting(s, Setting::pdmUIModeChange);
  ClearChapterCount(s);
  if (flags & DevmodeFlag::Defaults) {
    SetApiLastError(s, ApiError::None);
    const bool locked = IsDefaultLocked(s) != 0;
    if (locked) {
      RefreshLockedDefaults(s);
    } else {
      BuildDefaultSettings(s);
      PrepareDevmodeForApp(s);
      ResetModesForGetDevmode(s, flags);
      FreeFontLists(s);
      LoadDeviceSettingsOnOpen(s);
    }
    Refinements(s, flags, true);
    if (!locked) {
      LoadStoredSettings(s, printer.handle(), 1);
      LoadRememberedJobFields(s, kRememberedJobFields);
      ApplyLocaleDefaults(s);
      if (s->modelInfo->Int(ModelSlot::DriverType) == 1) Public(s)->dmPaperSize = static_cast<short>(s->work->defaultPaper);
      ReapplyKeepingFinishing(s, nullptr);
    }
  } else if (flags & DevmodeFlag::Recreated) {
    SetApiLastError(s, ApiError::None);
    FreeFontLists(s);
    SettingsRecord* fresh = CreateSettingsRecord(s, 0);
    if (!fresh) return SetApiLastError(s, ApiError::Internal), -1;
    SettingsRecord* old = s->record;
    s->record = fresh;
    FreeMem(old);
    LoadDeviceSettingsOnOpen(s);
    ResetModesForGetDevmode(s, flags);
    Refinements(s, flags, true);
    ResetShiftIfUnsupported(s);
    ResetShiftAndCreepIfMarginOff(s);
    LoadRememberedJobFields(s, kRememberedJobFields);
    SetSetting(s, Setting::pdmTSE, IsTerminalServerDriver(printer.handle()) ? 1 : 0);
    SetSetting(s, Setting::pdmAdmin, IsUserAdmin() ? 1 : 0);
    ReapplyKeepingFinishing(s, nullptr);
  } else if (flags & DevmodeFlag::Current) {
    ResetModesForGetDevmode(s, flags);
    Refinements(s, flags, false);
    if (GetResolutionNodeMode(s) == 1) ReevaluateResolutionNode(s);
    if (CheckMachineOptionCombination(s)) {
      SetSetting(s, Setting::pdmDstResolutionW, 600);
      SetSetting(s, Setting::pdmDstResolutionH, 600);
      SetSetting(s, Setting::pdmDstResolutionBoth, 3);
      SyncPublicFromSettings(s, s->record, 3);
    }
    ReapplyKeepingFinishing(s, nullptr);
    if (GetSetting(s, Setting::pdmUseUserMacro) == 1 && GetSetting(s, Setting::pdmUserPrintMacro) == kApiQualityMacro)
      SaveUserQualityByIndex(s, kApiQualitySet);
  } else {
    SetApiLastError(s, ApiError::BadFlags);
    return -1;
  }
  SetSetting(s, Setting::pdmUIModeChange, uiModeChange);
  if (out) std::memcpy(out, s->record->bytes, kDevmodeSize);
  return static_cast<int32_t>(kDevmodeSize);
}

int32_t GetDevmodeExForApi(SettingsSession* s, uint32_t flags, void* out, const void* in) {
  if (flags & (DevmodeFlag::Defaults | DevmodeFlag::Recreated | DevmodeFlag::Current))
    return GetDevmodeForApi(s, flags, out);
  if (!s) return -1;
  ApiPrinter printer(s);
  if (!printer.ok()) return SetApiLastError(s, ApiError::Internal), -1;
  ClearChapterCount(s);
  if (flags != DevmodeFlag::MergeCaller) return SetApiLastError(s, ApiError::BadFlags), -1;
  if (!in) return SetApiLastError(s, ApiError::NoRecord), -1;
  ReapplyKeepingFinishing(s, in);
  const uint64_t uiModeChange = GetSetting(s, Setting::pdmUIModeChange);
  ResetModesForGetDevmode(s, DevmodeFlag::MergeCaller);
  ResetShiftIfUnsupported(s);
  ResetShiftAndCreepIfMarginOff(s);
  LoadRememberedJobFields(s, kRememberedJobFields);
  ReapplyKeepingFinishing(s, nullptr);
  SetSetting(s, Setting::pdmUIModeChange, uiModeChange);
  if (out) std::memcpy(out, s->record->bytes, kDevmodeSize);
  return static_cast<int32_t>(kDevmodeSize);
}

int32_t SaveQualityData(SettingsSession* s) {
  if (!s || !s->work->apiBlock || !s->work->apiBlock->qualityCopy) return 0;
  std::memcpy(s->work->apiBlock->qualityCopy, s->record, kSettingsRecordSize);
  return 1;
}

int32_t RestoreQualityData(SettingsSession* s) {
  if (!s || !s->work->apiBlock || !s->work->apiBlock->qualityCopy) return 0;
  auto* copy = s->work->apiBlock->qualityCopy->bytes;
  auto restore = [&](SettingRow* row) {
    uint64_t value = GetQualityDataValue(s, row, copy);
    unsigned t = row->Type();
    if (IsNumberType(t) || IsBitType(t)) WriteSetting(s, row, value);
    else if (uint8_t* field = LocateQualityDataField(s, row, copy)) {
      // A text is copied within its declared size: the field in the copy is exactly that wide.
      uint8_t* now = GetSettingAddress(s, row);
      if (now) std::memcpy(now, field, row->Size());
      row->flags |= 1;
    }
  };
  for (uint32_t i = 0; i < kSettingCount; ++i) {
    SettingRow* row = &s->rows[i];
    if (row->desc && (row->desc->group & 0x30)) restore(row);
  }
  for (uint32_t id : {Setting::pdmPrintMacro, Setting::pdmBalanceMacro, Setting::pdmUseUserMacro})
    if (SettingRow* row = FindSettingById(s, id)) restore(row);
  return 1;
}

}  // namespace hlcs::exc
