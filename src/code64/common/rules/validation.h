// Checking one value of a setting against its model item, and repairing a value the model refuses.
#pragma once

#include <cstdint>

#include "rules/model_lookup.h"

namespace hlcs::core {

// Answers of the setting checks.
enum : int {
  kCheckInvalid = 0,     // not valid (forms without repair)
  kCheckValid = 1,       // valid, or repaired
  kCheckNoModelKey = 2,  // no row, or the row has no model key
  kCheckNoItem = 3,      // no item, or the item's type is TypeUnknown
  kCheckHidden = 4,      // valid but hidden by the item's hide condition
  kCheckDenied = 5,      // valid but denied by its deny condition
};

// CheckValueAgainstModelEx - 0, 1, 4 or 5 for one value of a setting against its model item.
int CheckValueAgainstModelEx(SettingsSession* s, const SettingRow* row, uint32_t id, int32_t value, ModelItemRef item);
int CheckValueAgainstModel(SettingsSession* s, const SettingRow* row, uint32_t id, int32_t value);
// CheckValueAgainstModelPlain - 1 valid, 0 not (hidden counts as not valid; no per-setting rules).
int CheckValueAgainstModelPlain(SettingsSession* s, const SettingRow* row, uint32_t id, int32_t value);
// ValidateSetting - 2, 3 or 1; an invalid value is repaired first.
int ValidateSetting(SettingsSession* s, uint32_t id, int32_t value);
int IsSettingValueAllowed(SettingsSession* s, uint32_t id, int32_t value);
int ValidateListSettingValue(SettingsSession* s, uint32_t id, int32_t value);
int IsValueOfferedByModel(SettingsSession* s, uint32_t id, int32_t value);
void RepairSettingInRange(SettingsSession* s, SettingRow* row, uint32_t id, int32_t value);
// ResetSettingToDefault - writes the model default of the row's setting as a code.
void ResetSettingToDefault(SettingsSession* s, SettingRow* row);

}  // namespace hlcs::core
