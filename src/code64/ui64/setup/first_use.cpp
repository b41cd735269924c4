// The first-use check of the entry points: connections initialised for this driver version, per-user settings
// copies made and kept current against the install stamps, and a renamed printer's settings carried over.
#include "setup/first_use.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/file_names.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "devmode/locked_defaults.h"
#include "record/record.h"
#include "rules/predicates.h"
#include "setup/control_values.h"
#include "setup/csr_cleanup.h"
#include "setup/data_folder.h"
#include "setup/display_defaults.h"
#include "setup/driver_paths.h"
#include "setup/entry_helpers.h"
#include "setup/installer_presets.h"
#include "setup/job_info.h"
#include "setup/plain_names.h"
#include "setup/printer_data_values.h"
#include "setup/printer_init.h"
#include "setup/printer_setup.h"
#include "setup/server_settings.h"
#include "setup/user_list_seeding.h"
#include "setup/user_repairs.h"
#include "storage/expand.h"
#include "storage/files.h"
#include "storage/global_mutex.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"
#include "storage/user_lists.h"
#include "win/windows.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint32_t kUserSetupFlags = kFlagNoMutex | kFlagNoAdminCheck;  // open mode 0
constexpr uint32_t kImportDriverFiles = 0x1000;
constexpr size_t kStampChars = 14;
constexpr uint8_t kServerTypeClient = 17;
constexpr int kMaxListEntries = 0xFFFE;
constexpr DWORD kBidiSectionChars = 30720;
constexpr char16_t kBidiIniName[] = u"TV00C171.ini";

bool SameTextNoCase(const char16_t* a, const char16_t* b) {
  return hlcs_wcsicmp(reinterpret_cast<LPCWSTR>(a), reinterpret_cast<LPCWSTR>(b)) == 0;
}

// The information blocks of a call: the caller's, or fetched here and freed with the holder.
class InfoBlocks {
 public:
  InfoBlocks(HANDLE printer, const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3) {
    if (!info2) info2 = fetched2_ = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
    if (!info3) info3 = fetched3_ = static_cast<DRIVER_INFO_3W*>(GetDriverInfo(printer, 3));
    info2_ = info2;
    info3_ = info3;
  }
  ~InfoBlocks() {
    FreeMem(fetched2_);
    FreeMem(fetched3_);
  }
  InfoBlocks(const InfoBlocks&) = delete;
  InfoBlocks& operator=(const InfoBlocks&) = delete;
  const PRINTER_INFO_2W* info2() const { return info2_; }
  const DRIVER_INFO_3W* info3() const { return info3_; }

 private:
  PRINTER_INFO_2W* fetched2_ = nullptr;
  DRIVER_INFO_3W* fetched3_ = nullptr;
  const PRINTER_INFO_2W* info2_ = nullptr;
  const DRIVER_INFO_3W* info3_ = nullptr;
};

// A set-up session released (close mode 1) with the holder.
class SetupSession {
 public:
  SetupSession(HANDLE printer, uint32_t flags, const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3)
      : s_(CreateSetupSession(printer, printer, 0, flags, kKindUserInterface, info2, info3)) {}
  ~SetupSession() {
    if (s_) ReleaseSetupSession(s_);
  }
  SetupSession(const SetupSession&) = delete;
  SetupSession& operator=(const SetupSession&) = delete;
  SettingsSession* get() const { return s_ && s_->record ? s_ : nullptr; }

 private:
  SettingsSession* s_;
};

// The client-side-rendering repair of a settings INI (shared or the user's): false when it failed.
bool RepairCsrIni(HANDLE printer, const PRINTER_INFO_2W* info2, int location) {
  if (!IsVistaOrLater()) return true;
  GlobalMutexHold hold(nullptr);
  if (!hold.ok()) return false;
  int r = NeedsCsrIniCorrection(printer, info2, location);
  if (r == 2) r = CorrectCsrFiles(printer, info2, location, 1);
  return r != 1;
}

std::u16string ReadIniText(const char16_t* section, const char16_t* key, const char16_t* ini) {
  char16_t text[kPrinterNameChars] = {};
  IniGetString(section, key, u"", text, kPrinterNameChars, ini);
  return text;
}

// The connection part of the first-use check: 0 when its initialisation failed.
int EnsureConnectionReady(HANDLE printer, const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3, bool perUser) {
  char16_t section[kPrinterNameChars] = {}, ini[kPathChars] = {};
  GetConnectionPrinterNameFor(printer, section, kPrinterNameChars, info2);
  if (!section[0] || !GetPrinterSettingsIniPath(ini, 0, 0, printer, info2)) return 1;
  const char16_t* version = DriverVersionText();
  if (IniGetInt(section, u"BatchInstallDone", 0, ini) != 0) {
    if (SameTextNoCase(ReadIniText(section, u"DrvInstVersion", ini).c_str(), version)) return 1;
    {
      SetupSession setup(printer, OpenMode::Full | kFlagNoAdminCheck, info2, info3);
      if (SettingsSession* s = setup.get()) {
        ImportInstallFiles(s, kImportDriverFiles);
        RefreshUserLists(nullptr, s);
        FixDataFolderSecurity(s);
      }
    }
    IniWriteString(section, u"DrvInstVersion", version, ini);
    return 1;
  }
  if (perUser) {
    IniWriteString(section, u"BatchInstallDone", u"1", ini);
    IniWriteString(section, u"DrvInstVersion", version, ini);
    return 1;
  }
  {
    InstallInProgress installing;
    if (!InitializePrinterSettings(printer, nullptr, kInitFirstUse, info2, info3)) return 0;
  }
  if (!WriteInstallStamp(printer, kInstallNew, kStampShared, info2, info3)) return 0;
  IniWriteString(section, u"DrvInstVersion", version, ini);
  // Without a default bundle nothing else marks the shared installation done, and every later entry point would
  // initialise the connection again.
  if (IniGetInt(section, u"BatchInstallDone", 0, ini) == 0) IniWriteString(section, u"BatchInstallDone", u"1", ini);
  if (!CopyPresetFilesToUser(printer)) return 0;
  if (!UpgradeUserSettings(printer, kUserCopyMissing, info2, info3)) return 0;
  return ApplyBatchPresetsToUser(printer, info2, info3) == 1 ? 0 : 1;
}

// The per-user part of the first-use check.
int EnsureUserCopyReady(HANDLE printer, const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3) {
  char16_t profile[kPathChars] = {};
  if (!GetUserProfileDirEx(profile, kPathChars, printer, 1, info2)) return 1;
  if (!RepairCsrIni(printer, info2, kStampUser)) return 0;
  if (IsVistaOrLater()) {
    GlobalMutexHold hold(nullptr);
    if (!hold.ok() || !CorrectLocalLowIni(printer, info2)) return 0;
  }
  int repair;
  {
    GlobalMutexHold hold(nullptr);
    if (!hold.ok()) return 0;
    repair = NeedsTsIniCorrection(printer, info2);
    if (repair == 2) repair = CorrectTsIniPresets(printer, info2);
  }
  if (repair == 1) return 0;
  uint16_t state = kUserCopyCurrent;
  if (!ReadInstallStamps(printer, &state, info2)) return 0;
  if (repair == 3) state = kUserCopyMissing;
  if (state == kUserCopyCurrent) return 1;
  int result;
  if (state == kUserCopyMissing) {
    result = CopyPresetFilesToUser(printer);
    if (!result) return 0;
    result = UpgradeUserSettings(printer, kUserCopyMissing, info2, info3);
  } else {
    result = UpgradeUserSettings(printer, state, info2, info3);
  }
  if (ApplyBatchPresetsToUser(printer, info2, info3) == 1) return 0;
  if (repair == 3 && result) {
    // A copy built now passes its one preset correction at once, so that the next entry point finds it done.
    GlobalMutexHold hold(nullptr);
    if (hold.ok() && NeedsTsIniCorrection(printer, info2) == 2) CorrectTsIniPresets(printer, info2);
  }
  return result;
}

// PlainFileName - the file-name part of a listed file, refused when it could name anything outside its folder.
const char16_t* PlainFileName(const char16_t* listed) {
  const char16_t* part = core::FindFileNamePart(listed);
  return part && IsPlainFileName(part) ? part : nullptr;
}

// Copies one listed file's companion (by its maker) from the data folder into the user's folder.
template <class Companion>
void CopyCompanion(HANDLE printer, const char16_t* dataFolder, const char16_t* listed, Companion companion) {
  const char16_t* name = PlainFileName(listed);
  char16_t file[kPathChars] = {}, source[kPathChars] = {}, target[kPathChars] = {};
  if (!name || !companion(file, name, kPathChars) || !JoinTexts(source, kPathChars, dataFolder, u"\\", file)) return;
  MakeUserFolderPath(target, kPathChars, file, printer);
  if (target[0] && FileExists(source)) CopyFileW(source, target, FALSE);
}

int CompareStamps(const std::u16string& a, const std::u16string& b) {
  return a.substr(0, kStampChars).compare(b.substr(0, kStampChars));
}

bool ReadSectionText(const char16_t* section, const char16_t* ini, std::vector<char16_t>& text) {
  text.assign(kBidiSectionChars, 0);
  const DWORD n = GetPrivateProfileSectionW(section, text.data(), kBidiSectionChars, ini);
  return n > 0;
}

// CopyIniSection - the old section of an INI written as the new one; when keepNew, only where the new is absent.
void CopyIniSection(const char16_t* ini, const char16_t* oldName, const char16_t* newName, bool keepNew) {
  char16_t from[kPrinterNameChars] = {}, to[kPrinterNameChars] = {};
  if (!ini || !FileExists(ini) || !SanitiseIniSection(oldName, from, kPrinterNameChars) ||
      !SanitiseIniSection(newName, to, kPrinterNameChars) || SameTextNoCase(from, to))
    return;
  std::vector<char16_t> text;
  if (keepNew && ReadSectionText(to, ini, text)) return;
  if (!ReadSectionText(from, ini, text)) return;
  WritePrivateProfileSectionW(to, text.data(), ini);
}

// NotRenamable - connections, client printers and printers of a client-type server keep their names' settings.
bool NotRenamable(HANDLE printer, const PRINTER_INFO_2W* info2) {
  if (!info2 || IsConnectionByInfo(info2)) return true;
  char16_t client[kPrinterNameChars - 1] = {};
  if (GetPrinterDataValue(printer, client, sizeof client - sizeof(char16_t), u"ClientName") && client[0]) return true;
  uint8_t type = 0;
  return GetServerTypeOfPrinter(printer, info2->pPrinterName, &type) && type == kServerTypeClient;
}

bool ReadHlcsName(HANDLE printer, char16_t* name) {
  return GetPrinterDataValue(printer, name, (kPrinterNameChars - 1) * sizeof(char16_t), u"HLCSPrinterName");
}

// MarkUserListsSetUp - a user's copy without a preset list gets an empty one: a copy without a list counts as never
// set up, and would be rebuilt at every entry point.
void MarkUserListsSetUp(HANDLE printer, const PRINTER_INFO_2W* info2) {
  char16_t ini[kPathChars] = {}, section[kPrinterNameChars] = {};
  GetConnectionPrinterNameFor(printer, section, kPrinterNameChars, info2);
  if (section[0] && GetPrinterSettingsIniPath(ini, 0, 1, printer, info2) && IniGetInt(section, u"Count", -1, ini) < 0)
    IniWriteString(section, u"Count", u"0", ini);
}

}  // namespace

int EnsurePrinterInitialized(HANDLE printer, uint32_t flags, const PRINTER_INFO_2W* info2,
                             const DRIVER_INFO_3W* info3) {
  InfoBlocks blocks(printer, info2, info3);
  info2 = blocks.info2();
  info3 = blocks.info3();
  const bool perUser = IsTerminalServerDriverCached(printer, info3) != 0;
  if (info2) {
    if (!RepairCsrIni(printer, info2, kStampShared)) return 0;
    if ((flags & kEnsureConnections) && IsConnectionByInfo(info2) &&
        !EnsureConnectionReady(printer, info2, info3, perUser))
      return 0;
  }
  if (!perUser) return EnsureClientInitialized(printer, info2, info3);
  return EnsureUserCopyReady(printer, info2, info3);
}

int EnsureClientInitialized(HANDLE printer, const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3) {
  if (!info2 || !IsConnectionByInfo(info2)) return 1;
  char16_t folder[kPathChars] = {};
  const int found = FindUserHlcsFolderEx(printer, u"_HLCSDirectoryClient", folder, kPathChars, info2);
  if (found == -1) return 0;
  if (found == 0) return 1;
  return InitializeClientSettings(printer, nullptr, nullptr, info2, info3);
}

int InitializeClientSettings(HANDLE printer, const char16_t* iniPath, const char16_t* section,
                             const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3) {
  char16_t ini[kPathChars] = {}, name[kPrinterNameChars] = {};
  if (!iniPath) {
    if (!ExcGetIniFileNameWorker(ini, kPathChars, 0, printer)) return 0;
    iniPath = ini;
  }
  if (!section) section = GetConnectionPrinterNameOf(printer, name, kPrinterNameChars);
  if (!section || !section[0]) return 0;
  const int rst = IniGetInt(section, u"RstVersion", 0xFFFF, iniPath);
  const int relation = rst == 0xFFFF ? 2 : CompareVersionNumbers(static_cast<uint32_t>(rst), kModelRecordVersion);
  const char16_t* version = DriverVersionText();
  if (relation == 0 && SameTextNoCase(ReadIniText(section, u"DrvInstVersion", iniPath).c_str(), version)) return 1;
  if (relation == 2 && !InitializePrinterSettings(printer, nullptr, kInitConnection, info2, info3)) return 0;
  SetupSession setup(printer, kUserSetupFlags, info2, info3);
  SettingsSession* s = setup.get();
  if (!s) return 0;
  SyncJobCodeAtSetup(s);
  if (relation != 2) {
    ImportInstallFiles(s, kImportDriverFiles);
    if (relation == 1) RefreshUserLists(nullptr, s);
    WritePrinterInformationIfNeeded(printer, 0, 1, s, info2, info3);
    if (relation == 1 && IsSetting10386On(s) && IsDefaultLocked(s)) RefreshLockedDefaults(s);
  }
  char16_t number[16] = {};
  hlcs_snwprintf(number, 16, u"%u", kModelRecordVersion);
  IniWriteString(section, u"RstVersion", number, iniPath);
  IniWriteString(section, u"DrvInstVersion", version, iniPath);
  FixDataFolderSecurity(s);
  return 1;
}

int CopyPresetFilesToUser(HANDLE printer) {
  char16_t userIni[kPathChars] = {}, sharedIni[kPathChars] = {}, dataFolder[kPathChars] = {},
           section[kPrinterNameChars] = {};
  if (!ExcGetIniFileNameWorker(userIni, kPathChars, 1, printer) ||
      !ExcGetIniFileNameWorker(sharedIni, kPathChars, 0, printer) ||
      !GetDataFolderOrSystemDirOfPrinter(dataFolder, kPathChars, printer))
    return 0;
  GetConnectionPrinterNameOf(printer, section, kPrinterNameChars);
  if (!section[0]) return 0;
  const size_t slash = std::u16string_view(userIni).rfind(u'\\');
  if (slash == std::u16string_view::npos) return 0;
  CreateFolderIfMissing(std::u16string(userIni, slash).c_str());
  GlobalMutexHold hold(nullptr);
  if (!hold.ok()) return 0;
  const int presets = IniGetInt(section, u"Count", 0, sharedIni);
  for (int n = 0; n < presets && n < kMaxListEntries; ++n) {
    char16_t key[48] = {};
    FormatPresetKey(key, n, 0);
    CopyCompanion(printer, dataFolder, ReadIniText(section, key, sharedIni).c_str(), MakeRsdName);
  }
  const int qualities = IniGetInt(section, u"QualityCount", 0, sharedIni);
  for (int n = 0; n < qualities && n < kMaxListEntries; ++n) {
    char16_t key[48] = {};
    hlcs_snwprintf(key, 48, u"QualityList%d", n);
    CopyCompanion(printer, dataFolder, ReadIniText(section, key, sharedIni).c_str(), MakeRsqName);
  }
  return 1;
}

int UpgradeUserSettings(HANDLE printer, uint16_t state, const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3) {
  enum { kRebuild, kRefresh, kReimport } action = kRebuild;
  if (state != kUserCopyMissing) {
    char16_t userIni[kPathChars] = {}, sharedIni[kPathChars] = {};
    GlobalMutexHold hold(nullptr);
    if (!hold.ok()) return 0;
    if (!GetPrinterSettingsIniPath(userIni, 0, 1, printer, info2) ||
        !GetPrinterSettingsIniPath(sharedIni, 0, 0, printer, info2))
      return 1;
    const char16_t* code = GetPrinterLanguageCode(printer);
    const int user = IniGetInt(code, u"RstVersion", -1, userIni), shared = IniGetInt(code, u"RstVersion", -1, sharedIni);
    if (user < 0 || shared < 0) return 1;
    const int relation = CompareVersionNumbers(static_cast<uint32_t>(user), static_cast<uint32_t>(shared));
    action = relation == 2 ? kRebuild : relation == 1 ? kRefresh : kReimport;
  }
  {
    SetupSession setup(printer, kUserSetupFlags, info2, info3);
    SettingsSession* s = setup.get();
    if (!s) return 0;
    SyncJobCodeAtSetup(s);
    LoadPrintNotificationSupport(s, 1);
    switch (action) {
      case kRebuild:
        if (!InitializePrinterSettings(printer, nullptr, kInitUserCopy, info2, info3)) return 0;
        WritePrinterInformation(printer, 0, 0, s, info2, info3, 1);
        break;
      case kRefresh:
        ImportInstallFiles(s, kImportDriverFiles);
        RefreshUserLists(nullptr, s);
        WritePrinterInformationIfNeeded(printer, 0, 1, s, info2, info3);
        if (IsSetting10386On(s) && IsDefaultLocked(s)) RefreshLockedDefaults(s);
        break;
      case kReimport:
        ImportInstallFiles(s, kImportDriverFiles);
        WritePrinterInformationIfNeeded(printer, 0, 1, s, info2, info3);
        break;
    }
    SetPerUserDefaultFolders(printer);
    MarkUserListsSetUp(printer, info2);
    if (!WriteInstallStamp(printer, kInstallNew, kStampUser, info2, info3)) return 0;
    FixDataFolderSecurity(s);
  }
  return 1;
}

int WriteInstallStamp(HANDLE printer, uint16_t installType, int location, const PRINTER_INFO_2W* info2,
                      const DRIVER_INFO_3W* info3) {
  if (!IsTerminalServerDriverCached(printer, info3)) return 1;
  InfoBlocks blocks(printer, info2, info3);
  char16_t section[kPrinterNameChars] = {}, ini[kPathChars] = {}, now[32] = {}, type[16] = {};
  GetConnectionPrinterNameFor(printer, section, kPrinterNameChars, blocks.info2());
  if (!section[0] || !GetPrinterSettingsIniPath(ini, 0, location == kStampUser ? 1 : 0, printer, blocks.info2()))
    return 0;
  SYSTEMTIME t{};
  GetLocalTime(&t);
  hlcs_snwprintf(now, 32, u"%04d%02d%02d%02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  hlcs_snwprintf(type, 16, u"%u", unsigned{installType});
  GlobalMutexHold hold(nullptr);
  if (!hold.ok()) return 0;
  IniWriteString(section, u"DrvInstTime", now, ini);
  if (location == kStampSharedFirst) IniWriteString(section, u"DrvFirstInstTime", now, ini);
  IniWriteString(section, u"DrvInstType", type, ini);
  IniWriteString(section, u"DrvInstVersion", DriverVersionText(), ini);
  return 1;
}

int ReadInstallStamps(HANDLE printer, uint16_t* state, const PRINTER_INFO_2W* info2) {
  if (!state) return 0;
  *state = kUserCopyCurrent;
  InfoBlocks blocks(printer, info2, nullptr);
  char16_t userIni[kPathChars] = {}, sharedIni[kPathChars] = {}, section[kPrinterNameChars] = {};
  if (!GetPrinterSettingsIniPath(userIni, 0, 1, printer, blocks.info2())) return 0;
  if (!FileExists(userIni)) {
    *state = kUserCopyMissing;
    return 1;
  }
  GetConnectionPrinterNameFor(printer, section, kPrinterNameChars, blocks.info2());
  if (!section[0] || !GetPrinterSettingsIniPath(sharedIni, 0, 0, printer, blocks.info2())) return 0;
  std::u16string user, first, shared;
  bool listed;
  {
    GlobalMutexHold hold(nullptr);
    if (!hold.ok()) return 0;
    user = ReadIniText(section, u"DrvInstTime", userIni);
    first = ReadIniText(section, u"DrvFirstInstTime", sharedIni);
    shared = ReadIniText(section, u"DrvInstTime", sharedIni);
    listed = IniGetInt(section, u"Count", -1, userIni) >= 0;
  }
  if (!listed || user.empty() || CompareStamps(user, first) < 0) {
    *state = kUserCopyMissing;
  } else if (shared.empty() || CompareStamps(shared, user) <= 0) {
    *state = kUserCopyCurrent;
  } else {
    DWORD adminChange = 0;
    *state = GetPrinterDataValue(printer, &adminChange, sizeof adminChange, u"AdminChange") && adminChange
                 ? kUserCopyAdminChanged
                 : kUserCopyOutdated;
  }
  return 1;
}

int ReadInstallState(HANDLE printer, uint16_t* state, const PRINTER_INFO_2W* info2) {
  return ReadInstallStamps(printer, state, info2);
}

namespace {
// WriteRenamedNameValues - the name values that mark a rename followed. An application's handle may not write
// printer data: then through a handle that administers the printer, else the next entry follows the rename again.
void WriteRenamedNameValues(HANDLE printer, const PRINTER_INFO_2W* info2) {
  if (WriteHlcsPrinterName(printer, info2)) {
    WriteDriverNameValue(printer, info2);
    return;
  }
  std::u16string name = info2->pPrinterName;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE admin = nullptr;
  if (!OpenPrinterW(name.data(), &admin, &all)) return;
  WriteHlcsPrinterName(admin, info2);
  WriteDriverNameValue(admin, info2);
  ClosePrinter(admin);
}
}  // namespace

int IsPrinterRenamed(HANDLE printer, const PRINTER_INFO_2W* info2) {
  if (NotRenamable(printer, info2) || !info2->pPrinterName) return 0;
  char16_t name[kPrinterNameChars] = {};
  return !ReadHlcsName(printer, name) || !SameTextNoCase(name, info2->pPrinterName) ? 1 : 0;
}

int FollowPrinterRename(SettingsSession* s) {
  if (!s || !s->work) return 0;
  HANDLE printer = s->printer;
  InfoBlocks blocks(printer, nullptr, nullptr);
  const PRINTER_INFO_2W* info2 = blocks.info2();
  if (NotRenamable(printer, info2) || !info2->pPrinterName) return 0;
  {
    GlobalMutexHold hold(nullptr);
    if (!hold.ok()) return 0;
    char16_t old[kPrinterNameChars] = {};
    const bool known = ReadHlcsName(printer, old);
    if (known && SameTextNoCase(old, info2->pPrinterName)) return 0;
    const uint32_t kind = s->work->kind;
    s->work->kind = kind | kKindNoUserIni;
    char16_t ini[kPathChars] = {}, bidi[kPathChars] = {}, folder[kPathChars] = {};
    // The printer's section starts from its settings under the old name, when the new name has none yet.
    if (known && GetPrinterSettingsIniPath(ini, 0, 0, printer, info2)) CopyIniSection(ini, old, info2->pPrinterName, true);
    WritePrinterIniDefaults(s, kIniNewPrinter, nullptr);
    if (known && GetDataFolderOrSystemDirOfPrinter(folder, kPathChars, printer) &&
        JoinTexts(bidi, kPathChars, folder, u"\\", kBidiIniName))
      CopyIniSection(bidi, old, info2->pPrinterName, false);
    ApplyInstallerPresetsShared(16, kSharedPresetsAtRename, s);
    RepairUserListsFromModel(s);
    RewriteDisplayDefaults(s);
    s->work->kind = kind;
  }
  if (!WriteInstallStamp(printer, kInstallNew, kStampSharedFirst, info2, blocks.info3())) return 0;
  WriteRenamedNameValues(printer, info2);
  return 1;
}

}  // namespace hlcs::ui
