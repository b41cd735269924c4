// Derived predicates over the current settings and the administrator lock bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/session.h"
#include "record/value_tables.h"

namespace hlcs::core {

int IsAnyAdminLockSet(const SettingsSession* s);
int IsDefaultLocked(const SettingsSession* s);
int IsTrayLocked(const SettingsSession* s);
int IsMediaLocked(const SettingsSession* s);
int IsNupKindLocked(const SettingsSession* s);
int IsNupKindAllLocked(const SettingsSession* s);
int IsDuplexLocked(const SettingsSession* s);
int IsPrintTypeLocked(const SettingsSession* s);
int IsResolutionLocked(const SettingsSession* s);
int IsColorLocked(const SettingsSession* s);

// Print methods (pdmPrnMethod): a normal job, and secure print, which the printer holds until the job's password
// (pdmJOBPassword) is entered at its panel.
constexpr uint32_t kPrintMethodNormal = 0, kPrintMethodSecure = 1;
// PrintMethodNeedsPassword - 1 for a print method whose job nobody could release without its password (secure
// print); the other methods may leave their password empty.
int PrintMethodNeedsPassword(const SettingsSession* s);
// The job passwords a printer's panel takes to release a held job: 4 to 8 digits.
constexpr size_t kJobPasswordLeastDigits = 4, kJobPasswordMostDigits = 8;
// IsJobPasswordText - 1 for a text of 4 to 8 digits, read up to its terminator or `bytes` bytes.
int IsJobPasswordText(const char* text, size_t bytes);
// IsJobPasswordMissing - 1 when the print method needs a password and the job has none a panel takes: its password
// is empty, or not 4 to 8 digits.
int IsJobPasswordMissing(const SettingsSession* s);

int IsInchPaperFamily(const SettingsSession* s);
int GetStandardPaperSize(const SettingsSession* s);
int IsFitToStandardPaperActive(const SettingsSession* s);
int GetEffectiveOutPaperSize(const SettingsSession* s);
void SyncPaperSettings(SettingsSession* s, int kind);
int GetCharsetValue(int charset);  // the charset table: a Windows character set to its value, 0 when none
int GetAcpCharsetValue();
void SetAuthCharset(SettingsSession* s, uint32_t settingId);
void ApplyAuthCharsets(SettingsSession* s, uint32_t flags);
const SettingControlRow* FindSettingPageControl(uint32_t settingId);
int IsValidNameChar(uint32_t c, int kind);
int IsEuropeanLanguage(const SettingsSession* s);
// LoadDriverId - pdmDriverID from "DriverID" in the driver's section of the model INI (absolute paths only).
void LoadDriverId(SettingsSession* s);

}  // namespace hlcs::core
