// Why the settings a job starts with do not hold a FIELD=VALUE change as given: the administrator's lock that moved
// the setting to its locked value, the public field that decides it, the range it takes, the model's rule that hides
// the value or sets the setting, or the order of pages per sheet that brings its own count.
#pragma once

#include <optional>
#include <string>

#include "record/session.h"
#include "setting_fields.h"

namespace hlcs::tool {

// RepairCause - the cause of a change a job's session does not hold as given, as a repair line ends with it
// ("dmCopies: 1000 -> 1, as it takes 1 to 999"): the public field that decided it, the value the job-code library
// remembers for a job field, the most a text field holds, the range, the numbers the driver takes for a public field
// the model does not describe (or the device's resolution the print quality follows), the order of pages per sheet, or
// the model's rule or orientation that hid or set it; empty when none of these is the cause (a value the model does not offer,
// which OfferCause names, or a private part of another machine). The model's rules are judged on the session's
// settings with the given value in place of the one kept (the value a deciding field made, where a rule changed
// that one).
std::string RepairCause(core::SettingsSession* s, const FieldChange& change);
// FileValueCause - the cause of a settings file's value a restore did not keep, the value as the loader read it (a
// number by its decimal digits): the most its field holds (a text cut, a number cut to its field), the public field
// or the paper that decided it, the restore itself where it sets the setting, else the cause RepairCause names (""
// where it names none). None for a text kept whole.
std::optional<std::string> FileValueCause(core::SettingsSession* s, const FieldChange& value);
// OfferCause - the cause of a number not kept as given that the model offers for its setting nowhere, whose item's
// own value the session took instead ("the model offers no 99"); empty for any other.
std::string OfferCause(core::SettingsSession* s, const FieldChange& change);
// MissingPasswordText - where the session's print method needs a password that a job on its settings lacks (the
// document start then prints the job as a normal one), why, with the job named as `job` and its own as `jobs`
// ("the job", "the job's"): "the job has no password for it", or "the job's password is not 4 to 8 digits"; empty
// otherwise.
std::string MissingPasswordText(const core::SettingsSession* s, const char* job, const char* jobs);
// HoldingLock - the lock bit of the administrator's lock in force that holds the setting (its presets' lock group,
// or a setting the lock derives: the resolutions, the public duplex, the locked print method); none without one.
const core::SettingRow* HoldingLock(core::SettingsSession* s, uint32_t id);
// HeldBefore - whether a record the session had before (a restore's) held the value.
bool HeldBefore(core::SettingsSession* s, const core::SettingsRecord* before, const FieldChange& value);

// ConditionText - a Judge program of the model in words, its settings by field name and its constants by the name
// of the setting's value they are compared with: "dmPaperSize=11 (A5) and pdmFuncSelectStaple=1 (on)"; empty for a
// program it cannot read.
std::string ConditionText(const core::SettingsSession* s, const uint8_t* program);

}  // namespace hlcs::tool
