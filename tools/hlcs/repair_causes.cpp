// Why the settings a job starts with do not hold a FIELD=VALUE change as given.
#include "repair_causes.h"

#include <cstdlib>
#include <span>
#include <vector>

#include "base/memory.h"
#include "host_root.h"
#include "model/model_image.h"
#include "model/model_parse.h"
#include "modules/admin_lock_module.h"
#include "record/access.h"
#include "record/value_codes.h"
#include "rules/model_conditions.h"
#include "rules/model_lookup.h"
#include "rules/model_refresh.h"
#include "rules/predicates.h"
#include "rules/validation.h"

namespace hlcs::tool {

using namespace hlcs::core;

namespace {

// A program holds at most this many cells (Judges named in it copied in), as the model compiler makes them.
constexpr size_t kMostProgramCells = 16384;

// A part of a condition in words, and what it is: a setting, a constant, a comparison, or a joining of parts.
struct Term {
  enum Kind { kSetting, kConstant, kCompare, kAnd, kOr, kNot } kind;
  uint16_t arg;  // the setting id or the constant
  std::string text;
};

// SettingTitle - a setting of a condition by its field name; a computed condition without one by its number.
std::string SettingTitle(const SettingsSession* s, uint16_t id) {
  const char16_t* name = GetSettingName(s, id);
  return name ? Narrow(name) : "condition " + std::to_string(id);
}

// Operand - a part as an operand of "and", "or" and "not": a bare setting as the test it stands for; a joining in
// brackets, unless it joins as its joining does.
std::string Operand(const Term& t, Term::Kind joining) {
  if (t.kind == Term::kSetting) return t.text + " is not 0";
  const bool joins = t.kind == Term::kAnd || t.kind == Term::kOr || t.kind == Term::kNot;
  return joins && (t.kind != joining || joining == Term::kNot) ? "(" + t.text + ")" : t.text;
}

// Comparison - a comparison in words; a setting against a constant names the constant as the setting's value.
std::string Comparison(const SettingsSession* s, uint16_t op, const Term& left, const Term& right) {
  std::string l = left.text, r = right.text;
  if (left.kind == Term::kSetting && right.kind == Term::kConstant) {
    // The program compares the setting's model code; the constant is named as the value that code stands for.
    if (const SettingRow* row = FindSettingById(s, left.arg); row && !IsAddressType(row->Type()))
      r = NamedValue(s, row, MapCodeToValue(s, row, right.arg));
  }
  switch (op) {
    case kOperatorEq: return l + "=" + r;
    case kOperatorNe: return l + " is not " + r;
    case kOperatorGt: return l + " > " + r;
    case kOperatorLt: return l + " < " + r;
    case kOperatorGe: return l + " >= " + r;
    default: return l + " <= " + r;
  }
}

// GivenInPlace - while it lives, the session's record is a copy of it with the change's value written in place of
// the one kept; ok() is false (and the record the session's own) when memory runs out.
class GivenInPlace {
 public:
  GivenInPlace(SettingsSession* s, const SettingRow* row, uint32_t given) : s_(s), own_(s->record) {
    copy_ = AllocRecord();
    if (!copy_) return;
    *copy_ = *own_;
    s_->record = copy_;
    WriteSetting(s_, const_cast<SettingRow*>(row), given);
  }
  ~GivenInPlace() {
    s_->record = own_;
    FreeMem(copy_);
  }
  GivenInPlace(const GivenInPlace&) = delete;
  GivenInPlace& operator=(const GivenInPlace&) = delete;
  bool ok() const { return copy_ != nullptr; }

 private:
  SettingsSession* s_;
  SettingsRecord* own_;
  SettingsRecord* copy_ = nullptr;
};

// GivenNumber - the change's number as given, signed: "-3" is -3, "4294967295" stays 4294967295.
int64_t GivenNumber(const std::string& text, uint32_t bits) {
  return !text.empty() && text[0] == '-' ? static_cast<int64_t>(static_cast<int32_t>(bits)) : static_cast<int64_t>(bits);
}

// SettingRange - the numbers a setting takes: the range of its numeric item; the public copies and scale without
// one keep to the model information's bounds, as the merge keeps them.
bool SettingRange(SettingsSession* s, uint32_t id, int32_t* minimum, int32_t* maximum) {
  if (ItemNumericRange(GetEffectiveItemNode(s, id), minimum, maximum)) return true;
  if (!s->modelInfo || (id != Setting::dmCopies && id != Setting::dmScale)) return false;
  const bool copies = id == Setting::dmCopies;
  *minimum = static_cast<int32_t>(s->modelInfo->Int(copies ? ModelSlot::CopiesMinimum : ModelSlot::ScaleMinimum));
  *maximum = static_cast<int32_t>(s->modelInfo->Int(copies ? ModelSlot::CopiesMaximum : ModelSlot::ScaleMaximum));
  return true;
}

bool IsPickItem(ModelItemRef item) {
  const uint16_t type = UiTypeOf(ItemTypeFlags(item));
  return type == kTypePickOne || type == kTypePickMany || type == kTypePickPage || type == kTypePickSlot;
}

// OptionRuleCause - with the given value in place: where the value is an option of the setting's list item, the
// option rule that hides or refuses it while its condition holds ("the model hides 49 (Top right) when ...");
// *listed says whether the item offers the value at all.
std::string OptionRuleCause(SettingsSession* s, const SettingRow* row, ModelItemRef item, uint32_t given, bool* listed) {
  const uint32_t code = MapValueToCode(s, row, given);
  *listed = false;
  for (const uint8_t* o = ItemOptions(item); o && !*listed; o = LoadRef(o)) *listed = Load64(o + kOptionValue) == code;
  const uint8_t* entry = *listed ? FindOptionCondition(ItemConditionBlock(item), code) : nullptr;
  if (!entry) return {};
  for (const auto& [offset, verb] : {std::pair{kOptionRuleHide, "hides"}, std::pair{kOptionRuleDeny, "refuses"}}) {
    JudgeProgram rule = LoadRef(entry + offset);
    if (rule && EvaluateCondition(s, rule))
      return std::string("the model ") + verb + " " + NamedValue(s, row, given) + " when " + ConditionText(s, rule);
  }
  return {};
}

// AssignmentCause - with the given value in place: the first assignment of the setting among the model's item
// assignments (those a merge applies) whose condition holds ("the model's rule sets it when ...").
std::string AssignmentCause(SettingsSession* s, uint32_t id) {
  const uint64_t* assigned = AssignedSettingIds(s);
  if (!assigned) return {};
  for (int i = 0; i < kSettingCount; ++i) {
    const uint32_t owner = s->rows[i].Id();
    if (!owner || owner >= kAssignedIdLimit || !(assigned[owner / 64] >> (owner % 64) & 1)) continue;
    const uint8_t* block = ItemConditionBlock(GetEffectiveItemNode(s, owner));
    for (const uint8_t* t = block ? LoadRef(block + kExclusiveTransacts) : nullptr; t; t = LoadRef(t)) {
      bool sets = false;
      for (const uint8_t* pair = LoadRef(t + kTransactActions); pair && !sets; pair = LoadRef(pair))
        sets = Load16(pair + kActionPairTarget) == id && Load16(pair + kActionPairTargetKind) != 1;
      JudgeProgram condition = LoadRef(t + kTransactCondition);
      if (!sets || (condition && !EvaluateCondition(s, condition))) continue;
      return condition ? "the model's rule sets it when " + ConditionText(s, condition) : "the model's rule sets it";
    }
  }
  return {};
}

}  // namespace

std::string ConditionText(const SettingsSession* s, const uint8_t* program) {
  std::vector<Term> stack;
  for (size_t n = 0; program && n < kMostProgramCells; ++n) {
    const uint8_t* cell = program + n * kConditionCell;
    const uint16_t op = Load16(cell + kCellOp), arg = Load16(cell + kCellArg);
    if (op == kOpSetting) {
      stack.push_back({Term::kSetting, arg, SettingTitle(s, arg)});
    } else if (op == kOpConstant) {
      stack.push_back({Term::kConstant, arg, std::to_string(arg)});
    } else if (op != kOpOperator) {
      return {};
    } else if (arg == kOperatorEnd) {
      if (stack.size() != 1) return {};
      return stack.back().kind == Term::kSetting ? stack.back().text + " is not 0" : stack.back().text;
    } else if (arg == kOperatorNot) {
      if (stack.empty()) return {};
      stack.back() = {Term::kNot, 0, "not " + Operand(stack.back(), Term::kNot)};
    } else if (arg >= kOperatorEq && arg <= kOperatorLe) {
      if (stack.size() < 2) return {};
      const Term right = stack.back();
      stack.pop_back();
      Term& left = stack.back();
      if (arg == kOperatorAnd || arg == kOperatorOr) {
        const Term::Kind kind = arg == kOperatorAnd ? Term::kAnd : Term::kOr;
        left = {kind, 0, Operand(left, kind) + (kind == Term::kAnd ? " and " : " or ") + Operand(right, kind)};
      } else {
        left = {Term::kCompare, 0, Comparison(s, arg, left, right)};
      }
    } else {
      return {};
    }
  }
  return {};
}

namespace {

// The settings the resolution lock keeps at the locked resolution, besides the presets' lock groups.
constexpr PresetLockGroup kResolutionLockGroup[] = {
    {Setting::dmPrintQuality, Setting::pdmLock000InfoBitResolution},
    {Setting::dmYResolution, Setting::pdmLock000InfoBitResolution},
    {Setting::pdmDstResolutionW, Setting::pdmLock000InfoBitResolution},
    {Setting::pdmDstResolutionH, Setting::pdmLock000InfoBitResolution},
    {Setting::pdmDstResolutionBoth, Setting::pdmLock000InfoBitResolution},
};

// LockCause - the administrator's lock in force that keeps the setting at the locked value ("the administrator
// locked it: pdmLock000InfoBitMedia=1 (on)"); empty when none does.
std::string LockCause(const SettingsSession* s, uint32_t id) {
  for (std::span<const PresetLockGroup> groups : {std::span<const PresetLockGroup>(kPresetLockGroups),
                                                   std::span<const PresetLockGroup>(kResolutionLockGroup)}) {
    for (const PresetLockGroup& g : groups) {
      const SettingRow* lock = g.settingId == id ? FindSettingById(s, g.lockBit) : nullptr;
      if (!lock || !GetSetting(s, g.lockBit)) continue;
      return "the administrator locked it: " + Narrow(GetSettingName(s, g.lockBit)) + "=" + NamedValueText(s, lock);
    }
  }
  return {};
}

}  // namespace

std::string RepairCause(SettingsSession* s, const FieldChange& change) {
  const SettingRow* row = change.row;
  const uint32_t id = row->Id();
  if (std::string locked = LockCause(s, id); !locked.empty()) return locked;
  if (std::string decided = DecidingFieldText(s, row); !decided.empty()) return decided;
  uint32_t bits = 0;
  if (IsAddressType(row->Type()) || !ParseNumber(change.value, &bits)) return {};
  const int64_t given = GivenNumber(change.value, bits);
  // A number outside the setting's range.
  if (int32_t minimum = 0, maximum = 0; SettingRange(s, id, &minimum, &maximum)) {
    if (given < minimum || given > maximum)
      return "it takes " + std::to_string(minimum) + " to " + std::to_string(maximum);
  }
  // The count of pages per sheet follows the order the job keeps, while pages are put together and no lock holds
  // the count: each order belongs to one count.
  const bool nupCount = id == Setting::pdmNUPPOSTKind && GetSetting(s, Setting::pdmFuncSelectNup) != 0 &&
                        !IsNupKindLocked(s);
  const SettingRow* order = nupCount ? FindSettingById(s, Setting::pdmNUPType) : nullptr;
  std::string nupCause;
  if (order) {
    const std::string count = SettingValueName(s, row);
    nupCause = Narrow(GetSettingName(s, Setting::pdmNUPType)) + "=" + NamedValueText(s, order) + " is an order of " +
               (count.empty() ? "count " + SettingValueText(s, row) : count);
  }
  // The model's rules, judged with the given value in place.
  GivenInPlace place(s, row, bits);
  if (!place.ok()) return {};
  ModelItemRef item = GetEffectiveItemNode(s, id);
  if (item && IsPickItem(item)) {
    bool listed = false;
    if (std::string hidden = OptionRuleCause(s, row, item, bits, &listed); !hidden.empty() || !listed) return hidden;
  }
  if (order && IsValueOfferedByModel(s, id, static_cast<int32_t>(bits)) == kCheckValid)
    return nupCause;
  return AssignmentCause(s, id);
}

}  // namespace hlcs::tool
