// The settings a job starts with, made from a DEVMODE by the graphics library's own steps, and the values of
// FIELD=VALUE changes that the job does not keep as given or does not use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "record/session.h"

namespace hlcs::tool {

// JobSettings - the settings session a document printed on the DEVMODE starts with: opened as the graphics library
// enables its device and starts its document, with the core attached as that library attaches it (and detached
// again with the object). session() is none when the printer's settings cannot be opened or merged.
class JobSettings {
 public:
  // Without `credentials` the job-code library is not asked for the job's credentials (see gr::OpenJobSettings).
  JobSettings(HANDLE printer, const uint8_t* devmode, size_t bytes, bool credentials = true);
  ~JobSettings();
  JobSettings(const JobSettings&) = delete;
  JobSettings& operator=(const JobSettings&) = delete;
  core::SettingsSession* session() const { return s_; }

 private:
  core::SettingsSession* s_ = nullptr;
};

// ShowRepairs - each FIELD=VALUE change (pairs as ParseFieldChanges takes them) whose field the session does not
// hold as given, as a ShowRepair line with the value kept, its name and its cause where known (RepairCause, else
// OfferCause); and each the session holds as given but the job's own settings do not (the field as they make it
// differs: duplex turned off by the media, a media type the merge did not take), as a ShowUnused line with the value
// they make. Each line begins with `lead` ("page 2: ").
void ShowRepairs(core::SettingsSession* s, const std::vector<std::string>& pairs, const std::string& lead = {});
// DevmodeAskedPairs - the FIELD=VALUE pairs an incoming DEVMODE asks of the session's settings: each public field
// its dmFields names, with the value the merge reads (the DEVMODE copied over the session's record as the merge
// copies it, an older version converted); none when memory runs out.
std::vector<std::string> DevmodeAskedPairs(core::SettingsSession* s, const void* devmode, size_t bytes);
// WithRememberedJobFields - a copy of the session's record with the job fields the job-code library remembers
// written into it, as every job takes them at its start (gr::EncodeJobCredentials); none when memory runs out. Freed
// with core::FreeMem.
core::SettingsRecord* WithRememberedJobFields(core::SettingsSession* s);
// JobTakesNote - for a job field the job-code library fills (gr::JobCredentialsSetting) that a job takes otherwise
// than the session holds it, "a job takes VALUE, which the job-code library remembers" (VALUE as printed, a secret as
// "****"), read from `remembered` (WithRememberedJobFields); empty otherwise.
std::string JobTakesNote(core::SettingsSession* s, core::SettingsRecord* remembered, const core::SettingRow* row);
// The words of a JobTakesNote before and after the value.
inline constexpr char kJobTakesHead[] = "a job takes ", kJobTakesTail[] = ", which the job-code library remembers";
// PrintMethodNote - for the print method, where it is the printer's own and needs a password that a job on the
// session's settings lacks with the job fields the job-code library fills (read from `remembered`,
// WithRememberedJobFields): "a job takes 0 (Normal), as it has no password for it" (or "as its password is not 4 to 8
// digits"), as the document start prints such a job; empty otherwise. The words begin as a JobTakesNote's.
std::string PrintMethodNote(core::SettingsSession* s, core::SettingsRecord* remembered, const core::SettingRow* row);
// LockedJobSettings - what a job makes of a session's settings that the administrator's locks in force hold: copies
// of its record with the locks applied as a job's merge applies them last (core::ReapplyAdminLocks), then with the
// model's item assignments the merge applies after them and the public duplex made again from what they left
// (core::SyncLockedDuplex). Nothing without a lock in force, or when memory runs out.
class LockedJobSettings {
 public:
  explicit LockedJobSettings(core::SettingsSession* s);
  ~LockedJobSettings();
  LockedJobSettings(const LockedJobSettings&) = delete;
  LockedJobSettings& operator=(const LockedJobSettings&) = delete;
  // Note - for a setting a lock in force holds (HoldingLock) that a job takes otherwise than the session holds it,
  // at the value the lock gives it (a rule that changes the locked value again is no lock's doing): "a job takes
  // VALUE, as the administrator locked it" (VALUE as printed); empty otherwise. The words begin as a JobTakesNote's.
  std::string Note(const core::SettingRow* row) const;

 private:
  core::SettingsSession* s_;
  core::SettingsRecord* locked_ = nullptr;  // the locks applied
  core::SettingsRecord* job_ = nullptr;     // then the item assignments
};
// JobCredentialsDecide - whether the job's credentials decide the setting: one they fill (gr::JobCredentialsSetting),
// or the print method, which a job without the password it needs does not keep.
bool JobCredentialsDecide(uint32_t id);
// ReportJobRepairs - the repair and unused-value lines of the changes for a job printed on the DEVMODE (nothing
// without changes), each line begun with `lead`. The job's credentials are read only when `credentials` says that a
// change names a setting they decide (JobCredentialsDecide): they decide no other setting, so the lines are the same
// without them.
void ReportJobRepairs(HANDLE printer, const std::vector<uint8_t>& devmode, const std::vector<std::string>& pairs,
                      bool credentials, const std::string& lead = {});

}  // namespace hlcs::tool
