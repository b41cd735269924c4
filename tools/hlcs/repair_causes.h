// Why the settings a job starts with do not hold a FIELD=VALUE change as given: the administrator's lock that keeps
// the setting, the public field that decides it, the range it takes, the model's rule that hides the value or sets
// the setting, or the order of pages per sheet that brings its own count.
#pragma once

#include <string>

#include "record/session.h"
#include "setting_fields.h"

namespace hlcs::tool {

// RepairCause - the cause of a change the session does not hold as given, as a repair line ends with it
// ("dmCopies: 1000 -> 1, as it takes 1 to 999"); empty when none of these is the cause (a value the model does not
// offer, a private part of another machine). The model's rules are judged on the session's settings with the
// given value in place of the one kept.
std::string RepairCause(core::SettingsSession* s, const FieldChange& change);

// ConditionText - a Judge program of the model in words, its settings by field name and its constants by the name
// of the setting's value they are compared with: "dmPaperSize=11 (A5) and pdmFuncSelectStaple=1 (on)"; empty for a
// program it cannot read.
std::string ConditionText(const core::SettingsSession* s, const uint8_t* program);

}  // namespace hlcs::tool
