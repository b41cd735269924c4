// The job's settings at document start.
#include "job_settings.h"

#include <cstring>

#include "devmode/record_merge.h"
#include "devmode/stored_settings.h"
#include "record/access.h"
#include "rules/model_conditions.h"
#include "rules/model_lookup.h"
#include "rules/predicates.h"
#include "rules/setting_offered.h"
#include "session/session_open.h"
#include "storage/bidi_flag.h"
#include "storage/bidi_state.h"
#include "storage/identity.h"
#include "storage/ini.h"

namespace hlcs::gr {
namespace {

// The texts a job may set for itself (by escape or in its DEVMODE) that the stored settings must not replace,
// each with the longest text kept.
constexpr struct {
  uint32_t id;
  uint32_t limit;
} kJobTexts[] = {
    {core::Setting::pdmUserID, 8},     {core::Setting::pdmUserCode, 8},       {core::Setting::pdmOwnerName, 16},
    {core::Setting::pdmDocumentName, 16}, {core::Setting::pdmJOBPassword, 8}, {core::Setting::pdmStoredPassword, 8},
    {core::Setting::pdmTelNo, 64},
};
constexpr size_t kJobTextCount = sizeof kJobTexts / sizeof kJobTexts[0];
constexpr uint32_t kServerClientMode = 1;

// The job's own texts and telephone line, saved around the loads and the merge.
struct SavedJobTexts {
  char text[kJobTextCount][64 + 1];
  uint64_t telLine;

  void Save(core::SettingsSession* s) {
    for (size_t i = 0; i < kJobTextCount; ++i) {
      text[i][0] = 0;
      core::SettingRow* row = nullptr;
      auto* stored = reinterpret_cast<const char*>(static_cast<uintptr_t>(core::GetSetting(s, kJobTexts[i].id, &row)));
      if (!stored || !row) continue;
      size_t n = strnlen(stored, row->Size());
      if (n > kJobTexts[i].limit) continue;  // a text longer than its limit is not saved
      std::memcpy(text[i], stored, n);
      text[i][n] = 0;
    }
    telLine = core::GetSetting(s, core::Setting::pdmTelLine);
  }
  void PutBack(core::SettingsSession* s) const {
    for (size_t i = 0; i < kJobTextCount; ++i)
      if (text[i][0]) core::SetSetting(s, kJobTexts[i].id, reinterpret_cast<uintptr_t>(text[i]));
    core::SetSetting(s, core::Setting::pdmTelLine, telLine);
  }
};

}  // namespace

int JobStartSettings(core::SettingsSession* s, const DEVMODEW* devmode, uint32_t bytes, uint32_t flags,
                     HANDLE printer, DWORD jobId, bool credentials, bool* credentialsTaken) {
  if (credentialsTaken) *credentialsTaken = false;
  if (!s) return 0;
  SavedJobTexts saved;
  saved.Save(s);
  core::LoadStoredSettingsOfKind(s, printer, core::kStoredAllBlocks, 0);
  core::LoadStoredSettingsOfKind(s, printer, 3, 2);
  if (core::IsIniBidiFlagSet(s)) core::RestoreBidiStateFromIni(s);
  // A job whose settings cannot be merged does not start on other settings.
  if (!core::MergeSettings(s, devmode, bytes, flags)) return 0;
  ApplyJobStartFixups(s);
  int bidi = core::GetSetting(s, core::Setting::pdmServerClientMode) == kServerClientMode || !core::HasIniBidiFlag(s)
                 ? core::IsPrinterBidiFlagBit0(printer, s)
                 : core::IsIniBidiFlagSet(s);
  core::SetSetting(s, core::Setting::pdmBiDirect, bidi ? 1 : 0);
  saved.PutBack(s);
  if (credentials) EncodeJobCredentials(s, printer, jobId, credentialsTaken);
  core::SetSetting(s, core::Setting::pdmFunc2SelectPreviewFlag, 1);
  return 1;
}

core::SettingsSession* OpenDeviceSettings(HANDLE printer, const DEVMODEW* devmode, uint32_t bytes) {
  core::SettingsSession* s = core::OpenSettingsSession(printer, printer, 0, core::kKindGraphicsEnable);
  if (s && !core::MergeSettings(s, devmode, bytes, kEnableMergeFlags)) {
    core::CloseSettingsSession(s);
    return nullptr;
  }
  return s;
}

bool IsPrinterWidePrintMethod(core::SettingsSession* s) {
  core::SettingRow* row = nullptr;
  auto method = static_cast<int>(core::GetSetting(s, core::Setting::pdmPrnMethod, &row));
  return !row || method == core::IniGetInt(core::GetPrinterName(s), row->valueName, 0, core::GetUserIniPath(s));
}

bool CheckPrintMethod(core::SettingsSession* s) {
  if (!IsPrinterWidePrintMethod(s) && !core::MergeSettings(s, nullptr, 0, kDocumentMergeFlags)) return false;
  // Held without its key, the job could be released by nobody: it prints as a normal one.
  if (core::IsJobPasswordMissing(s)) core::SetSetting(s, core::Setting::pdmPrnMethod, core::kPrintMethodNormal);
  return true;
}

core::SettingsSession* OpenJobSettings(HANDLE printer, const DEVMODEW* devmode, uint32_t bytes, bool credentials) {
  core::SettingsSession* s = OpenDeviceSettings(printer, devmode, bytes);
  if (s && (!JobStartSettings(s, devmode, bytes, kDocumentMergeFlags, printer, 0, credentials) || !CheckPrintMethod(s))) {
    core::CloseSettingsSession(s);
    return nullptr;
  }
  return s;
}

int IsSettingAvailableInCore(core::SettingsSession* s, uint32_t id, uint32_t value) {
  if (!s || !core::IsSettingOffered(s, id)) return 0;
  core::ModelItemRef item = core::GetEffectiveItemNode(s, id);
  return item && !core::IsItemOptionHidden(s, item, value) ? 1 : 0;
}

}  // namespace hlcs::gr
