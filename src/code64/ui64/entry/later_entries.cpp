// The document-event, driver-upgrade and printer-event workers (the job check is in job_check.cpp).
#include "entry/later_entries.h"

#include <iterator>
#include <optional>

#include "base/memory.h"
#include "core_variant.h"
#include "entry/entry_steps.h"
#include "entry/ui_strings.h"
#include "record/access.h"
#include "record/features.h"
#include "setup/csr_cleanup.h"
#include "setup/entry_helpers.h"
#include "setup/installer_presets.h"
#include "setup/job_info.h"
#include "setup/printer_data_values.h"
#include "setup/printer_setup.h"
#include "setup/server_settings.h"
#include "setup/user_repairs.h"
#include "storage/global_mutex.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_info.h"

namespace hlcs::ui {

using namespace core;

namespace {
constexpr int kEventCreateDc = 1, kEventCreateDcPost = 2, kEventStartDoc = 5, kEventStartPage = 6,
              kEventStartDocPost = 13;
constexpr INT kUnsupported = 0, kSuccess = 1;
}  // namespace

// Document events, judged by the low 16 bits of the code: the start of a document and of a page run the entry
// and exit steps (the document goes on whatever the first-use check answers); the start of a document also
// hands the graphics library its job texts. The job-code credential update that could follow is switched off
// by a library option that nothing sets, so it is left out.
INT DoDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG, void*, ULONG, void*) {
  switch (event & 0xffff) {
    case kEventCreateDc:
    case kEventCreateDcPost:
    case kEventStartDocPost: return kSuccess;
    case kEventStartDoc: {
      EntrySteps entry(printer);
      entry.EnsureInitialized(1);
      SendUiStringsToGraphics(printer, dc);
      return kSuccess;
    }
    case kEventStartPage: {
      EntrySteps entry(printer);
      entry.EnsureInitialized(1);
      return kSuccess;
    }
    default: return kUnsupported;
  }
}

namespace {

constexpr ACCESS_MASK kDeleteAccess = 0xF0003;
constexpr int kJobCodeDisconnectNotices[] = {2, 3, 4, 5, 8, 9, 10};
constexpr int kJobCodeDeleteNotices[] = {256, 257, 258};

// The event's printer: opened with the first access the caller may have, its information blocks fetched on request.
class EventPrinter {
 public:
  EventPrinter(LPWSTR name, std::initializer_list<ACCESS_MASK> accesses) {
    for (ACCESS_MASK access : accesses) {
      PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
      if (name && OpenPrinterW(name, &printer_, &defaults)) return;
      printer_ = nullptr;
    }
  }
  ~EventPrinter() {
    FreeMem(info2_);
    FreeMem(info3_);
    if (printer_) ClosePrinter(printer_);
  }
  EventPrinter(const EventPrinter&) = delete;
  EventPrinter& operator=(const EventPrinter&) = delete;
  void Fetch() {
    info2_ = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer_, 2));
    info3_ = static_cast<DRIVER_INFO_3W*>(GetDriverInfo(printer_, 3));
  }
  HANDLE get() const { return printer_; }
  const PRINTER_INFO_2W* info2() const { return info2_; }
  const DRIVER_INFO_3W* info3() const { return info3_; }

 private:
  HANDLE printer_ = nullptr;
  PRINTER_INFO_2W* info2_ = nullptr;
  DRIVER_INFO_3W* info3_ = nullptr;
};

// The clean-up of the printer data of published and client-side-rendering copies, under the global mutex.
void CleanupUnderMutex(HANDLE printer, const PRINTER_INFO_2W* info2, int kind) {
  if (IsVistaOrLater()) CleanupUnderGlobalMutex(printer, info2, kind);
}

// A session without printer information whose job-code library hears the notices.
void SendJobCodeNotices(SettingsSession* s, const int* notices, size_t count) {
  JobCodeOpenIfEnabled(s);
  for (size_t i = 0; i < count; ++i) CallJobCodeNotify(s, notices[i]);
  JobCodeCloseIfEnabled(s);
}

SettingsSession* OpenEventSession(HANDLE printer) {
  return CreateSetupSession(printer, printer, 0, OpenMode::Full, kKindUserInterface, nullptr, nullptr);
}

BOOL OnAddConnection(LPWSTR name) {
  EventPrinter p(name, {PRINTER_ALL_ACCESS, PRINTER_READ});
  if (!p.get()) return FALSE;
  p.Fetch();
  BOOL result = TRUE;
  {
    InstallInProgress installing;
    const bool serialised = IsBuildFeature(BuildFeature::BidiCommunicationService) != 0;
    std::optional<GlobalMutexHold> hold;
    if (serialised) hold.emplace(nullptr);
    if (hold && !hold->ok()) return FALSE;
    if (!InitializePrinterSettings(p.get(), nullptr, kInitConnection, p.info2(), p.info3())) result = FALSE;
  }
  if (!WriteInstallStamp(p.get(), kInstallNew, kStampShared, p.info2(), p.info3())) result = FALSE;
  if (result && !CopyPresetFilesToUser(p.get())) result = FALSE;
  if (result && !UpgradeUserSettings(p.get(), kUserCopyMissing, p.info2(), p.info3())) result = FALSE;
  if (result && ApplyBatchPresetsToUser(p.get(), p.info2(), p.info3()) == 1) result = FALSE;
  CleanupUnderMutex(p.get(), p.info2(), kCleanupConnection);
  return result;
}

void OnDeleteConnection(LPWSTR name) {
  EventPrinter p(name, {PRINTER_ALL_ACCESS, kDeleteAccess, PRINTER_ACCESS_USE});
  if (!p.get()) return;
  SettingsSession* s = OpenEventSession(p.get());
  if (!s) return;
  if (s->record) {
    JobCodeOpenIfEnabled(s);
    WriteSettingString(s, FindSettingById(s, Setting::pdmUserCode), u"");
    for (int notice : kJobCodeDisconnectNotices) CallJobCodeNotify(s, notice);
    JobCodeCloseIfEnabled(s);
  }
  // The next use of the connection initialises it again.
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSection(s);
  if (ini && ini[0] && section && section[0]) {
    SetBatchInstallDone(ini, section, 0);
    IniWriteString(section, u"DrvInstVersion", u"", ini);
  }
  ReleaseSetupSession(s);
}

BOOL OnPrinterInitialize(LPWSTR name) {
  EventPrinter p(name, {PRINTER_ALL_ACCESS});
  if (!p.get()) return FALSE;
  p.Fetch();
  BOOL result = TRUE;
  {
    PrinterSelf self;
    InstallInProgress installing;
    if (!IsBatchInstallDone(p.get(), 0) && !HasInstallerSection(p.get())) {
      GlobalMutexHold hold(nullptr);
      if (!hold.ok()) return FALSE;
      const int initialised = InitializePrinterSettings(p.get(), nullptr, kInitPrinter, p.info2(), p.info3());
      hold.Release();
      installing.End();
      if (!initialised || !WriteInstallStamp(p.get(), kInstallNew, kStampShared, p.info2(), p.info3()))
        result = FALSE;
    }
    CleanupUnderMutex(p.get(), p.info2(), kCleanupInitialised);
  }
  return result;
}

void OnPrinterDelete(LPWSTR name) {
  EventPrinter p(name, {PRINTER_ALL_ACCESS, kDeleteAccess, PRINTER_ACCESS_USE});
  if (!p.get()) return;
  PrinterSelf self;
  if (SettingsSession* s = OpenEventSession(p.get())) {
    if (s->record) SendJobCodeNotices(s, kJobCodeDeleteNotices, std::size(kJobCodeDeleteNotices));
    ReleaseSetupSession(s);
  }
}

}  // namespace

HANDLE BeginPrinterSelf() { return RevertToPrinterSelf(); }

void EndPrinterSelf(HANDLE token) {
  if (token) ImpersonatePrinterClient(token);
}

PrinterSelf::PrinterSelf() : token_(BeginPrinterSelf()) {}
PrinterSelf::~PrinterSelf() { EndPrinterSelf(token_); }

BOOL DoUpgradePrinter(DWORD level, void* info) {
  const auto* upgrade = static_cast<const DRIVER_UPGRADE_INFO_1*>(info);
  if (level != 1 || !upgrade) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  EventPrinter p(upgrade->pPrinterName, {PRINTER_ALL_ACCESS});
  if (!p.get()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  p.Fetch();
  BOOL result = FALSE;
  if (EnsurePrinterInitialized(p.get(), kEnsureConnections, p.info2(), p.info3()) == 1) {
    if (SettingsSession* s = CreateUiSession(p.get(), p.get(), 0, kKindUserInterface, p.info2(), p.info3())) {
      result = s->record && WriteDriverFileNames(p.get(), s) ? TRUE : FALSE;
      ReleaseSetupSession(s);
    }
  }
  CleanupUnderMutex(p.get(), p.info2(), kCleanupUpgrade);
  return result;
}

BOOL DoPrinterEvent(LPWSTR printerName, INT event, DWORD, LPARAM) {
  switch (event) {
    case PRINTER_EVENT_ADD_CONNECTION: {
      PrinterSelf self;
      return OnAddConnection(printerName);
    }
    case PRINTER_EVENT_DELETE_CONNECTION: {
      PrinterSelf self;
      OnDeleteConnection(printerName);
      return TRUE;
    }
    case PRINTER_EVENT_INITIALIZE: return OnPrinterInitialize(printerName);
    case PRINTER_EVENT_DELETE: OnPrinterDelete(printerName); return TRUE;
    default: return TRUE;
  }
}

}  // namespace hlcs::ui
