// The settings a job starts with, made from a DEVMODE by the graphics library's own steps, and the values of
// FIELD=VALUE changes that the job does not keep as given or does not use.
#include "job_prediction.h"

#include <cstdio>

#include "base/memory.h"
#include "devmode/admin_locks.h"
#include "devmode/public_devmode.h"
#include "devmode/public_fields.h"
#include "host_root.h"
#include "job_settings.h"
#include "repair_causes.h"
#include "record/access.h"
#include "record/symbols.h"
#include "rules/model_refresh.h"
#include "rules/predicates.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "setting_fields.h"

namespace hlcs::tool {

using namespace hlcs::core;

// The core is attached before the session is opened, and stays attached even when opening fails,
// so the destructor always has an attach to undo.
JobSettings::JobSettings(HANDLE printer, const uint8_t* devmode, size_t bytes, bool credentials) {
  CoreProcessAttach(nullptr, &hlcs::gr::kCoreVariant);
  s_ = hlcs::gr::OpenJobSettings(printer, reinterpret_cast<const DEVMODEW*>(devmode), static_cast<uint32_t>(bytes),
                                 credentials);
  // A session without a record counts as not opened, as the functions here read the record without
  // testing it. It is closed at once and the pointer cleared, so that the destructor does not end
  // it a second time.
  if (s_ && !s_->record) {
    CloseSettingsSession(s_);
    s_ = nullptr;
  }
}

// The order is the reverse of the constructor's: the session ends first, then the session cache is
// purged, and the core is detached last, since both earlier steps still call into it.
JobSettings::~JobSettings() {
  if (s_) DestroySettingsSession(s_, CloseMode::Free);
  PurgeSessionCache(1);
  CoreProcessDetach();
}

// Each change is tested twice, first against the session's own record and then against a copy with
// its public fields made again. The helpers read whatever record the session points to, so the
// pointer is switched for the second test and must be back on the own record before the next
// change.
void ShowRepairs(SettingsSession* s, const std::vector<std::string>& pairs, const std::string& lead) {
  std::vector<FieldChange> changes;
  std::string why;
  if (!s || !ParseFieldChanges(s, pairs, &changes, &why)) return;
  // The DEVMODE's fields as the job's own settings make them (the public part the driver derives from its private
  // settings): a field the DEVMODE keeps as given and the job does not is not used.
  SettingsRecord* own = s->record;
  SettingsRecord* used = AllocRecord();
  // When there is no memory for the copy, the repairs are still shown and only the unused values
  // go unreported.
  if (used) {
    *used = *own;
    // The copy stands in as the session's record while its public fields are made, so that the
    // settings are read from the same record that is written.
    s->record = used;
    SyncPublicFromSettings(s, used, 2);
    s->record = own;
  }
  for (const FieldChange& c : changes) {
    if (!KeptAsGiven(s, c)) {
      std::string cause = RepairCause(s, c);
      if (cause.empty()) cause = OfferCause(s, c);
      fputs(lead.c_str(), stderr);
      ShowRepair(s, c.row, c.value, cause);
      // A repaired change gets this one line and is not tested for being unused as well.
      continue;
    }
    if (!used) continue;
    s->record = used;
    if (!KeptAsGiven(s, c)) {
      fputs(lead.c_str(), stderr);
      ShowUnused(s, c.row, c.value);
    }
    s->record = own;
  }
  FreeMem(used);
}

std::vector<std::string> DevmodeAskedPairs(SettingsSession* s, const void* devmode, size_t bytes) {
  std::vector<std::string> pairs;
  SettingsRecord* incoming = AllocRecord();
  if (!incoming) return pairs;
  // The session's own fields are not asked for: a DEVMODE whose public part cannot be taken asks for nothing.
  *incoming = *s->record;
  StoreU32(incoming, kPubFields, 0);
  CopyDevmodeInto(devmode, incoming, static_cast<uint32_t>(bytes));
  SettingsRecord* own = s->record;
  // Names and value texts are read through the session, so the incoming record takes the place of
  // its own until the loop ends.
  s->record = incoming;
  const uint32_t fields = PubFields(incoming);
  for (const PublicFieldBitRow& field : kPublicFieldBits) {
    const SettingRow* row = FindSettingById(s, field.id);
    if ((fields & field.bit) && row && IsShown(row))
      pairs.push_back(Narrow(GetSettingName(s, field.id)) + "=" + SettingValueText(s, row));
  }
  s->record = own;
  FreeMem(incoming);
  return pairs;
}

SettingsRecord* WithRememberedJobFields(SettingsSession* s) {
  SettingsRecord* copy = AllocRecord();
  if (!copy) return nullptr;
  *copy = *s->record;
  SettingsRecord* own = s->record;
  // With the copy in place the credentials are written into it, and the session's own record keeps
  // its values.
  s->record = copy;
  hlcs::gr::EncodeJobCredentials(s, s->printer, 0);
  s->record = own;
  return copy;
}

std::string JobTakesNote(SettingsSession* s, SettingsRecord* remembered, const SettingRow* row) {
  if (!remembered || !hlcs::gr::JobCredentialsSetting(row->Id())) return {};
  const std::string held = SettingValueText(s, row);
  SettingsRecord* own = s->record;
  s->record = remembered;
  // The plain text is what gets compared; the named text, which can hide a secret, is only for
  // showing.
  const std::string taken = SettingValueText(s, row), shown = NamedValueText(s, row);
  s->record = own;
  return taken == held ? std::string() : kJobTakesHead + shown + kJobTakesTail;
}

std::string PrintMethodNote(SettingsSession* s, SettingsRecord* remembered, const SettingRow* row) {
  if (!remembered || row->Id() != Setting::pdmPrnMethod || !hlcs::gr::IsPrinterWidePrintMethod(s)) return {};
  SettingsRecord* own = s->record;
  s->record = remembered;
  const std::string why = MissingPasswordText(s, "it", "its");
  std::string taken;
  if (!why.empty()) {
    const uint64_t method = GetSetting(s, Setting::pdmPrnMethod);
    // The method is set to normal just long enough to get its printed name, then put back, because
    // the caller's remembered record serves other notes too.
    SetSetting(s, Setting::pdmPrnMethod, kPrintMethodNormal);
    taken = NamedValueText(s, row);
    SetSetting(s, Setting::pdmPrnMethod, method);
  }
  s->record = own;
  return why.empty() ? std::string() : kJobTakesHead + taken + ", as " + why;
}

LockedJobSettings::LockedJobSettings(SettingsSession* s) : s_(s) {
  if (!s || !s->record || !IsAnyAdminLockSet(s)) return;
  locked_ = AllocRecord();
  job_ = AllocRecord();
  // Both records exist or neither does, so Note needs to test only one of them.
  if (!locked_ || !job_) {
    FreeMem(locked_);
    FreeMem(job_);
    locked_ = job_ = nullptr;
    return;
  }
  SettingsRecord* own = s->record;
  *locked_ = *own;
  // The locks go into the first copy, and the second starts from that result before the item
  // assignments run. The two therefore differ only by what happened after the locks.
  s->record = locked_;
  ReapplyAdminLocks(s);
  *job_ = *locked_;
  s->record = job_;
  ApplyAllItemAssignments(s);
  SyncLockedDuplex(s);
  s->record = own;
}

LockedJobSettings::~LockedJobSettings() {
  FreeMem(locked_);
  FreeMem(job_);
}

std::string LockedJobSettings::Note(const SettingRow* row) const {
  if (!job_ || !HoldingLock(s_, row->Id())) return {};
  SettingsRecord* own = s_->record;
  const std::string held = SettingValueText(s_, row);
  s_->record = locked_;
  const std::string byLock = SettingValueText(s_, row);
  s_->record = job_;
  const std::string taken = SettingValueText(s_, row), shown = NamedValueText(s_, row);
  s_->record = own;
  // If the session holds 1 and the lock gives 2, a job that takes 2 gets the note. A job that
  // takes 3 does not, as a later rule changed the value, and neither does one that takes 1, as
  // nothing differs.
  return taken != held && taken == byLock ? kJobTakesHead + shown + ", as the administrator locked it" : std::string();
}

bool JobCredentialsDecide(uint32_t id) { return hlcs::gr::JobCredentialsSetting(id) || id == Setting::pdmPrnMethod; }

void ReportJobRepairs(HANDLE printer, const std::vector<uint8_t>& devmode, const std::vector<std::string>& pairs,
                      bool credentials, const std::string& lead) {
  // Without changes or a DEVMODE the core is not attached and no session is opened.
  if (pairs.empty() || devmode.empty()) return;
  JobSettings job(printer, devmode.data(), devmode.size(), credentials);
  ShowRepairs(job.session(), pairs, lead);
}

}  // namespace hlcs::tool
