// Whether the printer model offers a setting at all: the capability question every job-start and sheet
// test of an optional function asks first.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// IsSettingOffered - 1 when the model has an item for the setting (GetEffectiveItemNode) whose type flags do
// not carry TypeUnknown (0x2000), else 0 (also without a session or model image).
int IsSettingOffered(SettingsSession* s, uint32_t id);

}  // namespace hlcs::core
