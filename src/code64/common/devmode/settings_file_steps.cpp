// The steps around a whole-settings restore and save, the key-setting locks, and the storage services table.
#include "devmode/settings_file_steps.h"

#include "devmode/admin_locks.h"
#include "devmode/public_devmode.h"
#include "devmode/record_merge.h"
#include "devmode/record_version.h"
#include "devmode/stored_settings.h"
#include "modules/chapter_module.h"
#include "modules/colour_matching.h"
#include "record/access.h"
#include "record/merge_flags.h"
#include "record/value_codes.h"
#include "record/variant.h"
#include "rules/custom_sizes.h"
#include "rules/model_lookup.h"
#include "rules/model_refresh.h"
#include "rules/predicates.h"
#include "rules/public_acceptance.h"
#include "rules/settings_file_filters.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/printer_name_loan.h"
#include "storage/user_lists.h"

namespace hlcs::core {
namespace {

constexpr uint32_t kIcmMethodField = 0x800000, kIcmIntentField = 0x1000000, kMediaTypeField = 0x2000000;
constexpr uint32_t kRestoreMergeFlags = kMergeNoStored | kMergeDevmode;
constexpr uint32_t kJobCodeReadMask = 1, kJobCodeStoreMask = 0x389e;

int ConvertFileVersion(SettingsSession* s, uint32_t fileVersion, uint32_t recordVersion) {
  return RunConvertDevmodeRule(s, fileVersion, recordVersion);
}

// The custom sizes a whole-settings file carried in its edit fields, kept as the printer's sizes.
void KeepFileCustomSizes(SettingsSession* s) {
  const int out = GetCustomSizeIndexOfOutPaper(s);
  if (out >= 0) {
    SaveCustomSize(s, out);
    SettingsToCustomSize(s, out);
  }
  const int paper = GetCustomSizeIndexOfPaper(s);
  if (paper >= 0) {
    SourceSettingsToCustomSize(s, paper);
    CustomSizeToSettings(s, paper);
    SaveCustomSize(s, paper);
  }
}

// The stamp a whole-settings file carried, kept as the printer's stamp of its number (or the next new one).
void KeepFileStamp(SettingsSession* s) {
  int n = GetSelectedWatermark(s);
  if (n < 0) return;
  const int count = GetStampCount(s);
  if (n >= count) {
    n = count;
    SetSetting(s, Setting::pdmWmID, static_cast<uint32_t>(count));
  }
  SaveStamp(s, n);
}

// The colour-matching and DEVMODE fields of the operating-system kind the session had before the restore.
void ApplyKeptOsKind(SettingsSession* s, uint8_t osKind) {
  const uint32_t fieldsOffset = FindSettingById(s, Setting::dmFields)->offset;
  if (osKind == 0 || osKind == 1) {
    SetSetting(s, Setting::dmICMMethod, 1);
    SetSetting(s, Setting::dmICMIntent, 1);
    StoreU32(s->record, fieldsOffset, LoadU32(s->record, fieldsOffset) & ~(kIcmMethodField | kIcmIntentField));
    SetSetting(s, Setting::pdmColorMatching, 0);
    SetSettingCode(s, Setting::pdmICMType, static_cast<uint32_t>(GetItemDefault(s, Setting::pdmICMType)));
    SetSettingCode(s, Setting::pdmICMIntent, static_cast<uint32_t>(GetItemDefault(s, Setting::pdmICMIntent)));
  }
  uint32_t fields = static_cast<uint32_t>(GetSetting(s, Setting::dmFields));
  fields = (osKind == 0 || osKind == 3) ? fields | kMediaTypeField : fields & ~kMediaTypeField;
  SetSetting(s, Setting::dmFields, fields);
  SetSetting(s, Setting::pdmOSKind, osKind);
}

// SaveUserMacroQuality - the user macro's quality set saved under the printer's own name.
void SaveUserMacroQuality(SettingsSession* s, const WholeRestoreState& state) {
  PrinterNameLoan own(s, state.driverSection ? state.printerName : nullptr);
  const int n = GetUserMacroIndex(s);
  if (n < 0) return;
  if (auto save = CurrentVariant().saveQualitySetByIndex) save(s, n);
  else SaveUserQualityByIndex(s, n);
}

// RefreshJobCodeItems - the library's job-code items read and stored again, under the printer's own name.
void RefreshJobCodeItems(SettingsSession* s, const WholeRestoreState& state) {
  const CoreVariant& v = CurrentVariant();
  if (!v.jobCodeOpenIfEnabled) return;
  PrinterNameLoan own(s, state.driverSection ? state.printerName : nullptr);
  v.jobCodeOpenIfEnabled(s);
  if (v.jobCodeReadIfEnabled) v.jobCodeReadIfEnabled(s, kJobCodeReadMask);
  if (v.jobCodeStoreIfEnabled) v.jobCodeStoreIfEnabled(s, kJobCodeStoreMask);
  if (v.jobCodeCloseIfEnabled) v.jobCodeCloseIfEnabled(s);
}

int LoadStoredOfKind(SettingsSession* s, HANDLE printer, int block, int mode) {
  return LoadStoredSettingsOfKind(s, printer, block, mode);
}

constexpr StorageServices kStorageServices = {
    .convertFileVersion = ConvertFileVersion,
    .keyItemLock = KeyItemLock,
    .isNupKindAllLocked = IsNupKindAllLocked,
    .isAnyAdminLockSet = IsAnyAdminLockSet,
    .copyConditionSections = CopyConditionSections,
    .finishWholeRestore = FinishWholeRestore,
    .fillBeforeWholeSave = FillBeforeWholeSave,
    .loadStoredSettingsOfKind = LoadStoredOfKind,
    .saveStoredSettings = SaveStoredSettings,
};

}  // namespace

const StorageServices* GetStorageServices() { return &kStorageServices; }

int KeyItemLock(SettingsSession* s, uint32_t id) {
  switch (id) {
    case Setting::dmDefaultSource: return IsTrayLocked(s);
    case Setting::dmColor: return IsColorLocked(s);
    case Setting::pdmDstResolutionW:
    case Setting::pdmDstResolutionH: return IsResolutionLocked(s);
    case Setting::pdmMediaType: return IsMediaLocked(s);
    case Setting::pdmFuncSelectNup:
    case Setting::pdmNUPPOSTKind: return IsNupKindLocked(s);
    case Setting::pdmFuncSelectDuplex: return IsDuplexLocked(s);
    case Setting::pdmPrnMethod: return IsPrintTypeLocked(s);
    case Setting::pdmDstResolutionBoth: {
      if (!IsResolutionLocked(s)) return 0;
      const int kind = GetResolutionLockKind(s);
      return kind < 0 ? -1 : kind;
    }
    default: return 0;
  }
}

void FinishWholeRestore(SettingsSession* s, const WholeRestoreState& state) {
  if (!s || !s->record) return;
  const CoreVariant& v = CurrentVariant();
  KeepFileCustomSizes(s);
  KeepFileStamp(s);
  ApplyKeptOsKind(s, state.osKind);
  SaveUserMacroQuality(s, state);
  SetSetting(s, Setting::pdmPresetNo, 255);
  const bool uiModeChange = GetSetting(s, Setting::pdmUIModeChange) == 1;
  if (uiModeChange) SetSetting(s, Setting::pdmUIModeChange, 0);
  ApplyLocaleDefaults(s);
  RefreshJobCodeItems(s, state);
  const bool adjust = !v.restoreKeepsAdjustMode && GetSetting(s, Setting::pdmAdjustMode) == 1;
  if (adjust) SetSetting(s, Setting::pdmAdjustMode, 0);
  MergeSettings(s, nullptr, 0, kRestoreMergeFlags);
  if (adjust) SetSetting(s, Setting::pdmAdjustMode, 1);
  NotifySettingsRefreshed(s);
  if (uiModeChange) SetSetting(s, Setting::pdmUIModeChange, 1);
}

void FillBeforeWholeSave(SettingsSession* s, const char16_t* ownName) {
  if (!s || !s->record) return;
  const int paper = GetCustomSizeIndexOfPaper(s);
  if (paper >= 0) LoadSourceCustomSize(s, paper);
  const int out = GetCustomSizeIndexOfOutPaper(s);
  if (out >= 0) LoadCustomSize(s, out);
  const int stamp = GetSelectedWatermark(s);
  if (stamp >= 0) SelectStamp(s, stamp);
  {
    // The printer's own stored settings: its user quality, and the chapter list and limits the modules load once
    // per session, are kept under its own section, never under the file's section name lent for the save.
    PrinterNameLoan own(s, ownName);
    const int n = GetUserMacroIndex(s);
    if (n >= 0) LoadUserQualityByIndex(s, n);
    InitModuleStates(s);
  }
  SyncPublicFromSettings(s, s->record, 0);
}

}  // namespace hlcs::core
