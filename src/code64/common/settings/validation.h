// Checking setting values against the printer model, the public fields' acceptance tests and paper-code predicates.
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
int CheckValueAgainstModelEx(const SettingRow* row, uint32_t id, int32_t value, SettingsSession* s, ModelItemRef item);
int CheckValueAgainstModel(const SettingRow* row, uint32_t id, int32_t value, SettingsSession* s);
// CheckValueAgainstModelPlain - 1 valid, 0 not (hidden counts as not valid; no per-setting rules).
int CheckValueAgainstModelPlain(const SettingRow* row, uint32_t id, int32_t value, SettingsSession* s);
// ValidateSetting - 2, 3 or 1; an invalid value is repaired first.
int ValidateSetting(uint32_t id, int32_t value, SettingsSession* s);
int IsSettingValueAllowed(uint32_t id, int32_t value, SettingsSession* s);
int ValidateListSettingValue(uint32_t id, int32_t value, SettingsSession* s);
int IsValueOfferedByModel(uint32_t id, int32_t value, SettingsSession* s);
void RepairSettingInRange(SettingsSession* s, SettingRow* row, uint32_t id, int32_t value);
// ResetSettingToDefault - writes the model default of the row's setting as a code.
void ResetSettingToDefault(SettingsSession* s, SettingRow* row);

// AcceptPublicValue - the acceptance test of an incoming public field (ids 7, 8, 13-16, 18, 20, 27-30):
// the model first, the fixed test when the model does not describe the setting. 1 accept, 0 refuse.
int AcceptPublicValue(uint32_t fieldId, int32_t value, SettingsSession* s);
int IsTrayCodeAllowed(int32_t code);    // 1-15 or the allowed list of dmDefaultSource
int IsStandardPaperCode(int32_t code);  // 1-118 or the allowed list of dmPaperSize

// Paper codes.
int IsModelCustomSizeCode(uint32_t code, const SettingsSession* s);
int IsSameSizeCode(uint32_t code, const SettingsSession* s);
int GetCustomSizeIndexOfPaper(SettingsSession* s);
int GetCustomSizeIndexOfOutPaper(SettingsSession* s);

int32_t GetSelectedWatermark(SettingsSession* s);

// ApplyAllItemAssignments - every row's item assignments in row order; the row count.
int ApplyAllItemAssignments(SettingsSession* s);
int ApplySettingItemAssignments(SettingsSession* s, uint32_t id);
void ApplyUserQualityFile(SettingsSession* s);
void NotifySettingsRefreshed(SettingsSession* s);  // event SettingsRefreshed
void NotifySettingsReapplied(SettingsSession* s);  // event SettingsReapplied

}  // namespace hlcs::core
