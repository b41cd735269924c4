// Answers about single options: value lists (with the probe that nothing else in the base moves), ranges,
// printer option values and the PJL lines of the stored watermarks.
#include <cstdio>
#include <cstring>

#include "base/memory.h"
#include "constraint.h"
#include "model/model_image.h"
#include "record/access.h"
#include "record/record.h"
#include "record/value_codes.h"
#include "rules/option_lists.h"

namespace hlcs::exc {

using namespace core;

namespace {

constexpr uint64_t kFixedLineType = 256;

// Turns the append functions' zero for success into true.
bool AppendZeroTerminated(ExcTextBuffer* b, const char* text) {
  return AppendExcCommandText(b, text) == 0 && AppendExcChar(b, 0) == 0;
}

// Adds the zero that ends a list, but only if entries were added since start, so an empty list
// stays at zero bytes.
int CloseList(ExcTextBuffer* b, int32_t start) {
  if (b->length > start && AppendExcChar(b, 0) != 0) return -1;
  return 0;
}

// Saved change marks and recorded values of a session, put back with the object.
class MarksSnapshot {
 public:
  // The arrays in the session hold kExcItemCount entries each, the same as the copies here.
  explicit MarksSnapshot(ExcSession* x) : x_(x) {
    std::memcpy(changed_, x->changed, sizeof changed_);
    std::memcpy(recorded_, x->recorded, sizeof recorded_);
  }
  ~MarksSnapshot() {
    std::memcpy(x_->changed, changed_, sizeof changed_);
    std::memcpy(x_->recorded, recorded_, sizeof recorded_);
  }

 private:
  ExcSession* x_;
  uint8_t changed_[kExcItemCount];
  int32_t recorded_[kExcItemCount];
};

// Applies each linked value of a chain. Items above kExcLastSettingItem are not written to the
// settings; they only get a change mark and a recorded value.
void MarkLinksPlain(ExcSession* x, const ExcCell* links) {
  for (const ExcCell* c = links; c; c = c->next) {
    if (c->settingId <= kExcLastSettingItem) SetSetting(x->settings, c->settingId, c->value);
    MarkExcItem(x, c->settingId, static_cast<int32_t>(c->value));
  }
}

const uint8_t* ModelRange(const SettingsSession* s, const ExcOptionRow* option) {
  ModelItemRef node = FindItemNodeByKey(s, static_cast<uint32_t>(option->settingId), 0);
  // The two bits of 0x3000 are ignored when the type is compared. A node of another type has no
  // numeric record, so the answer is null.
  if (!node || (ItemTypeFlags(node) & ~0x3000) != kExcFormNumeric) return nullptr;
  return ItemOptions(node);
}

bool AppendFormatted(ExcTextBuffer* b, const SettingsSession* s, const ExcOptionRow* option, int32_t code) {
  char text[kPjlTokenBytes];
  // A value without a text is skipped and counts as success; false means only that the append
  // failed.
  if (!FormatValueText(s, option, code, text)) return true;
  return AppendZeroTerminated(b, text);
}

}  // namespace

// If there is no session, no record or no memory, copy_ stays null. Users test ok() before they
// change a setting.
RecordSnapshot::RecordSnapshot(SettingsSession* s) : s_(s) {
  if (!s || !s->record) return;
  copy_ = static_cast<uint8_t*>(AllocZero(kSettingsRecordSize));
  if (copy_) std::memcpy(copy_, s->record->bytes, kSettingsRecordSize);
}

RecordSnapshot::~RecordSnapshot() {
  if (!copy_) return;
  // The font-list slots keep what the session holds now: the lists belong to the session, not to the copy.
  std::memcpy(copy_ + kOffListSlots, s_->record->bytes + kOffListSlots, 8 * kListSlotCount);
  std::memcpy(s_->record->bytes, copy_, kSettingsRecordSize);
  FreeMem(copy_);
}

// An alternative row without conditions is never usable, while one with conditions is judged by
// them like any other row. A null row is not usable either.
bool IsExcOptionValueUsable(const SettingsSession* s, const ExcOptionRow*, const ExcValueEntry* row) {
  if (!row) return false;
  if (row->flags & kExcValueNotOffered) return false;
  if ((row->flags & kExcValueAlternative) && !row->conditions) return false;
  return MatchValueConditions(s, row->conditions) != 0;
}

// Applies a value for trial and reports whether the base would need no other change. With a row
// the value comes from the option table; with a null row it is a model value given by code and
// text. Marks and record are restored on every return, so callers can probe one value after
// another from the same state. Without a base the answer is false.
bool TryExcOptionValue(ExcSession* x, const ExcOptionRow* option, const ExcValueEntry* row, int32_t code,
                       const char* text) {
  SettingsSession* s = x->settings;
  if (!s || !x->baseText) return false;
  if (row && !IsExcOptionValueUsable(s, option, row)) return false;
  // Both snapshots must be taken before the first setting is changed, and their destructors undo
  // the trial on the early returns too.
  MarksSnapshot marks(x);
  RecordSnapshot record(s);
  if (!record.ok()) return false;
  ScopedExcText candidate, fresh, merged;
  if (InitExcCommandBuffer(&candidate) || InitExcCommandBuffer(&fresh) || InitExcCommandBuffer(&merged)) return false;
  const uint32_t id = static_cast<uint32_t>(option->settingId);
  if (row) {
    // A row flagged kExcValueKeep leaves the option's own setting alone, but its links below still
    // apply.
    if (!(row->flags & kExcValueKeep) && id >= 1 && id <= kExcLastSettingItem) {
      SetSetting(s, id, static_cast<uint32_t>(row->value));
      MarkExcItem(x, id, static_cast<int32_t>(row->value));
    }
    MarkLinksPlain(x, option->links);
    // The row's links come after the option's, so where both name the same item the row's value
    // stays.
    MarkLinksPlain(x, row->links);
    const char* command = option->command ? option->command : row->command;
    if (!command || AppendPjlSetLine(&candidate, command, row->name) != 0) return false;
  } else {
    if (id >= 1 && id <= kExcLastSettingItem) {
      SetSettingCode(s, id, static_cast<uint32_t>(code));
      // The setting is written by code but marked with the value read back, since recorded values
      // are compared in that form.
      MarkExcItem(x, id, static_cast<int32_t>(GetSetting(s, id)));
    }
    ModelItemRef node = FindItemNodeByKey(s, id, 0);
    const uint8_t* texts = node ? LoadRef(node + kItemCommandTexts) : nullptr;
    const uint8_t* before = texts ? LoadRef(texts + kCommandTextsPrefix) : nullptr;
    const uint8_t* after = texts ? LoadRef(texts + kCommandTextsSuffix) : nullptr;
    // Builds the command line as the model spells it: prefix, value text, suffix. A missing prefix
    // or suffix is left out.
    if ((before && AppendExcCommandText(&candidate, reinterpret_cast<const char*>(before))) ||
        AppendExcCommandText(&candidate, text) ||
        (after && AppendExcCommandText(&candidate, reinterpret_cast<const char*>(after))))
      return false;
  }
  if ((option->kindFlags & kExcKindMask) == kExcBookletKind && IsExcItemMarked(x, Setting::pdmDuplexType))
    SetSetting(s, Setting::pdmDuplexType, static_cast<uint32_t>(BindingCode(x, x->recorded[Setting::pdmDuplexType - 1])));
  // The order matters: dependent settings have to follow the trial value before the item values
  // are recorded, and the lines in fresh are made from those marks and records.
  RefreshDependentSettings(s);
  RecordItemValues(x);
  if (EmitChangedExcItems(&fresh, x) != 0) return false;
  if (MergeCommandLists(&merged, x->baseText, fresh.text, candidate.text) != 0) return false;
  // Merging the base with the fresh lines and the candidate leaves the differences. Any line
  // remaining means the value would move something else, so it is not offered.
  return merged.length == 0;
}

// Finds the value that a requested one really ends up as. List and model options are written,
// refreshed and read back, while the snapshot restores the record afterwards. Other options are
// held to their table range: with limits 1 and 99, 120 becomes 99 and 0 becomes 1. Without a range
// or a snapshot the code comes back unchanged.
int32_t ExcValueClamp(SettingsSession* s, const ExcOptionRow* option, int32_t code) {
  const uint32_t id = static_cast<uint32_t>(option->settingId);
  if (option->valueForm == kExcFormList || (option->kindFlags & kExcOptionModelDriven)) {
    RecordSnapshot record(s);
    if (!record.ok()) return code;
    if (option->kindFlags & kExcOptionModelDriven) SetSettingCode(s, id, static_cast<uint32_t>(code));
    else SetSetting(s, id, static_cast<uint32_t>(code));
    RefreshDependentSettings(s);
    // The result is read before the snapshot's destructor puts the old record back.
    return static_cast<int32_t>(GetSetting(s, id));
  }
  const ExcRangeRecord* range = GetExcOptionRange(option);
  if (!range) return code;
  int64_t v = code;
  if (v > range->upper) v = range->upper;
  if (v < range->lower) v = range->lower;
  return static_cast<int32_t>(v);
}

// Appends the option's value names, each ended by a zero, plus one closing zero if there were any.
// Names come from the printer model, the fixed feed texts or the option table. Returns -1 only
// when an append fails; no matching value is a success.
int GetExcValueList(ExcSession* x, const ExcOptionRow* option, const char* name, int check, ExcTextBuffer* b) {
  SettingsSession* s = x->settings;
  const int32_t start = b->length;
  if (option->kindFlags & kExcOptionModelDriven) {
    ModelItemRef node = FindItemNodeByKey(s, static_cast<uint32_t>(option->settingId), 0);
    // The first field of each model option refers to the next one, and a null reference ends the
    // chain.
    for (const uint8_t* o = node ? ItemOptions(node) : nullptr; o; o = LoadRef(o)) {
      const char* text = reinterpret_cast<const char*>(LoadRef(o + kOptionCommand));
      if (!text) continue;
      if (check && !TryExcOptionValue(x, option, nullptr, static_cast<int32_t>(Load64(o + kOptionValue)), text))
        continue;
      if (!AppendZeroTerminated(b, text)) return -1;
    }
  } else if ((option->kindFlags & kExcKindMask) == kExcForceFeedKind) {
    static constexpr const char* kTexts[3] = {"SEF", "LEF", "ALL"};
    // The index is also the argument of ForceFeedApplies, so the order of the texts must not
    // change.
    for (int i = 0; i < 3; ++i)
      if ((!check || ForceFeedApplies(x, i)) && !AppendZeroTerminated(b, kTexts[i])) return -1;
  } else {
    const ExcValueEntry* rows;
    const int n = ValueRows(option, &rows);
    for (int i = 0; i < n; ++i) {
      const ExcValueEntry& row = rows[i];
      if (!option->command && (!row.command || !name || std::strcmp(row.command, name) != 0)) continue;
      const bool alt = (row.flags & kExcValueAlternative) != 0;
      bool take;
      if (!check) {
        // Without the probe alternatives are left out, and the conditions count only for an option
        // that has its own command and serves printer option lists.
        take = !alt && (!(option->useMask & kExcUsePrinterOptions) || !option->command ||
                        CheckConditionList(s, row.conditions));
      } else {
        // With the probe an alternative can be taken, provided it has conditions.
        // TryExcOptionValue then tests those and the effect on the base.
        take = (!alt || row.conditions) && TryExcOptionValue(x, option, &row, static_cast<int32_t>(row.value), row.name);
      }
      if (take && !AppendZeroTerminated(b, row.name)) return -1;
    }
  }
  return CloseList(b, start);
}

int GetExcBoolTexts(ExcSession* x, const ExcOptionRow* option, const char* name, int check, ExcTextBuffer* b) {
  const int32_t start = b->length;
  if (option->kindFlags & kExcOptionModelDriven) {
    ModelItemRef node = FindItemNodeByKey(x->settings, static_cast<uint32_t>(option->settingId), 0);
    const uint8_t* record = node ? ItemOptions(node) : nullptr;
    // Code 0 gives the false text and code 1 the true text, in that order. A missing text is
    // skipped.
    for (int code = 0; code < 2 && record; ++code) {
      const uint32_t field = code ? kBooleanTrueCommand : kBooleanFalseCommand;
      const char* text = reinterpret_cast<const char*>(LoadRef(record + field));
      if (!text || (check && !TryExcOptionValue(x, option, nullptr, code, text))) continue;
      if (!AppendZeroTerminated(b, text)) return -1;
    }
  } else {
    const ExcValueEntry* rows;
    const int n = ValueRows(option, &rows);
    for (int i = 0; i < n; ++i) {
      if (!option->command && (!rows[i].command || !name || std::strcmp(rows[i].command, name) != 0)) continue;
      // Table rows are listed without the probe, whatever check is.
      if (!AppendZeroTerminated(b, rows[i].name)) return -1;
    }
  }
  return CloseList(b, start);
}

// Appends minimum, maximum and a third value as texts, followed by a closing zero. An option with
// no range, or with check one whose range conditions do not hold, adds nothing and still returns
// 0.
int GetExcValueRange(ExcSession* x, const ExcOptionRow* option, int check, ExcTextBuffer* b) {
  SettingsSession* s = x->settings;
  const ExcRangeRecord* own = GetExcOptionRange(option);
  if (check && own && own->conditions && !MatchValueConditions(s, own->conditions)) return 0;
  int32_t values[3];
  if (option->kindFlags & kExcOptionModelDriven) {
    const uint8_t* range = ModelRange(s, option);
    if (!range) return 0;
    values[0] = static_cast<int32_t>(Load32(range + kNumericMinimum));
    values[1] = static_cast<int32_t>(Load32(range + kNumericMaximum));
    // The third value is a signed 16-bit field, so the cast keeps negative numbers negative. It is
    // not clamped below, unlike the two limits.
    values[2] = static_cast<int16_t>(Load16(range + kNumericSixth));
    if (check) {
      values[0] = ExcValueClamp(s, option, values[0]);
      values[1] = ExcValueClamp(s, option, values[1]);
    }
  } else {
    if (!own) return 0;
    values[0] = static_cast<int32_t>(own->lower);
    // A table range has no third value, so the upper limit is used twice: limits 1 and 99 give 1,
    // 99, 99.
    values[1] = values[2] = static_cast<int32_t>(own->upper);
    if (check) {
      values[0] = ExcValueClamp(s, option, values[0]);
      values[1] = values[2] = ExcValueClamp(s, option, values[1]);
    }
  }
  for (int32_t v : values)
    if (!AppendFormatted(b, s, option, v)) return -1;
  // This zero is added even if none of the three values had a text, unlike in CloseList.
  return AppendExcChar(b, 0);
}

int GetExcOptionValueText(SettingsSession* s, const ExcOptionRow* option, ExcTextBuffer* b) {
  // The option's links serve as conditions here and are not applied. If they do not match, the
  // buffer stays as it was and the result is still 0.
  if (!MatchValueConditions(s, option->links)) return 0;
  const uint32_t id = static_cast<uint32_t>(option->settingId);
  const int32_t value = (option->kindFlags & kExcOptionModelDriven) ? static_cast<int32_t>(GetSettingCode(s, id))
                                                                     : static_cast<int32_t>(GetSetting(s, id));
  char text[kPjlTokenBytes];
  if (!FormatValueText(s, option, value, text)) return 0;
  return AppendZeroTerminated(b, text) ? 0 : -1;
}

// Writes the PJL lines for the stamp currently selected in the session, so the caller selects one
// before each call. Rows are taken in table order, and a closing zero follows if anything was
// added.
int BuildWatermarkCommandList(ExcTextBuffer* b, SettingsSession* s, int kind) {
  if (!s) return -1;
  const ExcWatermarkRow* rows = GetExcWatermarkTable();
  const int count = GetExcWatermarkCount();
  const int32_t start = b->length;
  for (int i = 0; i < count; ++i) {
    const ExcWatermarkRow& row = rows[i];
    // Rows of kind 16 are used for every requested kind; other rows must match it exactly.
    if (row.kind != 16 && static_cast<int>(row.kind) != kind) continue;
    if (row.type == kFixedLineType) {
      // A fixed line takes no setting: item is the index of its name in the string table, and the
      // next string is its value.
      if (AppendPjlSetLine(b, GetExcWatermarkString(static_cast<int>(row.item)),
                           GetExcWatermarkString(static_cast<int>(row.item) + 1)) != 0)
        return -1;
      continue;
    }
    const int32_t value = static_cast<int32_t>(GetSettingCode(s, row.item));
    // Page printing off: the start and end page rows that follow are left out.
    const int skip = row.skip && value == 0 ? static_cast<int>(row.skip) : 0;
    ModelItemRef node = FindItemNodeByKey(s, row.item, 0);
    const uint8_t* texts = node ? LoadRef(node + kItemCommandTexts) : nullptr;
    if (!node) {
      // The skip holds even if the model lacks this item, so the dependent rows do not appear
      // alone.
      i += skip;
      continue;
    }
    // FormatValueText wants an option row, so a temporary one describes this item as model-driven,
    // with the row's type as its value form.
    const ExcOptionRow option{row.item, 0, kExcOptionModelDriven, kExcUseCommand, row.type, nullptr, nullptr, nullptr,
                              nullptr};
    char text[kPjlTokenBytes];
    const int32_t lineStart = b->length;
    const char* before = texts ? reinterpret_cast<const char*>(LoadRef(texts + kCommandTextsPrefix)) : nullptr;
    const char* after = texts ? reinterpret_cast<const char*>(LoadRef(texts + kCommandTextsSuffix)) : nullptr;
    if (before) {
      size_t n = std::strlen(before);
      // The quote that ends the prefix is dropped here and the one that starts the suffix further
      // down, so a prefix ending in =" with the text ON and the suffix " gives =ON.
      if (n && before[n - 1] == '"') --n;
      if (AppendExcBytes(b, before, static_cast<int32_t>(n)) != 0) return -1;
    }
    if (!FormatValueText(s, &option, value, text)) {
      // The prefix is already in the buffer, so a value without a text cuts it back to where this
      // line began.
      TruncateExcCommandText(b, lineStart);
      i += skip;
      continue;
    }
    if (AppendExcCommandText(b, text) != 0) return -1;
    if (after && AppendExcCommandText(b, after[0] == '"' ? after + 1 : after) != 0) return -1;
    i += skip;
  }
  if (b->length > start && AppendExcChar(b, 0) != 0) return -1;
  return 0;
}

}  // namespace hlcs::exc
