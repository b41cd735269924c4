// Settings by field name for the host's commands: finding and printing a setting with the name of its value, reading
// FIELD=VALUE changes of the DEVMODE's fields, a copy of a session's record with the changes written into it, and the
// line that reports a value not kept as given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/session.h"

namespace hlcs::tool {

// FindSettingByName - the session's row whose field name matches exactly, or none.
core::SettingRow* FindSettingByName(const core::SettingsSession* s, const std::u16string& name);
// IsShown - whether a setting holds a value (the list-pointer settings hold addresses of this process).
bool IsShown(const core::SettingRow* row);
// SettingValueText - a setting's value as printed: texts as UTF-8, signed types signed.
std::string SettingValueText(const core::SettingsSession* s, const core::SettingRow* row);
// SettingValueName - the name of a setting's value where the value tables or the model's display strings have one
// ("A4"), or a length in its unit ("297.0 mm"); empty otherwise.
std::string SettingValueName(const core::SettingsSession* s, const core::SettingRow* row);
// ValueNameOf - the name SettingValueName gives a numeric setting's value, for a value it need not hold.
std::string ValueNameOf(const core::SettingsSession* s, const core::SettingRow* row, uint64_t raw);
// CodeName - the name ValueNameOf gives the value a model code of the setting stands for: the text the sheets show
// for a display string's code, else the value symbol's tail; empty for a code without one.
std::string CodeName(const core::SettingsSession* s, uint32_t settingId, uint32_t code);
// NamedValue - a numeric setting's value as printed, followed in brackets by its name where it has one: "11 (A5)".
std::string NamedValue(const core::SettingsSession* s, const core::SettingRow* row, uint64_t raw);
// ShownText - the text of a setting (or of a status field that carries it) as the host prints it: a secret
// (core::IsSecretSetting) as "****" whatever its length, and empty only when it is empty; any other text as it is.
std::string ShownText(uint32_t setting, const std::string& text);
// NamedValueText - a setting's value as printed (ShownText), followed in brackets by its name where it has one and
// the note where one is given: "9 (A4)", "9 (A4; note)".
std::string NamedValueText(const core::SettingsSession* s, const core::SettingRow* row, const std::string& note = {});
// FieldValueText - "field=value" with the value as NamedValueText prints it: "dmPaperSize=11 (A5)".
std::string FieldValueText(const core::SettingsSession* s, const core::SettingRow* row, const std::string& note = {});
// ShowSetting - prints FieldValueText and a line feed.
void ShowSetting(const core::SettingsSession* s, const core::SettingRow* row, const std::string& note = {});
// ShowRepair - a value that was given for a field and not kept as given, on standard error: "field: given -> kept"
// (both as ShownText prints them), followed by ", as CAUSE" where a cause is given.
void ShowRepair(const core::SettingsSession* s, const core::SettingRow* row, const std::string& given,
                const std::string& cause = {});
// FieldMadeValue - when a public field of the session's DEVMODE decides the setting (the session takes the setting
// from it whatever it held), the value the field makes of it in *made, and true; false otherwise.
bool FieldMadeValue(const core::SettingsSession* s, const core::SettingRow* row, int64_t* made);
// DecidingFieldText - when a public field of the session's DEVMODE decides the setting's value, the value the
// setting holds being the one the field makes (no rule changed it afterwards), "field=value decides it: what its
// values do"; empty otherwise.
std::string DecidingFieldText(const core::SettingsSession* s, const core::SettingRow* row);
// ShowUnused - a value a field keeps as given that a job does not use, on standard error: "field: given is not used
// by the job, which prints used", with the value the session's record holds as the one used.
void ShowUnused(const core::SettingsSession* s, const core::SettingRow* row, const std::string& given);
// ParseNumber - a decimal or 0x-hexadecimal integer that fits 32 bits, signed or not.
bool ParseNumber(const std::string& text, uint32_t* out);

struct FieldChange {
  core::SettingRow* row;
  std::string value;
};
// ParseFieldChanges - FIELD=VALUE pairs of the DEVMODE's fields; false with the reason (bad usage) otherwise.
bool ParseFieldChanges(const core::SettingsSession* s, const std::vector<std::string>& pairs,
                       std::vector<FieldChange>* out, std::string* why);
// KeptAsGiven - whether the field holds the value the change gave it (a number as the field's type reads it back).
bool KeptAsGiven(const core::SettingsSession* s, const FieldChange& change);
// FitsSettingField - whether a text as a settings file gives it fits the field: a decimal number within the field's
// type (IsDecimalText, FieldNumbers), or a text shorter than the field.
bool FitsSettingField(const core::SettingRow* row, const std::string& text);
// IsDecimalText - whether a text is a decimal number of at most ten digits, signed or not.
bool IsDecimalText(const std::string& text);
// FieldNumbers - the numbers a numeric field's type holds.
void FieldNumbers(const core::SettingRow* row, long long* lo, long long* hi);
// WriteChange - the change's value written into its field of the session's record: a text (cut to the field), or a
// number as the field's type holds it.
void WriteChange(core::SettingsSession* s, const FieldChange& change);
// RecordWithChanges - a copy of the session's record with the changes written into it and their bits in
// dmFields; none when memory runs out. Freed with core::FreeMem. A count of pages per sheet given without an order
// takes its order as the sheets choose it with the count (the count's item assignments).
core::SettingsRecord* RecordWithChanges(core::SettingsSession* s, const std::vector<FieldChange>& changes);

}  // namespace hlcs::tool
