// Printer initialisation: the fixed sequence of set-up steps of a newly installed printer, a new connection, a
// driver-default or preset conversion and a user's first copy, and the printer information of the settings INIs.
#include "setup/printer_init.h"

#include <cstring>
#include <initializer_list>

#include "base/memory.h"
#include "base/wide_text.h"
#include "core_variant.h"
#include "devmode/admin_locks.h"
#include "devmode/record_build.h"
#include "devmode/stored_settings.h"
#include "record/access.h"
#include "record/features.h"
#include "record/fixed_fields.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "rules/model_lookup.h"
#include "rules/predicates.h"
#include "setup/control_values.h"
#include "setup/csr_cleanup.h"
#include "setup/data_folder.h"
#include "setup/display_defaults.h"
#include "setup/driver_paths.h"
#include "setup/entry_helpers.h"
#include "setup/installer_presets.h"
#include "setup/job_info.h"
#include "setup/job_texts.h"
#include "setup/model_database.h"
#include "setup/printer_data_values.h"
#include "setup/printer_setup.h"
#include "setup/server_settings.h"
#include "setup/settings_download.h"
#include "setup/user_list_seeding.h"
#include "setup/user_repairs.h"
#include "storage/bidi_state.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"
#include "storage/setting_fields.h"
#include "storage/user_information.h"
#include "win/windows.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Each session that InitializePrinterSettings opens carries both flags, whatever the kind; the
// kind only adds further bits to them.
constexpr uint32_t kSetupFlags = kFlagNoMutex | kFlagNoAdminCheck;
constexpr uint32_t kJobCodeItemsAtSetup = 0x700, kJobCodeClearAtConnection = 0x9E, kJobInfoClearAtSetup = 0x389F;
constexpr int kEventRegisterModelDb = 49, kEventUserListsRepaired = 48;
constexpr int kStoredDeviceBlock = 2;
constexpr char16_t kHlcsDrvKey[] = u"SOFTWARE\\TALVO\\HlcsDrv";

// IsSameOrInside - the path is the folder or lies inside it (compared without case).
bool IsSameOrInside(const char16_t* path, const char16_t* folder) {
  // An empty folder matches nothing, so a failed path lookup can't pass for a parent of every
  // path. The prefix goes into a zeroed buffer one character longer than kPathChars, which leaves
  // it terminated as long as the folder has at most kPathChars characters.
  const size_t n = WideLength(folder);
  if (n == 0 || WideLength(path) < n) return false;
  char16_t head[kPathChars + 1] = {};
  std::memcpy(head, path, n * sizeof(char16_t));
  if (hlcs_wcsicmp(reinterpret_cast<LPCWSTR>(head), reinterpret_cast<LPCWSTR>(folder)) != 0) return false;
  // The character after the prefix must end a folder name. With folder "C:\data", "C:\data\x" is
  // inside, while "C:\data2" has '2' at this place and is not. The last test serves a folder
  // written with a closing backslash, where the separator is already part of the prefix.
  return path[n] == 0 || path[n] == u'\\' || folder[n - 1] == u'\\';
}

// The default data folder goes when custom function 1 or the hidden function 7 asks for it and the printer has its
// data elsewhere: a connection whose users keep their own folder, or a printer whose folder the registry names. A
// default folder that is the printer's own data folder stays.
void RemoveDefaultFolderIfUnused(HANDLE printer, SettingsSession* s, int kind, bool perUserMark,
                                 const PRINTER_INFO_2W* info2) {
  if (!GetSetting(s, Setting::wdmCustomFunc1) && !GetSetting(s, Setting::pdmHidden2Func7)) return;
  char16_t buffer[kPathChars] = {};
  bool elsewhere = false;
  // The kind arrives here already mapped by InitializePrinterSettings: a user copy and a first use
  // come as kInitConnection, and perUserMark singles out the user copy. kInitPrinter and a user
  // copy match neither branch, so they leave the default folder alone.
  if (kind == kInitConnection && !perUserMark)
    elsewhere = FindUserHlcsFolderEx(printer, u"_HLCSDirectoryClient", buffer, kPathChars, info2) == 1;
  else if (kind == kInitDriverDefault)
    elsewhere = ReadHklmValue(kHlcsDrvKey, u"_HLCSDirectory", buffer, sizeof buffer) == 1;
  if (!elsewhere) return;
  char16_t live[kPathChars] = {}, fallback[kPathChars] = {};
  if (!GetSystemDriveHlcsFolder(fallback, kPathChars)) return;
  if (GetDataFolder(s, live, kPathChars) && IsSameOrInside(live, fallback)) return;
  RemoveDefaultDataFolder();
}

// The administrator locks a connection takes from its shared printer, written into the settings INI.
void TakeSharedAdminLocks(HANDLE printer, SettingsSession* s) {
  // Each id is both a setting and the key of its lock group. A missing row or group skips that one
  // and the loop goes on with the other.
  for (uint32_t first : {uint32_t{Setting::pdmLock000InfoBitDefault}, uint32_t{Setting::pdmLock001InfoBitColor}}) {
    SettingRow* row = FindSettingById(s, first);
    const LockGroup* group = FindLockGroup(first);
    if (row && group) TransferFieldGroup(printer, s, row, 0, *group);
  }
  if (SettingRow* row = FindSettingById(s, Setting::pdmLockDstResolutionBoth))
    ReadFieldFromPrinterData(printer, s, row, 0, nullptr);
  // LoadAdminLocks follows the transfers, and the two module events come last, so the handlers run
  // after all lock values have been taken over.
  LoadAdminLocks(s, printer);
  NotifyModules(s, ModuleEvent::LockQualities, nullptr);
  NotifyModules(s, ModuleEvent::LockPresets, nullptr);
}

// The widths matter to whoever reads the values back: BidiFlag is written as four bytes and
// BidiFunc as a single byte. The results of the writes are not looked at.
void WriteZeroBidiValues(HANDLE printer, SettingsSession* s) {
  const uint32_t zero = 0;
  SetPrinterDataBinary(printer, &zero, sizeof zero, u"BidiFlag");
  WritePrinterBidiExFlag(printer, 0, s);
  const uint8_t none = 0;
  SetPrinterDataBinary(printer, &none, sizeof none, u"BidiFunc");
}

}  // namespace

InstallInProgress::InstallInProgress() { g_noUserIni = 1; }
// The flag is no counter. Calling End early and again from the destructor is harmless, but the end
// of an inner object also ends the state for an outer one on the same thread.
void InstallInProgress::End() { g_noUserIni = 0; }

// The result is not null: without model information, or without a text in its version slot, the
// fixed text is given. ApplyInstalledFiles therefore writes it into the INI without a test.
const char16_t* DriverVersionText() {
  const ModelInfo* info = GetSessionTemplate()->modelInfo;
  const char16_t* text = info ? info->Text(ModelSlot::ModelDataVersion) : nullptr;
  return text ? text : u"9.00";
}

// ApplyInstalledFiles - after the installation's files are imported: the job code, the installer presets, the
// settings INI's defaults and marks, and the model database.
static void ApplyInstalledFiles(SettingsSession* s, int kind, bool perUserMark, bool sharedConnection, bool printerKind,
                                const char16_t* section, bool presetsFound) {
  RequestJobCodeReset(s);
  JobCodeWriteItems(s, kJobCodeItemsAtSetup);
  // This open and close pair is complete in itself and ends before the presets may open the
  // library again below.
  if (sharedConnection) {
    RequestJobCodeOpen(s);
    RequestJobCodeClear(s, kJobCodeClearAtConnection);
    RequestJobCodeClose(s);
  }
  // Installer presets store their job-code items over a library held open until the model database is done.
  const bool jobCodeHeld = HasInstallerPresets(s);
  if (jobCodeHeld) RequestJobCodeOpen(s);
  // The default file is tried only after the installer presets were applied. If either step fails,
  // the shared presets are applied instead and presetsFound is dropped, so the PackInstallDone
  // mark is not written further down.
  if (!ApplyInstallerPresets(s) || !ApplyDefaultRstFile(0, s, perUserMark ? 1 : 0)) {
    ApplyInstallerPresetsShared(0, kind, s);
    presetsFound = false;
  }
  WritePrinterIniDefaults(s, kIniNewPrinter, nullptr);
  const char16_t* ini = GetUserIniPath(s);
  // Both marks need an INI path and a section name. A shared connection without installer presets
  // gets DrvInstVersion alone; a new printer with presets gets PackInstallDone alone.
  if (ini && ini[0] && section && section[0]) {
    if (presetsFound) IniWriteString(section, u"PackInstallDone", u"1", ini);
    if (sharedConnection) IniWriteString(section, u"DrvInstVersion", DriverVersionText(), ini);
  }
  // The model database: printers register it; a connection only when a rule module asks.
  if (printerKind) {
    if (!IsConnectionPrinter(s)) RegisterModelDb(s);
  } else {
    // The first element tells the modules the kind, the second takes their answer. It starts at 0,
    // so registration happens only if a module sets it to exactly 1.
    int32_t pair[2] = {kind, 0};
    NotifyModules(s, kEventRegisterModelDb, pair);
    if (pair[1] == 1) RegisterModelDb(s);
  }
  // The saved flag decides, not a second HasInstallerPresets call, so the close matches the open
  // even if applying the presets changed that answer.
  if (jobCodeHeld) RequestJobCodeClose(s);
}

// The steps build on each other: folders first, then the import of the installed files, then the
// INI entries and presets made from them, and last the saving to printer data. Once the session is
// open with a record the result is 1, because the results of the later steps are not passed on.
int InitializePrinterSettings(HANDLE printer, DEVMODEW* out, int kind, const PRINTER_INFO_2W* info2,
                              const DRIVER_INFO_3W* info3) {
  const bool perUserMark = kind == kInitUserCopy, firstUseMark = kind == kInitFirstUse;
  // Both kinds run as connections from here on, and the two marks keep them apart. A user copy (6)
  // makes sharedConnection false; a first use (7) makes it true and differs from a plain
  // connection only where firstUseMark is tested.
  if (perUserMark || firstUseMark) kind = kInitConnection;
  uint32_t flags = kSetupFlags | (kind == kInitPrinter ? OpenMode::ModelDefaults : OpenMode::Refresh);
  if (kind == kInitPresetConversion) flags |= kFlagLoadDeviceSettings;
  SettingsSession* s = CreateSetupSession(printer, printer, 0, flags, kKindUserInterface, info2, info3);
  if (!s) return 0;
  // A session can open without a record. It still has to be released, and nothing has been written
  // at this point.
  if (!s->record) {
    ReleaseSetupSession(s);
    return 0;
  }
  // The change waits until the session is open, because the flags above must still see the preset
  // conversion to load the device settings. From here it runs exactly as a driver default.
  if (kind == kInitPresetConversion) kind = kInitDriverDefault;
  const bool connectionKind = kind == kInitConnection;
  const bool sharedConnection = connectionKind && !perUserMark;
  const bool printerKind = kind == kInitDriverDefault || kind == kInitPrinter;
  const char16_t* section = GetPrinterSection(s);

  // Folders.
  PrepareFoldersFromDriverIni(printer, section, info2);
  PrepareFoldersFromInstallerIni(printer, section, info2);
  CreateDataFolder(printer);
  // Custom function 1 back to its model default, saved alone.
  SetSetting(s, Setting::wdmCustomFunc1, static_cast<uint32_t>(GetItemDefault(s, Setting::wdmCustomFunc1)));
  core::SaveStoredSettings(s, printer, kStoredDeviceBlock, kSaveCustomFuncs);
  // This must follow the reset of custom function 1 above: the removal reads that setting, and so
  // decides by the model default and not by an older stored value.
  RemoveDefaultFolderIfUnused(printer, s, kind, perUserMark, info2);
  // Without info2 there is no printer name to look up, so presetsFound stays false.
  bool presetsFound = info2 && HasInstallerPresetsForPrinter(info2->pPrinterName);
  ExpandInstallFiles(s);
  SetPdmOSKind(s, 2);
  if (!connectionKind) WriteHelpFileName(s);
  InitDisplayDefaults(info2 ? info2->pPrinterName : nullptr, s);
  WritePrinterInformationIfNeeded(printer, 0, 0, s, info2, info3);
  // All connection kinds, user copy and first use included, leave these values of the printer as
  // they are.
  if (!connectionKind) {
    WriteHlcsPrinterName(printer, info2);
    WriteDriverNameValue(printer, info2);
    SaveFontSubstitutionIfMissing(printer, s);
  }
  core::DeleteIniBidiSection(s);
  // Without the import (no memory for it) nothing that builds on the imported files runs.
  if (ImportInstallFiles(s, 0))
    ApplyInstalledFiles(s, kind, perUserMark, sharedConnection, printerKind, section, presetsFound);
  // The repair and its event run whether or not the import succeeded.
  RepairUserListsFromModel(s);
  NotifyModules(s, kEventUserListsRepaired, nullptr);

  if (printerKind) {
    LoadPrintNotificationSupport(s, 0);
    ClearJobInfoFields(s, kJobInfoClearAtSetup);
    // With the communication service answering 1, only the font lists are saved here; in all other
    // cases the stored settings go with them.
    if (IsBuildFeature(BuildFeature::BidiCommunicationService) && GetCommServiceConnection(s) == 1)
      SavePrinterFontLists(printer, s);
    else
      SaveStoredSettingsAndFonts(printer, s);
    // The whole record replaces the locked defaults before SaveLockDefaultData runs, so the saved
    // lock data matches the settings just set up. The pointers are tested because a session may
    // have no work area or no defaults block.
    if (IsSetting10386On(s) && IsDefaultLocked(s) && s->work && s->work->defaults) {
      std::memcpy(s->work->defaults, s->record, sizeof(SettingsRecord));
      SaveLockDefaultData(printer, s);
    }
    WriteDriverFileNames(printer, s);
    WriteZeroBidiValues(printer, s);
  }
  // The flag is 1 for the printer kinds and 0 for a connection or first use. A user copy leaves
  // the log file name alone.
  if (!perUserMark) WriteLogFileName(kind != kInitConnection ? 1 : 0, s);
  // A preset conversion has become kInitDriverDefault by now, so it fills the buffer too. The
  // caller's buffer must hold kDevmodeSize bytes, and the private state bytes are reset first
  // because the copy takes them from the record.
  if (kind == kInitDriverDefault && out) {
    InitPrivateStateBytes(s);
    std::memcpy(out, s->record->bytes, kDevmodeSize);
  }
  FixDataFolderSecurity(s);
  // A new printer is synchronised with the server; a plain connection only has the server's saved
  // information cleared, and only when the service connection is 1. Driver default, first use and
  // user copy do neither.
  if (!perUserMark && IsBuildFeature(BuildFeature::BidiCommunicationService)) {
    if (kind == kInitPrinter) SyncServerSettings(s);
    else if (connectionKind && !firstUseMark && GetCommServiceConnection(s) == 1) ClearServerSavedInformation(s);
  }
  if (sharedConnection && IsConnectionByInfo(info2)) TakeSharedAdminLocks(printer, s);
  ReleaseSetupSession(s);
  return 1;
}

// Both paths are settled before anything is written: without a target INI or a model INI the
// method returns and leaves the target untouched.
void WritePrinterInformation(HANDLE printer, int, int refreshOnly, SettingsSession* s, const PRINTER_INFO_2W* info2,
                             const DRIVER_INFO_3W* info3, int userIni) {
  if (!s) return;
  char16_t target[kPathChars] = {};
  if (!GetPrinterSettingsIniPath(target, 0, userIni == 1 ? 1 : 0, printer, info2)) return;
  const char16_t* modelIni = GetModelIniPathEx(s, info3);
  if (!modelIni || !modelIni[0]) return;
  // A refresh copies just the version entry and does not seed the lists again. The two copies
  // below run in both modes.
  if (refreshOnly) CopyRstVersionEntry(target, modelIni, s);
  else SeedUserLists(target, modelIni, s, info2);
  CopyPrinterInformationEntry(0, target, modelIni);
  CopyDefaultRstFreeSizes(target, 0, s, info3, 1);
}

void WritePrinterInformationIfNeeded(HANDLE printer, int reserved, int refreshOnly, SettingsSession* s,
                                     const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3) {
  // No test is added here: each call is handed on with userIni 0, so the target is the shared
  // settings INI.
  WritePrinterInformation(printer, reserved, refreshOnly, s, info2, info3, 0);
}

}  // namespace hlcs::ui
