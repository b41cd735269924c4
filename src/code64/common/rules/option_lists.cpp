// Option value lists: condition chains, lock overrides, the N-up lock and the selectable values and names.
#include "rules/option_lists.h"

#include <cstring>
#include <vector>

#include "base/memory.h"
#include "record/access.h"
#include "record/features.h"
#include "rules/model_refresh.h"
#include "rules/paper_sync.h"
#include "rules/predicates.h"
#include "rules/resolution_cap.h"
#include "win/devmode.h"

namespace hlcs::core {

namespace {

constexpr LockOverrideRow kLockOverrides[] = {
#define LOCK_OVERRIDE(item, lockBit, lockedValue) {item, lockBit, lockedValue, 0},
#include "rules/tables/option_lists.def"
};
constexpr int kLockOverrideCount = sizeof kLockOverrides / sizeof kLockOverrides[0];
static_assert(kLockOverrideCount == 8, "eight lock overrides");

struct ConditionWindow {
  uint16_t first;
  uint16_t target;
};
constexpr ConditionWindow kWindows[] = {
#define CONDITION_WINDOW(first, target) {first, target},
#include "rules/tables/option_lists.def"
};
constexpr uint16_t kWindowWidth = 32;
// Ids up to this one are job settings that a tried value may be written to.
constexpr uint64_t kLastJobSettingId = Setting::FinishingCondition723 - 1;

// A chain cell's setting: the id itself, or through the option-support windows (0: pass the cell over).
using CellSetting = uint32_t (*)(uint16_t id);
uint32_t SettingItself(uint16_t id) { return id; }
uint32_t SettingThroughWindows(uint16_t id) {
  for (const ConditionWindow& w : kWindows)
    if (id >= w.first && id < w.first + kWindowWidth) return static_cast<uint32_t>(w.target + (id - w.first));
  return 0;
}

bool JoinsNext(uint32_t link) { return link == kExcLinkAnd; }

// EvaluateChain - a chain of clauses, each a list of alternatives of cells joined by AND; the chain holds
// when every clause has an alternative all of whose cells hold.
int EvaluateChain(const SettingsSession* s, const ExcCell* chain, CellSetting settingOf) {
  int result = 1;
  const ExcCell* c = chain;
  while (c) {
    const uint32_t id = settingOf(c->settingId);
    if (!id) {
      c = c->next;
      continue;
    }
    if (static_cast<uint32_t>(GetSetting(s, id)) == c->value) {
      result = 1;
      if (JoinsNext(c->link) || c->link != kExcLinkOr) {
        // The next cell of the alternative, or, when this cell closes its clause, the next clause.
        c = c->next;
        continue;
      }
      // The alternative holds: the rest of its clause is not needed.
      c = c->next;
      while (c && (c->link == kExcLinkOr || JoinsNext(c->link))) c = c->next;
      if (!c) return 1;
      c = c->next;
      continue;
    }
    // The alternative fails: pass over its remaining cells.
    result = 0;
    while (c && JoinsNext(c->link)) c = c->next;
    if (!c) return 0;
    if (c->link != kExcLinkOr) return 0;  // the clause ends without an alternative that holds
    c = c->next;
  }
  return result;
}

int ValueCount(const ExcValueList* list) {
  if (!list) return 0;
  return IsBuildFeature(BuildFeature::ConstraintCounts) ? GetExcValueListLength(list) : list->count;
}

bool LockOverridesApply(const SettingsSession* s) { return IsFeatureAvailable(s, FunctionGroup::AdminLock, 0) != 0; }

// LockedEntry - the entry an administrator lock narrows the item to, or none.
const ExcValueEntry* LockedEntry(const SettingsSession* s, uint32_t itemId, const ExcValueList* list, int n) {
  if (!LockOverridesApply(s)) return nullptr;
  for (const LockOverrideRow& o : kLockOverrides) {
    if (o.itemId != itemId || GetSetting(s, o.lockBit) == 0) continue;
    const auto locked = static_cast<int32_t>(GetSetting(s, o.lockedValue));
    for (int i = 0; i < n; ++i)
      if (list->entries[i].value == locked) return &list->entries[i];
  }
  return nullptr;
}

// TrySetting - whether the value sticks when it is set with its links and the dependent settings follow.
int TrySetting(SettingsSession* s, const ExcOptionRow* row, const ExcValueEntry* entry) {
  SettingsRecord* kept = s->record ? AllocRecord() : nullptr;
  if (!kept || !s->work) {
    FreeMem(kept);
    return 0;
  }
  std::memcpy(kept, s->record, sizeof(SettingsRecord));
  const uint32_t dirty = s->work->dirty, changeWord = s->work->changeWord;
  struct Pair {
    uint32_t id;
    uint32_t value;
  };
  std::vector<Pair> set;
  auto apply = [&](uint32_t id, uint32_t value) {
    SetSetting(s, id, value);
    set.push_back({id, value});
  };
  if (!(entry->flags & kExcValueKeep) && row->settingId <= kLastJobSettingId)
    apply(static_cast<uint32_t>(row->settingId), static_cast<uint32_t>(entry->value));
  for (const ExcCell* c : {row->links, entry->links})
    for (; c; c = c->next) apply(c->settingId, c->value);
  RefreshDependentSettings(s);
  int answer = 1;
  for (const Pair& p : set)
    if (static_cast<uint32_t>(GetSetting(s, p.id)) != p.value) answer = 0;
  std::memcpy(s->record, kept, sizeof(SettingsRecord));
  s->work->dirty = dirty;
  s->work->changeWord = changeWord;
  FreeMem(kept);
  return answer;
}

}  // namespace

const LockOverrideRow* GetLockOverrideTable() { return kLockOverrides; }
int GetLockOverrideCount() { return kLockOverrideCount; }

const ExcOptionRow* FindExcOptionById(const SettingsSession* s, uint32_t itemId, uint64_t mask) {
  if (itemId == 0) return nullptr;
  const ExcOptionRow* rows = GetExcOptionTable();
  const int count = GetExcOptionCount();
  for (int i = 0; i < count; ++i) {
    const ExcOptionRow& row = rows[i];
    if (row.settingId != itemId) continue;
    if (!(row.useMask & mask)) return nullptr;
    if ((row.useMask & kExcUsePrinterOptions) && row.conditions && !CheckConditionList(s, row.conditions))
      return nullptr;
    return &row;
  }
  return nullptr;
}

int MatchValueConditions(const SettingsSession* s, const ExcCell* chain) {
  return EvaluateChain(s, chain, SettingItself);
}

int CheckConditionList(const SettingsSession* s, const ExcCell* chain) {
  return EvaluateChain(s, chain, SettingThroughWindows);
}

int CheckNupTypeLock(const SettingsSession* s, const ExcOptionRow* row, const ExcValueEntry* entry) {
  if (!row || !entry || row->settingId != Setting::pdmNUPType) return 1;
  if (!LockOverridesApply(s) || !IsAnyAdminLockSet(s) || !IsNupKindLocked(s)) return 1;
  if (entry->value == 0) return 0;  // N-up off
  if (IsNupKindAllLocked(s) || !entry->links) return 1;
  // The value's first link sets the N-up kind it stands for.
  return entry->links->value == static_cast<uint32_t>(GetSetting(s, Setting::wdmLock003Info)) ? 1 : 0;
}

int IsOptionValueAvailable(SettingsSession* s, const ExcOptionRow* row, const ExcValueEntry* entry) {
  if (!s || !row || !entry) return 0;
  const int selectable = (row->kindFlags & kExcOptionTrySetting) ? TrySetting(s, row, entry)
                                                                  : MatchValueConditions(s, entry->conditions);
  return selectable && CheckNupTypeLock(s, row, entry) ? 1 : 0;
}

int ListOptionValuesEx(SettingsSession* s, uint32_t itemId, uint32_t capacity, int32_t* values, uint32_t* count,
                       int leaveOut) {
  if (count) *count = 0;
  const ExcOptionRow* row = FindExcOptionById(s, itemId, kExcUseCommand);
  const int n = row ? ValueCount(row->values) : 0;
  if (n <= 0) return kListDone;
  auto* found = static_cast<int32_t*>(AllocZero(sizeof(int32_t) * static_cast<size_t>(n)));
  if (!found) return kListNoMemory;

  // A lock narrows the item to its locked value; a locked value the list lacks leaves the list as it is.
  uint32_t k = 0;
  if (const ExcValueEntry* locked = LockedEntry(s, itemId, row->values, n)) {
    found[k++] = static_cast<int32_t>(locked->value);
  } else {
    for (int i = 0; i < n; ++i) {
      const ExcValueEntry& e = row->values->entries[i];
      if (leaveOut && (e.flags & kExcValueKeep)) continue;
      if (IsOptionValueAvailable(s, row, &e)) found[k++] = static_cast<int32_t>(e.value);
    }
  }

  int answer = kListDone;
  if (k > 0) {
    if (count) *count = k;
    if (values && capacity >= k) std::memcpy(values, found, sizeof(int32_t) * k);
    else answer = kListTooSmall;
  }
  FreeMem(found);
  return answer;
}

int ListOptionValues(SettingsSession* s, uint32_t itemId, uint32_t capacity, int32_t* values, uint32_t* count) {
  return ListOptionValuesEx(s, itemId, capacity, values, count, 0);
}

int ListOptionNames(SettingsSession* s, uint32_t itemId, uint32_t capacity, char* buffer, uint32_t* size) {
  if (size) *size = 0;
  const ExcOptionRow* row = FindExcOptionById(s, itemId, kExcUseCommand | kExcUsePrinterOptions);
  const int n = row ? ValueCount(row->values) : 0;
  if (n <= 0) return kListDone;
  auto* selectable = static_cast<uint8_t*>(AllocZero(static_cast<size_t>(n)));
  if (!selectable) return kListNoMemory;
  size_t sum = 0;
  for (int i = 0; i < n; ++i) {
    const ExcValueEntry& e = row->values->entries[i];
    selectable[i] = IsOptionValueAvailable(s, row, &e) ? 1 : 0;
    if (selectable[i]) sum += std::strlen(e.name) + 1;
  }
  int answer = kListDone;
  if (sum > 0) {
    const auto total = static_cast<uint32_t>(sum + 1);
    if (size) *size = total;
    if (buffer && capacity >= total) {
      char* out = buffer;
      for (int i = 0; i < n; ++i) {
        if (!selectable[i]) continue;
        const char* name = row->values->entries[i].name;
        const size_t length = std::strlen(name) + 1;
        std::memcpy(out, name, length);
        out += length;
      }
      *out = 0;
    } else {
      answer = kListTooSmall;
    }
  }
  FreeMem(selectable);
  return answer;
}

void RefreshDependentSettings(SettingsSession* s) {
  if (!s || !s->record) return;
  if (const uint16_t cap = GetResolutionCap(s, 0)) WritePrintQuality(s, cap);
  SetSetting(s, Setting::dmFields, GetSetting(s, Setting::dmFields) | DM_PRINTQUALITY);
  SyncResolutionFromPrintQuality(s, s->record);
  ApplySourcePaper(s, static_cast<uint16_t>(GetSetting(s, Setting::dmPaperSize)), Setting::dmPaperSize, s->record);
  ApplyOutputPaper(s, static_cast<uint16_t>(GetSetting(s, Setting::pdmOutPaperSize)), Setting::pdmOutPaperSize,
                   s->record);
  ApplyAllItemAssignments(s);
}

}  // namespace hlcs::core
