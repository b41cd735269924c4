// The merge of an incoming DEVMODE's public fields into the session's record, as its dmFields asks.
#pragma once

#include <cstdint>

#include "record/record.h"

namespace hlcs::core {

struct SettingsSession;

// MergePublicFields - the public fields the incoming dmFields names, accepted by the model or replaced.
void MergePublicFields(SettingsSession* s, SettingsRecord* current, const SettingsRecord* incoming);
// MergePrintQuality - dmPrintQuality and the device resolution from the incoming DEVMODE.
void MergePrintQuality(SettingsSession* s, SettingsRecord* current, const SettingsRecord* incoming);

}  // namespace hlcs::core
