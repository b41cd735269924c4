// DrvConvertDevMode: DEVMODE conversion between driver versions, and the driver's default DEVMODE of a printer,
// which is also the first moment a new printer meets the driver.
#include "entry/convert.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/memory.h"
#include "core_variant.h"
#include "devmode/locked_defaults.h"
#include "devmode/public_devmode.h"
#include "devmode/record_build.h"
#include "devmode/record_merge.h"
#include "devmode/record_version.h"
#include "modules/chapter_module.h"
#include "record/access.h"
#include "record/features.h"
#include "record/record.h"
#include "rules/model_lookup.h"
#include "rules/predicates.h"
#include "session/session_open.h"
#include "setup/control_values.h"
#include "setup/entry_helpers.h"
#include "setup/model_database.h"
#include "setup/printer_setup.h"
#include "setup/server_settings.h"
#include "storage/files.h"
#include "storage/global_mutex.h"
#include "storage/identity.h"
#include "storage/printer_info.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint32_t kSetupFlagsInstalled = 0x1B00, kSetupFlags = 0x300;
constexpr uint32_t kConversionMergeFlags = 0x4000008;
constexpr uint32_t kStoredSettingsFlags = 0x80000004;
constexpr uint8_t kServerTypeClient = 17;
constexpr uint16_t kInstallNew = 1, kInstallMigrated = 2, kInstallPresets = 3;
constexpr int kStampShared = 0, kStampSharedFirst = 2;

// The printer a conversion works on: opened by name, its information blocks, and the common end of every path.
class ConversionPrinter {
 public:
  explicit ConversionPrinter(const char16_t* name) : name_(name ? name : u"") {}
  ~ConversionPrinter() {
    if (printer_ && IsVistaOrLater()) {
      if (GetDsPrinterName(printer_)) {
        CleanupUnderGlobalMutex(printer_, info2_, kCleanupConversion);
      } else if (IsCsrPrinter(printer_, info2_)) {
        CleanupByPrinterName(printer_, info2_);
      }
    }
    if (session_) ReleaseSessionWithMode(session_, CloseMode::Free);
    Forget();
    if (printer_) ClosePrinter(printer_);
    g_noUserIni = 0;
  }
  ConversionPrinter(const ConversionPrinter&) = delete;
  ConversionPrinter& operator=(const ConversionPrinter&) = delete;

  bool Open(ACCESS_MASK access) {
    if (printer_) ClosePrinter(printer_);
    Forget();
    printer_ = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    if (!OpenPrinterW(name_.data(), &printer_, &defaults)) {
      printer_ = nullptr;
      return false;
    }
    info2_ = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer_, 2));
    return true;
  }
  void FetchDriver() { info3_ = static_cast<DRIVER_INFO_3W*>(GetDriverInfo(printer_, 3)); }
  SettingsSession* OpenSession(uint32_t flags) {
    session_ = CreateSetupSession(printer_, printer_, 0, flags, kKindUserInterface, info2_, info3_);
    return session_ && session_->record ? session_ : nullptr;
  }
  void CloseSession() {
    if (session_) ReleaseSessionWithMode(session_, CloseMode::Free);
    session_ = nullptr;
  }
  HANDLE printer() const { return printer_; }
  const PRINTER_INFO_2W* info2() const { return info2_; }
  const DRIVER_INFO_3W* info3() const { return info3_; }
  const std::u16string& name() const { return name_; }

 private:
  void Forget() {
    FreeMem(info2_);
    FreeMem(info3_);
    info2_ = nullptr;
    info3_ = nullptr;
  }
  std::u16string name_;
  HANDLE printer_ = nullptr;
  PRINTER_INFO_2W* info2_ = nullptr;
  DRIVER_INFO_3W* info3_ = nullptr;
  SettingsSession* session_ = nullptr;
};

// The session's record into the output, in the output's own size and version.
void CopyRecordOut(SettingsSession* s, DEVMODEW* out, uint32_t outBytes) {
  if (out && s && s->record) MergeDevmodeSizes(s->record->bytes, out, out, outBytes, s);
}

// The version relation of an input DEVMODE, read from a copy bounded by its own extent: 1 an older minor version
// of this model's record, 2 incompatible, else current.
int InputVersionRelation(const DEVMODEW* in) {
  if (!in) return 2;
  SettingsRecord* copy = AllocRecord();
  if (!copy) return 2;
  std::memcpy(copy->bytes, in, std::min<uint32_t>(ReadDevmodeSizeFields(in).Extent(), kDevmodeSize));
  const int relation = CheckRecordVersion(copy);
  FreeMem(copy);
  return relation;
}

BOOL DriverDefault(const char16_t* name, DEVMODEW* out, LONG size) {
  ConversionPrinter p(name);
  if (!p.Open(PRINTER_READ)) return FALSE;
  if (!IsConnectionByInfo(p.info2()) && !p.Open(PRINTER_ALL_ACCESS)) return FALSE;
  p.FetchDriver();
  g_noUserIni = 1;
  const bool connection = IsConnectionByInfo(p.info2()) != 0;
  if (connection || (IsBatchInstallDone(p.printer(), 0) && HasPrinterDevmode(p.printer()))) {
    SettingsSession* s = p.OpenSession(kSetupFlagsInstalled);
    if (!s) return FALSE;
    BuildDefaultSettings(s);
    if (out) std::memcpy(out, s->record->bytes, kDevmodeSize);
    return TRUE;
  }
  // First installation.
  GlobalMutexHold hold(nullptr);
  if (!hold.ok()) return FALSE;
  const int initialised = InitializePrinterSettings(p.printer(), out, 0, p.info2(), p.info3());
  hold.Release();
  if (!initialised) return FALSE;
  g_noUserIni = 0;
  uint8_t serverType = 0;
  if (IsBuildFeature(BuildFeature::BidiCommunicationService)) {
    SettingsSession* s = p.OpenSession(kSetupFlags);
    if (!s) return FALSE;
    auto* block = static_cast<uint8_t*>(AllocZero(kDevmodeSize));
    if (block && DownloadServerDevmodeBlock(s, block, &serverType)) {
      // The server's block by its version: an older minor version converted into the session's record and
      // brought up to date, the current one taken as it is, an incompatible one left out.
      SettingsRecord* copy = AllocRecord();
      if (copy) std::memcpy(copy->bytes, block, kDevmodeSize);
      const int relation = copy ? CheckRecordVersion(copy) : 2;
      FreeMem(copy);
      if (relation == 1) {
        LONG blockSize = static_cast<LONG>(kDevmodeSize);
        if (ConvertDevmodeSize(name, reinterpret_cast<const DEVMODEW*>(block),
                               reinterpret_cast<DEVMODEW*>(s->record->bytes), &blockSize, CDM_CONVERT) == 1) {
          UpgradeRecordIfOld(s, s->record);
          MergeSettings(s, nullptr, 0, kConversionMergeFlags);
          CopyRecordOut(s, out, static_cast<uint32_t>(size));
        }
      } else if (relation != 2 && out) {
        std::memcpy(out, block, kDevmodeSize);
      }
    }
    FreeMem(block);
    p.CloseSession();
  }
  const bool client = p.name().find(u"\\Client") != std::u16string::npos || serverType == kServerTypeClient;
  return WriteInstallStamp(p.printer(), kInstallNew, client ? kStampShared : kStampSharedFirst, p.info2(), p.info3())
             ? TRUE
             : FALSE;
}

BOOL Conversion(const char16_t* name, const DEVMODEW* in, DEVMODEW* out, LONG size) {
  const int relation = InputVersionRelation(in);
  ConversionPrinter p(name);
  if (!p.Open(CheckPrinterByName(name) ? PRINTER_READ : PRINTER_ALL_ACCESS)) return FALSE;
  p.FetchDriver();
  char16_t ini[kPathChars] = {};
  if (ExcGetIniFileNameWorker(ini, kPathChars, 0, p.printer()) && !FileExists(ini)) return TRUE;
  g_noUserIni = 1;
  SettingsSession* s = p.OpenSession(kSetupFlags);
  if (!s) return FALSE;
  SyncJobCodeAtSetup(s);
  WriteHlcsPrinterName(p.printer(), p.info2());
  const bool connection = IsConnectionByInfo(p.info2()) != 0;
  uint16_t installType;
  if (HasInstallerPresetsForPrinter(p.name().c_str()) || HasDriverIniPresets(p.name().c_str(), p.printer())) {
    if (!InitializePrinterSettings(p.printer(), out, 5, p.info2(), p.info3())) return FALSE;
    installType = kInstallPresets;
  } else if (relation == 1) {
    if (!connection) UpdateModelDatabaseIni(s);
    if (out) ConvertDevmodeFromOld(out, s->record, static_cast<uint32_t>(size));
    ImportInstallFiles(s, 4096);
    InitModuleStates(s);
    SetSetting(s, Setting::wdmCustomFunc1, static_cast<uint32_t>(GetItemDefault(s, Setting::wdmCustomFunc1)));
    SaveStoredSettings(s, p.printer(), 2, kStoredSettingsFlags);
    UpgradeRecordIfOld(s, s->record);
    if (IsFeatureAvailable(s, 1, 0)) LoadPrintNotificationSupport(s, 1);
    MergeSettings(s, nullptr, 0, kConversionMergeFlags);
    RefreshUserLists(nullptr, s);
    CopyRecordOut(s, out, static_cast<uint32_t>(size));
    WritePrinterInformationIfNeeded(p.printer(), 0, 1, s, p.info2(), p.info3());
    FixDataFolderSecurity(s);
    if (IsFeatureAvailable(s, FunctionGroup::AdminLock, 0) && IsSetting10386On(s) && IsDefaultLocked(s))
      RefreshLockedDefaults(s);
    installType = kInstallMigrated;
  } else if (relation == 2) {
    if (!InitializePrinterSettings(p.printer(), out, 1, p.info2(), p.info3())) return FALSE;
    if (out) {
      BuildDefaultSettings(s);
      if (IsFeatureAvailable(s, 1, 0)) LoadPrintNotificationSupport(s, 0);
      CopyRecordOut(s, out, static_cast<uint32_t>(size));
    }
    installType = kInstallNew;
  } else {
    if (!connection) UpdateModelDatabaseIni(s);
    ImportInstallFiles(s, 4096);
    WritePrinterInformationIfNeeded(p.printer(), 0, 1, s, p.info2(), p.info3());
    SetSetting(s, Setting::wdmCustomFunc1, static_cast<uint32_t>(GetItemDefault(s, Setting::wdmCustomFunc1)));
    SaveStoredSettings(s, p.printer(), 2, kStoredSettingsFlags);
    FixDataFolderSecurity(s);
    installType = kInstallMigrated;
  }
  g_noUserIni = 0;
  return WriteInstallStamp(p.printer(), installType, kStampShared, p.info2(), p.info3()) ? TRUE : FALSE;
}

}  // namespace

BOOL DoConvertDevMode(const char16_t* printerName, const DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode) {
  const int answer = ConvertDevmodeSize(printerName, in, out, size, mode);
  if (answer == 1 && mode == CDM_CONVERT351) return TRUE;
  if (answer == 1 && mode == CDM_CONVERT) return Conversion(printerName, in, out, *size);
  if (answer == 2 && mode == CDM_DRIVER_DEFAULT) return DriverDefault(printerName, out, *size);
  return FALSE;
}

}  // namespace hlcs::ui
