// The settings a job starts with, made from a DEVMODE by the graphics library's own steps, and the values of
// FIELD=VALUE changes that the job does not keep as given.
#include "job_prediction.h"

#include "host_root.h"
#include "job_settings.h"
#include "record/access.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "setting_fields.h"

namespace hlcs::tool {

using namespace hlcs::core;

JobSettings::JobSettings(HANDLE printer, const uint8_t* devmode, size_t bytes) {
  CoreProcessAttach(nullptr, &hlcs::gr::kCoreVariant);
  s_ = hlcs::gr::OpenJobSettings(printer, reinterpret_cast<const DEVMODEW*>(devmode), static_cast<uint32_t>(bytes));
  if (s_ && !s_->record) {
    CloseSettingsSession(s_);
    s_ = nullptr;
  }
}

JobSettings::~JobSettings() {
  if (s_) DestroySettingsSession(s_, CloseMode::Free);
  PurgeSessionCache(1);
  CoreProcessDetach();
}

void ShowRepairs(const SettingsSession* s, const std::vector<std::string>& pairs) {
  std::vector<FieldChange> changes;
  std::string why;
  if (!s || !ParseFieldChanges(s, pairs, &changes, &why)) return;
  for (const FieldChange& c : changes)
    if (!KeptAsGiven(s, c)) ShowRepair(Narrow(GetSettingName(s, c.row->Id())), c.value, NamedValueText(s, c.row));
}

void ReportJobRepairs(HANDLE printer, const std::vector<uint8_t>& devmode, const std::vector<std::string>& pairs) {
  if (pairs.empty() || devmode.empty()) return;
  JobSettings job(printer, devmode.data(), devmode.size());
  ShowRepairs(job.session(), pairs);
}

}  // namespace hlcs::tool
