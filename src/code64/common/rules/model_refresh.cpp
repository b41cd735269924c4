// Refreshing settings after bulk changes: item assignments, the stored user quality, and module notifications.
#include "rules/model_refresh.h"

#include <cstring>

#include "base/memory.h"
#include "model/model_cache.h"
#include "model/model_items.h"
#include "record/access.h"
#include "record/merge_flags.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/variant.h"
#include "rules/model_conditions.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/settings_files.h"
#include "storage/user_lists.h"
#include "win/kernel.h"

namespace hlcs::core {

namespace {

constexpr uint32_t kUserQualityRestoreFlags = 0x1010;

// UserQualityNumber - the stored user quality a user macro value stands for, or -1.
int UserQualityNumber(uint32_t macro) {
  if (macro >= kMacroStoredQualityFirst && macro <= kMacroStoredQualityLast)
    return static_cast<int>(macro - kMacroStoredQualityFirst);
  // The value of an application's own quality stands for a stored quality in some libraries.
  if (macro == kMacroApplicationQuality && CurrentVariant().applicationQualityIsStored) return 128;
  return -1;
}

}  // namespace

int ApplyAllItemAssignments(SettingsSession* s) {
  if (!s || !s->rows) return 0;
  // Only a setting whose items carry assignments can have any to apply, so the rows of the other settings are
  // passed by without looking for their item.
  const uint64_t* assigned = AssignedSettingIds(s);
  if (assigned && s->work->assignedRows) {
    for (int n = 0; n < s->work->assignedRowCount; ++n) {
      ModelItemRef item = GetEffectiveItemNode(s, s->rows[s->work->assignedRows[n]].Id());
      if (item) ApplyItemAssignments(s, item);
    }
    return kSettingCount;
  }
  for (int i = 0; i < kSettingCount; ++i) {
    const uint32_t id = s->rows[i].Id();
    if (!id || id >= kAssignedIdLimit) continue;
    if (assigned && !(assigned[id / 64] >> (id % 64) & 1)) continue;
    ModelItemRef item = GetEffectiveItemNode(s, id);
    if (item) ApplyItemAssignments(s, item);
  }
  return kSettingCount;
}

namespace {

constexpr size_t kAssignedBitWords = kAssignedIdLimit / 64;

// MarkAssignedSettings - the bits of the settings whose items carry assignments in the session's image, and, when
// `rows` is given, the indexes of their rows in row order.
void MarkAssignedSettings(SettingsSession* s, uint64_t* bits, uint16_t* rows, int32_t* rowCount) {
  std::memset(bits, 0, kAssignedBitWords * sizeof(uint64_t));
  auto mark = [bits](uint32_t id) {
    if (id < kAssignedIdLimit) bits[id / 64] |= uint64_t(1) << (id % 64);
  };
  // Every item of the list, its variants included (the effective item of a setting may be one), and the item
  // each setting's slot names.
  for (ModelItemRef item = FirstModelItem(s); item; item = ItemNext(item))
    if (ItemHasAssignments(item)) mark(ItemSettingId(item));
  for (int i = 0; i < kSettingCount; ++i) {
    const uint32_t id = s->rows[i].Id();
    if (id && id < kAssignedIdLimit && SlotIndex(id) >= 0 && ItemHasAssignments(GetItemNode(s, id))) mark(id);
  }
  // The rows of the marked ids, so that the walk over them passes no other row.
  if (!rows) return;
  int n = 0;
  for (int i = 0; i < kSettingCount; ++i) {
    const uint32_t id = s->rows[i].Id();
    if (id && id < kAssignedIdLimit && (bits[id / 64] >> (id % 64) & 1)) rows[n++] = static_cast<uint16_t>(i);
  }
  *rowCount = n;
}

// The marks and rows of an image of the process list, made once for all its sessions.
struct AssignedSettings {
  uint64_t bits[kAssignedBitWords];
  uint16_t rows[kSettingCount];
  int32_t rowCount;
};

void* MakeAssignedSettings(void* session) {
  auto* made = static_cast<AssignedSettings*>(AllocZero(sizeof(AssignedSettings)));
  if (made) MarkAssignedSettings(static_cast<SettingsSession*>(session), made->bits, made->rows, &made->rowCount);
  return made;
}

void FreeAssignedSettings(void* made) { FreeMem(made); }

}  // namespace

const uint64_t* AssignedSettingIds(SettingsSession* s) {
  if (!s || !s->work || !s->modelImage || !s->rows) return nullptr;
  SessionWorkArea* w = s->work;
  if (w->assignedIds && w->assignedIdsImage == s->modelImage) return w->assignedIds;
  if (w->assignedShared) {
    w->assignedIds = nullptr;
    w->assignedRows = nullptr;
    w->assignedShared = false;
  }
  if (auto* shared = static_cast<AssignedSettings*>(SharedImageList(
          s->modelImage, ImageList::AssignedSettings, MakeAssignedSettings, s, FreeAssignedSettings))) {
    FreeMem(w->assignedIds);
    FreeMem(w->assignedRows);
    w->assignedIds = shared->bits;
    w->assignedRows = shared->rows;
    w->assignedRowCount = shared->rowCount;
    w->assignedShared = true;
  } else {
    if (!w->assignedIds &&
        !(w->assignedIds = static_cast<uint64_t*>(AllocZero(kAssignedBitWords * sizeof(uint64_t)))))
      return nullptr;
    if (!w->assignedRows) w->assignedRows = static_cast<uint16_t*>(AllocZero(kSettingCount * sizeof(uint16_t)));
    MarkAssignedSettings(s, w->assignedIds, w->assignedRows, &w->assignedRowCount);
  }
  w->assignedIdsImage = s->modelImage;
  return w->assignedIds;
}

int ApplySettingItemAssignments(SettingsSession* s, uint32_t id) {
  if (!FindSettingById(s, id)) return 0;
  ModelItemRef item = GetEffectiveItemNode(s, id);
  if (!item) return 0;
  ApplyItemAssignments(s, item);
  return 1;
}

void ApplyUserQualityFile(SettingsSession* s) {
  if (!s || !s->work || GetSetting(s, Setting::pdmUseUserMacro) != 1) return;
  const int n = UserQualityNumber(static_cast<uint32_t>(GetSetting(s, Setting::pdmUserPrintMacro)));
  if (n < 0) return;
  char16_t key[48];
  hlcs_snwprintf(key, 48, u"QualityList%d", n);
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  char16_t path[kPathChars + 1] = {};
  if (ini && section) IniGetString(section, key, u"", path, kPathChars, ini);
  RestoreSettingsFile(s, s->printer, path, kUserQualityRestoreFlags);
  if (!(s->work->mergeFlags & kMergeKeepHidden) || CurrentVariant().skipStoredQualityName) return;
  char16_t nameKey[56];
  hlcs_snwprintf(nameKey, 56, u"%sName", key);
  char16_t name[kPathChars + 1] = {};
  if (ini && section) IniGetString(section, nameKey, u"", name, kPathChars, ini);
  WriteSettingString(s, FindSettingById(s, Setting::wdmUserSetName), name);
}

void NotifySettingsRefreshed(SettingsSession* s) { NotifyModules(s, ModuleEvent::SettingsRefreshed, nullptr); }

void NotifySettingsReapplied(SettingsSession* s) { NotifyModules(s, ModuleEvent::SettingsReapplied, nullptr); }

}  // namespace hlcs::core
