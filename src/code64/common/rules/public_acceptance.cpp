// Acceptance tests of incoming public fields, the fixed value lists behind them, and paper-code predicates.
#include "rules/public_acceptance.h"

#include "record/access.h"
#include "record/paper_codes.h"
#include "rules/custom_sizes.h"
#include "rules/validation.h"

namespace hlcs::core {

namespace {

// Decides whether a value arriving in a public field may be taken. AcceptPublicValue asks the
// model first and turns to FixedTest only when the model has no key for the setting; FixedTest
// combines constant ranges with the value lists held in these rows. Both ends of a row are
// inclusive, and one setting may have several rows. The other functions classify paper codes or
// read the current selection, and none of them writes a setting directly.
struct ValueRange {
  uint32_t id;
  int32_t first, last;
};
constexpr ValueRange kFixedRanges[] = {
#define VALUE_RANGE(id, first, last) {id, first, last},
#include "rules/tables/fixed_value_lists.def"
#undef VALUE_RANGE
};

// InFixedList - the value is in the fixed list of the setting; ids without a list hold nothing.
bool InFixedList(uint32_t id, int32_t value) {
  // The search goes on past a row of the same id that does not match, so a list may have gaps.
  for (const auto& r : kFixedRanges)
    if (r.id == id && value >= r.first && value <= r.last) return true;
  return false;
}

bool Within(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// FixedTest - the decision for a field the model does not describe.
bool FixedTest(uint32_t fieldId, int32_t value) {
  switch (fieldId) {
    case Setting::dmOrientation: return Within(value, 1, 2);
    // Without a model key every paper code is refused, including those IsStandardPaperCode
    // accepts.
    case Setting::dmPaperSize: return false;
    case Setting::dmDefaultSource: return IsTrayCodeAllowed(value) != 0;
    case Setting::dmPrintQuality: return InFixedList(Setting::dmPrintQuality, value);
    case Setting::dmColor: return Within(value, 1, 2);
    case Setting::dmDuplex: return Within(value, 1, 3);
    case Setting::dmTTOption: return Within(value, 1, 4);
    case Setting::dmICMMethod: return Within(value, 1, 4);
    case Setting::dmICMIntent: return Within(value, 1, 2);
    case Setting::dmMediaType: return Within(value, 1, 3) || InFixedList(Setting::dmMediaType, value);
    // 10 is accepted on its own; 5 to 9 are refused.
    case Setting::dmDitherType: return Within(value, 1, 4) || value == 10;
    default: return true;
  }
}

int CustomSizeIndexOfSetting(SettingsSession* s, uint32_t id) {
  // The code is cut to 16 bits before the test, and -1 reports a paper that is not a custom size.
  const uint32_t code = static_cast<uint16_t>(GetSetting(s, id));
  return IsCustomSizeCode(code) ? CustomSizeIndexOfCode(s, code) : -1;
}

}  // namespace

// The repair table's InputTray rows use this test too, so a change here also alters which trays
// survive a merge.
int IsTrayCodeAllowed(int32_t code) {
  return Within(code, 1, 15) || InFixedList(Setting::dmDefaultSource, code) ? 1 : 0;
}

// The repair of OutPaper rows relies on this test during a merge.
int IsStandardPaperCode(int32_t code) {
  return Within(code, 1, 118) || InFixedList(Setting::dmPaperSize, code) ? 1 : 0;
}

int AcceptPublicValue(SettingsSession* s, uint32_t fieldId, int32_t value) {
  int answer = kCheckNoModelKey;
  switch (fieldId) {
    // Orientation is validated as a list setting, while the fields below are checked against what
    // the model offers. Both give the same three kinds of answer.
    case Setting::dmOrientation: answer = ValidateListSettingValue(s, fieldId, value); break;
    case Setting::dmPaperSize:
    case Setting::dmDefaultSource:
    case Setting::dmPrintQuality:
    case Setting::dmColor:
    case Setting::dmDuplex:
    case Setting::dmTTOption:
    case Setting::dmICMMethod:
    case Setting::dmICMIntent:
    case Setting::dmMediaType:
    case Setting::dmDitherType: answer = IsValueOfferedByModel(s, fieldId, value); break;
    default:
      return 1;  // dmFormName and fields without an acceptance test
  }
  if (answer == kCheckInvalid) return 0;
  if (answer == kCheckValid) return 1;
  // Only a missing model key gets here; a clear yes or no from the model is never overruled by the
  // fixed test.
  return FixedTest(fieldId, value) ? 1 : 0;
}

int IsModelCustomSizeCode(const SettingsSession* s, uint32_t code) {
  // Zero is refused before the slots are consulted, so their contents cannot affect the answer for
  // it.
  if (code == 0) return 0;
  return IsSlotCustomSizeCode(s, code);
}

int IsSameSizeCode(const SettingsSession*, uint32_t code) { return code == kPaperSameAsSource ? 1 : 0; }

int GetCustomSizeIndexOfPaper(SettingsSession* s) { return CustomSizeIndexOfSetting(s, Setting::dmPaperSize); }

int GetCustomSizeIndexOfOutPaper(SettingsSession* s) { return CustomSizeIndexOfSetting(s, Setting::pdmOutPaperSize); }

int32_t GetSelectedWatermark(SettingsSession* s) {
  // -1 means the watermark is switched off; when it is on, the stored id is returned as it is,
  // even if it is 0.
  return GetSetting(s, Setting::pdmFuncSelectWaterMark) ? static_cast<int32_t>(GetSetting(s, Setting::pdmWmID)) : -1;
}

}  // namespace hlcs::core
