// Job-information fields (user code, owner, passwords, authentication texts) kept in step with the printer data and
// the job-code library, and the job-code steps of printer set-up and the sheets.
#pragma once

#include <cstdint>

#include "devmode/job_code.h"
#include "record/session.h"

namespace hlcs::ui {

using core::SettingRow;
using core::SettingsSession;

// A row of the job-information table: its mask bit, its kind (the job-code item) and its setting (0: none).
struct JobInfoField {
  uint32_t mask;
  uint32_t kind;
  uint32_t setting;
};
inline constexpr int kJobInfoFieldCount = 14;
extern const JobInfoField kJobInfoFieldTable[kJobInfoFieldCount];

// The masks in use.
namespace JobInfoMask {
enum : uint32_t {
  UserCode = 0x0001,
  Installer = 0x389E,        // kinds 2-5, 8-11
  InstallerNoKey = 0x189E,   // the same without the network key
  All = 0x389F,              // the installer's kinds and the user code
  NetworkKey = 0x2000,
  DriverItems = 0x0700,      // kinds 256-258
  Authentication = 0x3800,   // kinds 9-11, only with function group 0
  Personal = 0x009E,
};
}  // namespace JobInfoMask

// The answer for a kind without a setting.
inline constexpr uint32_t kJobInfoUnknownKind = core::kJobCodeUnknownItem;

// JobInfoKindOfBit - the kind of mask bit n (0-13), 0 past the table.
int JobInfoKindOfBit(int bitIndex);
// AdjustJobInfoMask - the mask without the authentication kinds when function group 0 is not available.
uint32_t AdjustJobInfoMask(SettingsSession* s, uint32_t mask);

// Transfers by mask, in table order; always 0.
int LoadJobInfoFields(SettingsSession* s, uint32_t mask);
int SaveJobInfoFields(SettingsSession* s, uint32_t mask);
int ClearJobInfoFields(SettingsSession* s, uint32_t mask);
int ClearJobInfoFieldsIfEnabled(SettingsSession* s, uint32_t mask);
// By kind: 0, or kJobInfoUnknownKind for a kind without a setting (nothing done).
uint32_t LoadJobInfoFieldByKind(SettingsSession* s, uint32_t kind);
uint32_t SaveJobInfoFieldByKind(SettingsSession* s, uint32_t kind);
// ClearJobInfoFieldByKind - the setting of the kind emptied in the record (not in printer data).
using core::ClearJobInfoFieldByKind;
// LoadJobInfoField, SaveJobInfoField - one setting from or to the printer data value named after its field name;
// 0 without a row or field name, else the printer-data read's or write's answer.
int LoadJobInfoField(HANDLE printer, SettingsSession* s, SettingRow* row);
int SaveJobInfoField(HANDLE printer, SettingsSession* s, SettingRow* row);
// EraseStoredJobSecrets - the passwords and the network key (kinds 3, 8, 10, 11) kept in printer data overwritten
// with empty values once the job-code library holds them; 1.
int EraseStoredJobSecrets(HANDLE printer, SettingsSession* s);
// HandOverInstallerJobInfo - the job information an installer left in printer data handed to the job-code library
// when the installer INI marks it for the session's printer (DrvInstSet), then the mark cleared; 1 when handed.
int HandOverInstallerJobInfo(SettingsSession* s);

// Job-code library steps over the session's open handle (silent no-ops without one).
uint32_t CallJobCodeNotify(SettingsSession* s, uint32_t code);
uint32_t JobCodeSendLanguage(SettingsSession* s, uint32_t item);
uint32_t JobCodeSendLanguageIfEnabled(SettingsSession* s);
uint32_t SetSessionJobCodeAccessMode(SettingsSession* s, uint32_t setBits, uint32_t clearBits);
uint32_t GetSessionJobCodeAttribute(SettingsSession* s, uint32_t id, uint32_t* buffer);

// Switch-gated requests of the job-code library (0 when the job feature switch is off).
int JobCodeResetIfEnabled(SettingsSession* s);
int JobCodeOpenIfEnabled(SettingsSession* s);
int JobCodeCloseIfEnabled(SettingsSession* s);
int JobCodeReadIfEnabled(SettingsSession* s, uint32_t mask);
int JobCodeStoreIfEnabled(SettingsSession* s, uint32_t mask);
int JobCodeClearIfEnabled(SettingsSession* s, uint32_t mask);

using core::JobCodeReadItems;
using core::JobCodeWriteItems;

// ProbeJobCodePrinter - 1 when the job-code library opens a handle for the printer (or one is open already).
int ProbeJobCodePrinter(SettingsSession* s);
// CopyUserCodeToJobCode - a server's or remembered user code made the job's user code and stored; 1.
int CopyUserCodeToJobCode(SettingsSession* s);
// SyncJobCodeAtSetup - the job-code library brought in step at printer set-up; the last write's answer.
int SyncJobCodeAtSetup(SettingsSession* s);
// IsJobCodeWriteBlocked - 1 when the job-code library marks the authentication user name as not writable.
int IsJobCodeWriteBlocked(SettingsSession* s);
// UpdateJobCodeLibrary - the job-code library's state of a printer that requires authentication refreshed at
// document start, without a settings session.
void UpdateJobCodeLibrary(HANDLE printer);
// ReadAuthenticationMode - printer data "AuthenticationMode" (4 bytes) into *value; 1 when read.
int ReadAuthenticationMode(HANDLE printer, uint32_t* value);

}  // namespace hlcs::ui
