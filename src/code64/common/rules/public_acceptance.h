// Acceptance tests of incoming public fields, the fixed value lists behind them, and paper-code predicates.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

// AcceptPublicValue - the acceptance test of an incoming public field (ids 7, 8, 13-16, 18, 20, 27-30):
// the model first, the fixed test when the model does not describe the setting. 1 accept, 0 refuse.
int AcceptPublicValue(SettingsSession* s, uint32_t fieldId, int32_t value);
int IsTrayCodeAllowed(int32_t code);    // 1-15 or the allowed list of dmDefaultSource
int IsStandardPaperCode(int32_t code);  // 1-118 or the allowed list of dmPaperSize

// Paper codes.
int IsModelCustomSizeCode(const SettingsSession* s, uint32_t code);
int IsSameSizeCode(const SettingsSession* s, uint32_t code);
int GetCustomSizeIndexOfPaper(SettingsSession* s);
int GetCustomSizeIndexOfOutPaper(SettingsSession* s);

int32_t GetSelectedWatermark(SettingsSession* s);

}  // namespace hlcs::core
