// Building a session's record: model defaults, the state bytes and the printer's stored DEVMODE.
#include "devmode/record_build.h"

#include <cstring>

#include "base/memory.h"
#include "devmode/public_devmode.h"
#include "devmode/public_validate.h"
#include "record/access.h"
#include "record/fixed_fields.h"
#include "record/value_codes.h"
#include "record/variant.h"
#include "rules/display_strings.h"
#include "rules/model_lookup.h"
#include "rules/predicates.h"
#include "rules/resource_library.h"
#include "storage/language.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"

namespace hlcs::core {

namespace {

// The preset number's value codes start at this model code.
constexpr int32_t kPresetCodeBase = 119;

const ModelInfo* InfoOf(const SettingsSession* s) {
  return s && s->modelInfo ? s->modelInfo : GetSessionTemplate()->modelInfo;
}

// IsLockedDefault - the settings an administrator lock keeps at the locked value (core and constraint forms).
bool IsLockedDefault(const SettingsSession* s, uint32_t id) {
  switch (id) {
    case Setting::dmDefaultSource: return IsTrayLocked(s);
    case Setting::pdmMediaType: return IsMediaLocked(s);
    case Setting::pdmNUPPOSTKind: return IsNupKindLocked(s);
    case Setting::pdmFuncSelectDuplex: return IsDuplexLocked(s);
    case Setting::pdmLockPrnMethod: return IsPrintTypeLocked(s);
    case Setting::pdmLockDstResolutionBoth: return IsResolutionLocked(s);
    case Setting::dmColor: return IsColorLocked(s);
    default: return false;
  }
}

bool IsInValueList(int list, uint32_t id) {
  const ValueListRow* row = GetValueListByIndex(list);
  for (uint32_t i = 0; row && i < row->count; ++i)
    if (static_cast<uint32_t>(row->values[i]) == id) return true;
  return false;
}

void WriteDataVersionText(SettingsSession* s) {
  WriteSettingString(s, FindSettingById(s, Setting::wdmDriverVersion), InfoOf(s)->Text(ModelSlot::ModelDataVersion));
}

void SetHelpLanguageIds(SettingsSession* s, int index) {
  SetSetting(s, Setting::pdmLanguageID, static_cast<uint32_t>(index));
  SetSetting(s, Setting::pdmDspLanguageID, static_cast<uint32_t>(index));
}

}  // namespace

SettingsRecord* CreateSettingsRecord(SettingsSession* s, uint32_t openMode) {
  if (!s || !s->work) return nullptr;
  SettingsRecord* record = AllocRecord();
  if (!record) return nullptr;
  SettingsRecord* previous = s->record;
  s->record = record;
  if (openMode != OpenMode::ModelDefaults && LoadDevmodeFromPrinterInfo(s)) {
    RestampBlockBases(record);
    // A library may leave the work block zero on this road.
    if (!CurrentVariant().keepWorkBlockOfStoredDevmode) FillWorkDefaults(s);
    if (openMode == OpenMode::Refresh) SyncDerivedSettings(s, record, 1);
  } else {
    // A stored DEVMODE that was refused may have left its bytes behind.
    std::memset(record->bytes, 0, kDevmodeSize);
    BuildDefaultSettings(s);
    AdoptPrinterDevmode(s);
  }
  s->record = previous;
  return record;
}

void BuildDefaultSettings(SettingsSession* s) {
  if (!s || !s->record || !s->work) return;
  FillModelDefaults(s);
  WriteDataVersionText(s);
  ValidatePublicDevmode(s);
  FinishDefaultRecord(s);
  InitPrivateStateBytes(s);
  SetHelpLanguageIds(s, GetHelpLanguageId(s));
}

void FillModelDefaults(SettingsSession* s) {
  if (!s || !s->record || !s->rows || !s->work) return;
  const CoreVariant& variant = CurrentVariant();
  StampPrivateHeader(s, s->record);
  // A setting an administrator lock keeps is left out, unless the library gives every setting its default.
  const bool skipLocked = !variant.defaultsOverrideLocks;
  for (int i = 0; i < kSettingCount; ++i) {
    uint32_t id = s->rows[i].Id();
    if (id == Setting::pdmPresetNo) {
      // Preset codes start at 119; a model without a preset item has no default code, and preset 0.
      const int32_t code = GetItemNode(s, id) ? GetItemDefault(s, id) : kPresetCodeBase;
      WriteSettingCode(s, &s->rows[i], static_cast<uint32_t>(code - kPresetCodeBase));
      continue;
    }
    if (IsInValueList(ValueList::FontListSettings, id)) continue;
    if (skipLocked && IsLockedDefault(s, id)) continue;
    SetSettingCodeOrText(s, id, static_cast<uint32_t>(GetItemDefault(s, id)));
  }
  if (variant.getDriverHelpLanguageId)
    SetHelpLanguageIds(s, variant.getDriverHelpLanguageId(s));
  else
    SetHelpLanguageIds(s, GetHelpLanguageId(s));
  char16_t face[32];
  GetDefaultFontFace(s, face);
  WriteSettingString(s, FindSettingById(s, Setting::pdmHFFontName), face);
  WriteSettingString(s, FindSettingById(s, Setting::pdmCopyProtectFontName), face);
  ApplyAuthCharsets(s, 3);
  LoadDriverId(s);
  SetAuthCharset(s, Setting::pdmCharSet);
}

void FillWorkDefaults(SettingsSession* s) {
  if (!s || !s->record || !s->rows || !s->work) return;
  // The work block holds the rows from the first computed condition on.
  for (int i = SettingIndex(Setting::FinishingCondition723); i < kSettingCount; ++i) {
    if (s->rows[i].Block() != RecordBlock::Work) continue;
    uint32_t id = s->rows[i].Id();
    SetSettingCodeOrText(s, id, static_cast<uint32_t>(GetItemDefault(s, id)));
  }
  WriteDataVersionText(s);
}

void InitPrivateStateBytes(SettingsSession* s) {
  if (!s || !s->record || !s->work) return;
  SetPdmCallSrc(s, 1);
  SetPdmOSKind(s, IsNt5OrLater() ? 2 : 1);
  SetPdmTse(s, IsTerminalServerCached(s->printer) ? 1 : 0);
  SetPdmAdmin(s, CheckAdminIfNeeded(s) ? 1 : 0);
  SetPdmBatchInst(s, 1);
  SetPdmPrintLog(s, 0);
  SetPdmBiDirect(s, 0);
  SetPdmNoPermission(s, 0);
  SetPdmPresentUIMode(s, GetSetting(s, Setting::pdmUIModeChange) ? 1 : 0);
  SetPdmBidiSupport(s, IsBidiEnabledPrinter(s) ? 1 : 0);
  SetPdmServerClientMode(s, IsConnectionPrinter(s) ? 1 : 0);
  SetPdmUserCodeFIX(s, GetSetting(s, Setting::pdmLogCodeUse) ? 1 : 0);
  SetPdmUserCodeGet(s, 0);
  if (CurrentVariant().detectCompanionToolsAtBuild) {
    SetPdmGDInstalled(s, IsCompanionToolInstalled(s, kCompanionGatherDesk) ? 1 : 0);
    SetPdmZEInstalled(s, IsCompanionToolInstalled(s, kCompanionPreview) ? 1 : 0);
  } else {
    SetPdmGDInstalled(s, 0);
    SetPdmZEInstalled(s, 0);
  }
  SetPdmPropertyType(s, 0);
  SetPdmUserCodeDLL(s, 0);
}

void AdoptPrinterDevmode(SettingsSession* s) {
  if (!s || !s->record) return;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(s->printer, 2));
  if (!info) return;
  const auto* dm = reinterpret_cast<const SettingsRecord*>(info->pDevMode);
  if (dm) {
    const DEVMODEW* pub = info->pDevMode;
    const DevmodeSizeFields own = ReadDevmodeSizeFields(s->record->bytes);
    // Equal sizes to the record's own mean the stored DEVMODE holds at least the 1,236 bytes taken.
    if (pub->dmSize && pub->dmDriverExtra && pub->dmDriverVersion && pub->dmSize == own.size &&
        pub->dmDriverExtra == own.driverExtra && pub->dmDriverVersion == own.driverVersion &&
        own.Extent() >= kDevmodeSize && IsSettingsRecordValid(dm)) {
      std::memcpy(s->record->bytes, dm->bytes, kDevmodeSize);
      RestampBlockBases(s->record);
    }
  }
  FreeMem(info);
}

}  // namespace hlcs::core
