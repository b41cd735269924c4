// Refreshing settings after bulk changes: item assignments, the stored user quality, and module notifications.
#include "rules/model_refresh.h"

#include <bitset>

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
  // Only a setting whose items carry assignments can have any to apply: the model's items are walked once
  // for those setting ids, so that the rows in between cost no walk of the item list (a setting with a
  // slot in the image is looked up there, one load).
  std::bitset<0x10000> assigned;
  for (ModelItemRef item = FirstModelItem(s); item; item = ItemNext(item))
    if (ItemHasAssignments(item)) assigned.set(ItemSettingId(item));
  for (int i = 0; i < kSettingCount; ++i) {
    const uint32_t id = s->rows[i].Id();
    if (!id || (SlotIndex(id) < 0 && (id > 0xffff || !assigned.test(id)))) continue;
    ModelItemRef item = GetEffectiveItemNode(s, id);
    if (item) ApplyItemAssignments(s, item);
  }
  return kSettingCount;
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
