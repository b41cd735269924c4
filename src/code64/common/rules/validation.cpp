// Checking one value of a setting against its model item, and repairing a value the model refuses.
#include "rules/validation.h"

#include "model/model_image.h"
#include "model/model_parse.h"
#include "record/access.h"
#include "record/merge_flags.h"
#include "record/value_codes.h"
#include "record/variant.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "rules/model_lookup.h"
#include "storage/user_lists.h"

namespace hlcs::core {

namespace {

constexpr uint32_t kOrientation = 7, kPresetNo = 37, kFuncSelectNup = 56, kScaleH = 89, kScaleV = 90;

// Settings whose hidden option counts only while their function switch is on.
struct SwitchedSetting {
  uint32_t id, functionSwitch;
};
constexpr SwitchedSetting kSwitchedSettings[] = {
    {Setting::pdmDuplexType, Setting::pdmFuncSelectDuplex},  // pdmDuplexType - pdmFuncSelectDuplex
    {Setting::pdmPunchType, Setting::pdmFuncSelectPunch},    // pdmPunchType - pdmFuncSelectPunch
    {Setting::pdmStapleType, Setting::pdmFuncSelectStaple},  // pdmStapleType - pdmFuncSelectStaple
    {Setting::pdmFoldType, Setting::pdmFuncSelectFold},      // pdmFoldType - pdmFuncSelectFold
    {Setting::pdmCopyProtectTileMask,
     Setting::pdmCopyProtectFuncSelectMaskPattern},  // pdmCopyProtectTileMask - pdmCopyProtectFuncSelectMaskPattern
};

// N-up types and the N-up kind each belongs to.
struct NupTypeRange {
  uint32_t first, last, kind;
};
constexpr NupTypeRange kNupKinds[] = {
    {1, 3, 1},       {33, 34, 2},     {37, 38, 2},   {65, 66, 3},   {69, 70, 3},
    {97, 98, 4},     {101, 102, 4},   {129, 130, 11}, {161, 164, 10}, {32769, 32771, 9},
};

uint32_t NupKindOfType(uint32_t type) {
  for (const auto& r : kNupKinds)
    if (type >= r.first && type <= r.last) return r.kind;
  return 0;
}

uint16_t UiType(ModelItemRef item) { return item ? UiTypeOf(ItemTypeFlags(item)) : 0; }

bool IsPickType(uint16_t type) {
  return type == kTypePickOne || type == kTypePickMany || type == kTypePickPage || type == kTypePickSlot;
}

bool IsOptionListed(const uint8_t* options, uint32_t value) {
  for (const uint8_t* o = options; o; o = LoadRef(o))
    if (Load64(o + kOptionValue) == value) return true;
  return false;
}

// IsSwitchUsable - the switch's item exists, is neither hidden nor denied as a whole, and the switch is on.
bool IsSwitchUsable(SettingsSession* s, uint32_t id) {
  ModelItemRef item = GetItemNode(s, id);
  return item && !IsItemOptionHidden(s, item, 0) && !IsItemOptionDenied(s, item, 0) && GetSetting(s, id) != 0;
}

// MapListValue - step one of a list check: the value's model code (in *code) and false when the row's
// value-code list knows no offered code for it. Without a list the code is 0 and the value stays.
bool MapListValue(SettingsSession* s, const SettingRow* row, uint32_t value, uint32_t* code, uint32_t* mapped) {
  *code = 0;
  *mapped = value;
  if (!row || !row->codes) return true;
  // One look at the list: a value it does not offer keeps itself as its code and is refused.
  const ValueCode* entry = FindSelectableValue(s, row, value);
  *code = entry ? entry->code : value;
  if (!entry) return false;
  *mapped = *code;
  return true;
}

// BringNupInLine - the N-up kind follows the kind of the N-up type checked (a move to kind 1 takes its first
// type); a hidden type of kind 1, 10 or 11 that matches the current kind falls back to that kind's first type.
void BringNupInLine(SettingsSession* s, uint32_t type, uint32_t option, ModelItemRef item) {
  if (!IsSwitchUsable(s, kFuncSelectNup)) return;
  const uint32_t kind = NupKindOfType(type);
  const uint32_t current = static_cast<uint32_t>(GetSetting(s, Setting::pdmNUPPOSTKind));
  const bool portrait = GetSetting(s, kOrientation) == 1;
  const uint32_t singleType = portrait ? 1 : 3;
  auto followKind = [&]() {
    if (kind) SetSetting(s, Setting::pdmNUPPOSTKind, kind);
    if (kind == 1) SetSetting(s, Setting::pdmNUPType, singleType);
  };
  switch (current) {
    case 1:
      if (kind != 1) {
        if (kind) SetSetting(s, Setting::pdmNUPPOSTKind, kind);
      } else if (IsItemOptionHidden(s, item, option)) {
        SetSetting(s, Setting::pdmNUPType, singleType);
      }
      break;
    case 2: case 3: case 4: case 9:
      if (kind != current) followKind();
      break;
    case 10:
    case 11:
      if (kind != current) followKind();
      else if (IsItemOptionHidden(s, item, option))
        SetSetting(s, Setting::pdmNUPType, current == 10 ? (portrait ? 161 : 163) : (portrait ? 129 : 130));
      break;
    default:
      break;
  }
}

// ListOptionAnswer - the per-setting rules for a listed option of a list item.
int ListOptionAnswer(SettingsSession* s, uint32_t id, uint32_t value, uint32_t option, ModelItemRef item) {
  if (id == Setting::pdmNUPType) {
    BringNupInLine(s, value, option, item);
    return kCheckValid;
  }
  for (const auto& sw : kSwitchedSettings)
    if (sw.id == id)
      return IsSwitchUsable(s, sw.functionSwitch) && IsItemOptionHidden(s, item, option) ? kCheckHidden : kCheckValid;
  const bool matching =
      id == Setting::pdmColorMatchingMode || (id >= Setting::wdmColorMatchingText && id <= Setting::wdmColorMatchingImage);
  if (matching && value >= 200 && value <= 215) return kCheckValid;
  if (IsItemOptionHidden(s, item, option)) return kCheckHidden;
  if (IsItemOptionDenied(s, item, option)) return kCheckDenied;
  return kCheckValid;
}

// PlainCheck - the plain check with the item already found.
int PlainCheck(SettingsSession* s, const SettingRow* row, int32_t value, ModelItemRef item) {
  const uint16_t type = UiType(item);
  const uint32_t v = static_cast<uint32_t>(value);
  if (IsPickType(type)) {
    uint32_t code = 0, mapped = v;
    if (!MapListValue(s, row, v, &code, &mapped)) return kCheckInvalid;
    const uint8_t* options = ItemOptions(item);
    if (!options) return code != 0 ? kCheckValid : kCheckInvalid;
    return IsOptionListed(options, mapped) && !IsItemOptionHidden(s, item, mapped) ? kCheckValid : kCheckInvalid;
  }
  if (type == kTypeBoolean) return value == 0 || value == 1 ? kCheckValid : kCheckInvalid;
  if (type == kTypeNumeric) {
    int32_t minimum = 0, maximum = 0;
    return ItemNumericRange(item, &minimum, &maximum) && value >= minimum && value <= maximum ? kCheckValid
                                                                                          : kCheckInvalid;
  }
  return kCheckValid;
}

// DescribedItem - kCheckValid with the row and item of a setting the model describes, else 2 or 3.
int DescribedItem(SettingsSession* s, uint32_t id, SettingRow** row, ModelItemRef* item) {
  *row = FindSettingById(s, id);
  if (!*row || !(*row)->desc->key) return kCheckNoModelKey;
  *item = GetEffectiveItemNode(s, id);
  if (!*item || ItemTypeFlags(*item) == kTypeUnknownFlag) return kCheckNoItem;
  return kCheckValid;
}

// RepairRefused - the repair of a value the model refused with answer r.
void RepairRefused(SettingsSession* s, SettingRow* row, uint32_t id, int32_t value, int r, bool mayClamp) {
  if (id == kPresetNo) {
    // Preset codes 119-134 stand for presets 0-15 and 118 for none (255).
    int32_t preset = value;
    if (value >= 119 && value <= 134) preset = value - 119;
    else if (value == 118) preset = 255;
    if ((preset < 0 || preset > 127) && (preset & 0xff) != 0xff) SetSettingCode(s, kPresetNo, 0);
    return;
  }
  const uint32_t flags = s->work ? s->work->mergeFlags : 0;
  if (r == kCheckHidden && (flags & kMergeKeepHidden)) return;
  if (mayClamp && (flags & kMergeApplication))
    RepairSettingInRange(s, row, id, value);
  else
    ResetSettingToDefault(s, row);
}

}  // namespace

int CheckValueAgainstModelEx(SettingsSession* s, const SettingRow* row, uint32_t id, int32_t value, ModelItemRef item) {
  const uint16_t type = UiType(item);
  const uint32_t v = static_cast<uint32_t>(value);
  int answer = kCheckValid;
  if (IsPickType(type)) {
    uint32_t code = 0, mapped = v;
    const uint8_t* options = ItemOptions(item);
    if (!MapListValue(s, row, v, &code, &mapped))
      answer = kCheckInvalid;
    else if (!options)
      answer = code != 0 ? kCheckValid : kCheckInvalid;
    else if (!IsOptionListed(options, mapped))
      answer = kCheckInvalid;
    else
      answer = ListOptionAnswer(s, id, v, mapped, item);
  } else if (type == kTypeBoolean) {
    answer = value == 0 || value == 1 ? kCheckValid : kCheckInvalid;
  } else if (type == kTypeNumeric) {
    int32_t minimum = 0, maximum = 0;
    answer = ItemNumericRange(item, &minimum, &maximum) && value >= minimum && value <= maximum ? kCheckValid
                                                                                            : kCheckInvalid;
  }
  // Two values stand for "from the application" and are valid whatever the model offers, except in a
  // library that judges them like any other.
  if (!CurrentVariant().judgeApplicationValues &&
      ((id == Setting::pdmUserPrintMacro && value == int32_t{kMacroApplicationQuality}) ||
       (id == Setting::pdmColorMode && value == 255)))
    answer = kCheckValid;
  return answer;
}

int CheckValueAgainstModel(SettingsSession* s, const SettingRow* row, uint32_t id, int32_t value) {
  return CheckValueAgainstModelEx(s, row, id, value, GetEffectiveItemNode(s, id));
}

int CheckValueAgainstModelPlain(SettingsSession* s, const SettingRow* row, uint32_t id, int32_t value) {
  return PlainCheck(s, row, value, GetEffectiveItemNode(s, id));
}

int ValidateSetting(SettingsSession* s, uint32_t id, int32_t value) {
  SettingRow* row = nullptr;
  ModelItemRef item = nullptr;
  const int described = DescribedItem(s, id, &row, &item);
  if (described != kCheckValid) return described;
  const int r = CheckValueAgainstModelEx(s, row, id, value, item);
  if (r == kCheckValid || r == kCheckDenied) return kCheckValid;
  RepairRefused(s, row, id, value, r, true);
  return kCheckValid;
}

int IsSettingValueAllowed(SettingsSession* s, uint32_t id, int32_t value) {
  SettingRow* row = nullptr;
  ModelItemRef item = nullptr;
  const int described = DescribedItem(s, id, &row, &item);
  if (described != kCheckValid) return described;
  const int r = CheckValueAgainstModelEx(s, row, id, value, item);
  return r == kCheckValid || r == kCheckDenied ? kCheckValid : kCheckInvalid;
}

int ValidateListSettingValue(SettingsSession* s, uint32_t id, int32_t value) {
  SettingRow* row = nullptr;
  ModelItemRef item = nullptr;
  const int described = DescribedItem(s, id, &row, &item);
  if (described != kCheckValid) return described;
  const int r = PlainCheck(s, row, value, item);
  if (r == kCheckValid) return kCheckValid;
  if (row->codes && (ItemTypeFlags(item) & 3))
    return IsValueSelectable(s, row, static_cast<uint32_t>(value)) ? kCheckValid : kCheckInvalid;
  RepairRefused(s, row, id, value, r, false);
  return kCheckValid;
}

int IsValueOfferedByModel(SettingsSession* s, uint32_t id, int32_t value) {
  SettingRow* row = nullptr;
  ModelItemRef item = nullptr;
  const int described = DescribedItem(s, id, &row, &item);
  if (described != kCheckValid) return described;
  return PlainCheck(s, row, value, item) == kCheckValid ? kCheckValid : kCheckInvalid;
}

void RepairSettingInRange(SettingsSession* s, SettingRow* row, uint32_t id, int32_t value) {
  if (!s) return;
  if (!row) row = FindSettingById(s, id);
  if (!row) return;
  int32_t minimum = 0, maximum = 0;
  if ((id == kScaleH || id == kScaleV) && ItemNumericRange(GetEffectiveItemNode(s, id), &minimum, &maximum)) {
    if (value < minimum) {
      WriteSettingCode(s, row, static_cast<uint32_t>(minimum));
      return;
    }
    if (value > maximum) {
      WriteSettingCode(s, row, static_cast<uint32_t>(maximum));
      return;
    }
  }
  ResetSettingToDefault(s, row);
}

void ResetSettingToDefault(SettingsSession* s, SettingRow* row) {
  if (!s || !row) return;
  const uint32_t id = row->Id();
  const unsigned type = row->Type();
  // A list pointer or a raw field cannot take a number; a text field takes the default's display text.
  if (ListSlotIndex(id) >= 0) return;
  const auto code = static_cast<uint32_t>(GetItemDefault(s, id));
  if (IsAddressType(type)) {
    if (IsAnsiTextType(type) || IsWideTextType(type)) SetSettingCodeOrText(s, id, code);
    return;
  }
  WriteSettingCode(s, row, code);
}

}  // namespace hlcs::core
