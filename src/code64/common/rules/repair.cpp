// The repair table of the settings the model does not describe, its handlers and the walk over it.
#include "rules/repair.h"

#include "base/memory.h"
#include "base/units.h"
#include "model/model_cache.h"
#include "model/model_parse.h"
#include "record/access.h"
#include "record/paper_codes.h"
#include "record/value_tables.h"
#include "rules/model_lookup.h"
#include "rules/public_acceptance.h"
#include "rules/validation.h"
#include "storage/language.h"

namespace hlcs::core {

namespace {

constexpr RepairRow kRepairRows[] = {
#define REPAIR(id, kind, value) {id, RepairKind::kind, value},
#include "rules/tables/repair_rows.def"
#undef REPAIR
    {0, RepairKind::None, 0},
};
static_assert(sizeof kRepairRows / sizeof kRepairRows[0] == kRepairRowCount + 1, "600 rows and the end row");

constexpr uint32_t kPrintQuality = 14, kDstResolutionW = 38;

// ModelInfoDefaultSlot - the ModelInfo slot holding the repair default of a setting, or -1.
int ModelInfoDefaultSlot(uint32_t id) {
  switch (id) {
    case Setting::pdmDstResolutionW: return ModelSlot::DefaultDstResolutionW;
    case Setting::pdmDstResolutionH: return ModelSlot::DefaultDstResolutionH;
    case Setting::pdmLanguageID: return ModelSlot::DefaultLanguageID;
    case Setting::pdmDspLanguageID: return ModelSlot::DefaultDspLanguageID;
    case Setting::pdmDspUnit: return ModelSlot::DefaultDspUnit;
    case Setting::pdmExtPrintArea: return ModelSlot::DefaultExtPrintArea;
    default: return -1;
  }
}

int32_t ModelInfoInt(const ModelInfo* info, int slot, int32_t fallback) {
  return info && slot >= 0 ? static_cast<int32_t>(info->Int(static_cast<ModelSlot::Id>(slot))) : fallback;
}

// The inclusive range a kind keeps; false for kinds without one.
bool KeptRange(RepairKind kind, int32_t* low, int32_t* high) {
  switch (kind) {
    case RepairKind::Scale: *low = 20, *high = 400; return true;
    case RepairKind::FontPoint: *low = 6, *high = 100; return true;
    case RepairKind::ColourAdjust: *low = -50, *high = 50; return true;
    case RepairKind::Gamma: *low = 1, *high = 9; return true;
    case RepairKind::SeparationCycle: *low = 1, *high = 99; return true;
    default: return false;
  }
}

bool IsLanguageIndex(int32_t value) {
  for (const LanguageEntry* e = GetResourceLanguageTable(); e->index != kLanguageEndIndex; ++e)
    if (e->index == value) return true;
  return false;
}

// Accepted - whether a merge keeps the value under the row's rule.
bool Accepted(SettingsSession* s, const RepairRow* row, int32_t value) {
  int32_t low = 0, high = 0;
  if (KeptRange(row->handler, &low, &high)) return value >= low && value <= high;
  switch (row->handler) {
    case RepairKind::Common:
    case RepairKind::DstResolution:
    case RepairKind::AllowedOrModel:
      return IsAllowedValue(row->id, value) != 0;
    case RepairKind::MachineId: return value == ModelInfoInt(GetSessionTemplate()->modelInfo, ModelSlot::MachineId, -1);
    case RepairKind::PresetNo:
      return (value >= 0 && value <= 127) || (value & 0xff) == 0xff;
    case RepairKind::OutPaper: return IsStandardPaperCode(value) || value == int32_t{kPaperSameAsSource};
    case RepairKind::AnyTray:
      return true;
    case RepairKind::Margin: {
      const uint32_t resolution = static_cast<uint32_t>(GetSetting(s, kDstResolutionW));
      return value <= static_cast<int64_t>(ConvertUserToDots(kUnitTenthMm, 500, resolution));
    }
    case RepairKind::InputTray:
      return IsTrayCodeAllowed(value) != 0;
    case RepairKind::Language:
      return IsLanguageIndex(value);
    default:
      return false;
  }
}

// Replacement - the value a handler writes when it does not keep the current one.
int32_t Replacement(SettingsSession* s, const RepairRow* row) {
  switch (row->handler) {
    case RepairKind::MachineId: return ModelInfoInt(s->modelInfo, ModelSlot::MachineId, row->defaultValue);
    case RepairKind::HlcsVersion: return ModelInfoInt(s->modelInfo, ModelSlot::HlcsVersion, row->defaultValue);
    case RepairKind::DstResolution: {
      const int32_t quality = static_cast<int16_t>(GetSetting(s, kPrintQuality));
      if (AcceptPublicValue(s, kPrintQuality, quality)) return quality;
      return ModelInfoInt(s->modelInfo, ModelInfoDefaultSlot(row->id), row->defaultValue);
    }
    case RepairKind::Language:
    case RepairKind::AllowedOrModel:
      return ModelInfoInt(s->modelInfo, ModelInfoDefaultSlot(row->id), row->defaultValue);
    default:
      return row->defaultValue;
  }
}

}  // namespace

const RepairRow* GetRepairTable() { return kRepairRows; }

const RepairRow* FindRepairRow(uint32_t id) {
  for (const RepairRow* r = kRepairRows; r->id; ++r)
    if (r->id == id) return r;
  return nullptr;
}

int IsValueKeptByRepair(SettingsSession* s, uint32_t id, int32_t value) {
  const RepairRow* row = FindRepairRow(id);
  if (!row || !s) return -1;
  switch (row->handler) {
    case RepairKind::None:
    case RepairKind::Ignore:
    case RepairKind::KeepAlways:
      return -1;
    case RepairKind::Always:
    case RepairKind::HlcsVersion:
      return value == Replacement(s, row) ? 1 : 0;
    default:
      return Accepted(s, row, value) ? 1 : 0;
  }
}

int RunRepairHandler(SettingsSession* s, const RepairRow* row, int32_t value, int kind) {
  if (!row || !s) return 0;
  switch (row->handler) {
    case RepairKind::None:
    case RepairKind::Ignore:
      return 0;
    case RepairKind::KeepAlways:
      return 1;
    default:
      break;
  }
  SettingRow* setting = FindSettingById(s, row->id);
  if (!setting) return 0;
  const bool mayKeep = row->handler != RepairKind::Always && row->handler != RepairKind::HlcsVersion;
  if (mayKeep && kind == kRepairMerge && Accepted(s, row, value)) return 1;
  WriteSetting(s, setting, static_cast<uint32_t>(Replacement(s, row)));
  return 0;
}

namespace {

// StepCanAct - whether the walk's step for a row can read a value to check or write one in a session of this model
// image. Steps that do nothing whatever the values: no row for the setting; a setting without a model key whose
// handler never writes; a setting with a key but no usable item. The custom-size width and length choose their item
// by the other settings' values, so their steps are always taken.
bool StepCanAct(SettingsSession* s, const RepairRow* r) {
  const SettingRow* setting = FindSettingById(s, r->id);
  if (!setting) return false;
  if (!setting->desc->key) {
    return r->handler != RepairKind::None && r->handler != RepairKind::Ignore &&
           r->handler != RepairKind::KeepAlways;
  }
  if (r->id == Setting::pdmPaperFreeSizeWidth || r->id == Setting::pdmPaperFreeSizeLength) return true;
  ModelItemRef item = GetItemNode(s, r->id);
  return item && ItemTypeFlags(item) != kTypeUnknownFlag;
}

// ListActiveRepairRows - the table indexes of the rows whose steps can act into `rows`; their count.
int ListActiveRepairRows(SettingsSession* s, uint16_t* rows) {
  int n = 0;
  for (int i = 0; i < kRepairRowCount; ++i)
    if (StepCanAct(s, &kRepairRows[i])) rows[n++] = static_cast<uint16_t>(i);
  return n;
}

// The active rows of an image of the process list, listed once for all its sessions.
struct ActiveRows {
  uint16_t rows[kRepairRowCount];
  int32_t count;
};

void* MakeActiveRows(void* session) {
  auto* made = static_cast<ActiveRows*>(AllocZero(sizeof(ActiveRows)));
  if (made) made->count = ListActiveRepairRows(static_cast<SettingsSession*>(session), made->rows);
  return made;
}

void FreeActiveRows(void* made) { FreeMem(made); }

// ActiveRepairRows - the table indexes of the rows whose steps can act, kept in the work area for the model image;
// none without an image, work area or memory (the walk then takes every row).
const uint16_t* ActiveRepairRows(SettingsSession* s, int* count) {
  if (!s->work || !s->modelImage || !s->rows) return nullptr;
  SessionWorkArea* w = s->work;
  if (w->repairRows && w->repairRowsImage == s->modelImage) {
    *count = w->repairRowCount;
    return w->repairRows;
  }
  if (w->repairRowsShared) {
    w->repairRows = nullptr;
    w->repairRowsShared = false;
  }
  if (auto* shared = static_cast<ActiveRows*>(
          SharedImageList(s->modelImage, ImageList::RepairSteps, MakeActiveRows, s, FreeActiveRows))) {
    FreeMem(w->repairRows);
    w->repairRows = shared->rows;
    w->repairRowCount = shared->count;
    w->repairRowsShared = true;
  } else {
    if (!w->repairRows && !(w->repairRows = static_cast<uint16_t*>(AllocZero(kRepairRowCount * sizeof(uint16_t)))))
      return nullptr;
    w->repairRowCount = ListActiveRepairRows(s, w->repairRows);
  }
  w->repairRowsImage = s->modelImage;
  *count = w->repairRowCount;
  return w->repairRows;
}

// The walk's step for one row on the current record.
void RepairStep(SettingsSession* s, const RepairRow* r, int kind) {
  SettingRow* setting = FindSettingById(s, r->id);
  if (!setting) return;
  const int32_t value = static_cast<int32_t>(ReadSetting(s, setting));
  if (ValidateSetting(s, r->id, value) == kCheckNoModelKey && r->handler != RepairKind::None)
    RunRepairHandler(s, r, value, kind);
}

}  // namespace

void RepairInvalidSettings(SettingsSession* s, SettingsRecord* record, int kind) {
  if (!s) return;
  SettingsRecord* current = s->record;
  if (record) s->record = record;
  if (s->record) {
    int count = 0;
    if (const uint16_t* rows = ActiveRepairRows(s, &count)) {
      for (int i = 0; i < count; ++i) RepairStep(s, &kRepairRows[rows[i]], kind);
    } else {
      for (const RepairRow* r = kRepairRows; r->id; ++r) RepairStep(s, r, kind);
    }
  }
  s->record = current;
}

void RepairInvalidSettingsEveryRow(SettingsSession* s, SettingsRecord* record, int kind) {
  if (!s) return;
  SettingsRecord* current = s->record;
  if (record) s->record = record;
  if (s->record)
    for (const RepairRow* r = kRepairRows; r->id; ++r) RepairStep(s, r, kind);
  s->record = current;
}

}  // namespace hlcs::core
