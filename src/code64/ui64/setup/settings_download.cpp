// The settings a printer fed by a print server takes from it: the download at initialisation and the merge into
// the user's settings when a document session opens.
#include "setup/settings_download.h"

#include <cstring>
#include <initializer_list>

#include "base/wide_text.h"
#include "record/access.h"
#include "record/history.h"
#include "rules/custom_sizes.h"
#include "session/process.h"
#include "setup/first_use.h"
#include "setup/preset_lists.h"
#include "setup/printer_setup.h"
#include "storage/bidi_state.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_name_loan.h"
#include "storage/settings_files.h"
#include "storage/user_lists.h"
#include "win/windows.h"

namespace hlcs::ui {

using namespace hlcs::core;

namespace {

constexpr char16_t kTascomSection[] = u"tascom";
constexpr char16_t kTascomFlg[] = u"TascomFlg";
constexpr char kConvertEntryAnsi[] = "DrvConvertDevMode";
constexpr char16_t kPrinterTarget[] = u"%SystemDrive%\\_hlcs\\";
constexpr char16_t kRstVersion[] = u"RstVersion";
// A key the downloaded INI does not hold reads as this.
constexpr char16_t kAbsent[] = u"\x01";
constexpr uint32_t kTascomDownloaded = 1, kTascomMerged = 2;
constexpr uint32_t kKeyChars = 64;
constexpr uint32_t kPresetRestoreFlags = FileFlag::Preset | FileFlag::Whole;
constexpr uint32_t kQualityRestoreFlags = FileFlag::Quality | FileFlag::Whole;
constexpr uint32_t kFreeSizeFieldIds[] = {
#define FREE_SIZE_FIELD(id) Setting::id,
#define STAMP_FIELD(id, kind)
#include "setup/tables/list_fields.def"
#undef FREE_SIZE_FIELD
#undef STAMP_FIELD
};
constexpr uint32_t kStampFieldIds[] = {
#define FREE_SIZE_FIELD(id)
#define STAMP_FIELD(id, kind) Setting::id,
#include "setup/tables/list_fields.def"
#undef FREE_SIZE_FIELD
#undef STAMP_FIELD
};

// The part of a path after its last backslash (the whole path without one).
const char16_t* FileNamePart(const char16_t* path) {
  const char16_t* name = path;
  for (const char16_t* p = path; p && *p; ++p)
    if (*p == u'\\') name = p + 1;
  return name;
}

int Bounded(int count, int limit) { return count < 0 ? 0 : count > limit ? limit : count; }

void WriteDecimal(const char16_t* section, const char16_t* key, int value, const char16_t* ini) {
  char16_t text[16];
  hlcs_snwprintf(text, 16, u"%d", value);
  IniWriteString(section, key, text, ini);
}

// The paths one merge works with, copied out of the session's buffers that later calls reuse.
struct MergePaths {
  char16_t user[kServerPathChars] = {};      // the user's settings INI
  char16_t copy[kServerPathChars] = {};      // the downloaded copy of the server's
  char16_t data[kServerPathChars] = {};      // the user's data folder
  char16_t download[kServerPathChars] = {};  // the printer's download folder
  char16_t language[kKeyChars] = {};
  char16_t printer[kServerPathChars + 1] = {};  // the printer's section of the user's INI
};

// Copies one key from the downloaded INI to the user's; false when the download does not hold it.
bool CopyKey(const char16_t* fromSection, const char16_t* toSection, const char16_t* key, const MergePaths& p) {
  char16_t value[kServerPathChars] = {};
  IniGetString(fromSection, key, kAbsent, value, kServerPathChars, p.copy);
  if (WideLength(value) == 1 && value[0] == kAbsent[0]) return false;
  IniWriteString(toSection, key, value, p.user);
  return true;
}

// Whether the downloaded INI has a section of that name with any key.
bool HasSection(const char16_t* section, const char16_t* ini) {
  char16_t keys[8] = {};
  return GetPrivateProfileStringW(reinterpret_cast<LPCWSTR>(section), nullptr, u"", reinterpret_cast<LPWSTR>(keys), 8,
                                  reinterpret_cast<LPCWSTR>(ini)) > 0;
}

// Custom sizes or stamps: the language section's count, then each entry's section with its version and fields.
void MergeEntrySections(SettingsSession* s, const MergePaths& p, const char16_t* countKey, int limit,
                        void (*format)(char16_t*, int, SettingsSession*), const uint32_t* ids, size_t idCount) {
  const int count = Bounded(IniGetInt(p.language, countKey, 0, p.copy), limit);
  int n = 0;
  for (; n < count; ++n) {
    char16_t section[kKeyChars] = {};
    format(section, n, s);
    if (!HasSection(section, p.copy)) break;
    char16_t version[kServerPathChars] = {};
    IniGetString(section, kRstVersion, u"", version, kServerPathChars, p.copy);
    if (version[0]) IniWriteString(section, kRstVersion, version, p.user);
    for (size_t i = 0; i < idCount && ids[i]; ++i) {
      const char16_t* field = GetSettingName(s, ids[i]);
      if (!field || !field[0]) continue;
      char16_t value[kServerPathChars] = {};
      IniGetString(section, field, u"", value, kServerPathChars, p.copy);
      IniWriteString(section, field, value, p.user);
    }
  }
  WriteDecimal(p.language, countKey, n, p.user);
}

// Presets or quality sets: each entry's file rebased into the user's data folder, its texts copied. An entry whose
// file name is no plain name is left out; the walk ends at the first entry the download does not hold.
void MergeListEntries(const MergePaths& p, const char16_t* server, const char16_t* countKey, int limit,
                      void (*format)(char16_t*, int), const char16_t* const* suffixes) {
  const int count = Bounded(IniGetInt(server, countKey, 0, p.copy), limit);
  int n = 0;
  for (; n < count; ++n) {
    char16_t key[kKeyChars] = {}, value[kServerPathChars] = {};
    format(key, n);
    IniGetString(server, key, kAbsent, value, kServerPathChars, p.copy);
    if (WideLength(value) == 1 && value[0] == kAbsent[0]) break;
    const char16_t* name = FileNamePart(value);
    char16_t rebased[kServerPathChars] = {};
    if (IsPlainFileName(name) && JoinTexts(rebased, kServerPathChars, p.data, u"\\", name))
      IniWriteString(p.printer, key, rebased, p.user);
    for (const char16_t* const* suffix = suffixes; *suffix; ++suffix) {
      char16_t textKey[kKeyChars] = {};
      if (JoinTexts(textKey, kKeyChars, key, *suffix)) CopyKey(server, p.printer, textKey, p);
    }
  }
  WriteDecimal(p.printer, countKey, n, p.user);
}

// Loads each downloaded file of the user's list as the server printer's and saves it to the user's own file;
// only a file that loaded is saved.
void ResaveListFiles(SettingsSession* s, ServerSettingsLibrary* lib, const MergePaths& p, int count,
                     void (*format)(char16_t*, int), uint32_t flags, int (*save)(SettingsSession*, int)) {
  PushSettingsHistory(s);
  for (int n = 0; n < count; ++n) {
    char16_t key[kKeyChars] = {}, value[kServerPathChars] = {}, downloaded[kServerPathChars] = {};
    format(key, n);
    IniGetString(p.printer, key, u"", value, kServerPathChars, p.user);
    const char16_t* name = FileNamePart(value);
    if (!IsPlainFileName(name) || !JoinTexts(downloaded, kServerPathChars, p.download, u"\\", name)) continue;
    int loaded = 0;
    {
      PrinterNameLoan loan(s, lib->serverPrinterName);
      loaded = RestoreSettingsFile(s, s->printer, downloaded, flags);
    }
    if (loaded == 1) save(s, n);
  }
  PopSettingsHistory(s, 1);
}

void FormatPresetEntry(char16_t* buffer, int n) { FormatPresetKey(buffer, n, 0); }

// One list of the download: count key and entry key in the server printer's section, each entry's file fetched
// beside the settings INI copy. 1 at the end of the list, 0 after a failed transfer, 2 at an entry without a
// backslash (the rest of the download is left).
int DownloadListFiles(ServerSettingsLibrary* lib, const char16_t* copy, const char16_t* prefix,
                      const char16_t* countKey, int limit, void (*format)(char16_t*, int)) {
  const int count = Bounded(IniGetInt(lib->serverPrinterName, countKey, 0, copy), limit);
  for (int n = 0; n < count; ++n) {
    char16_t key[kKeyChars] = {}, value[kServerPathChars] = {}, target[kServerPathChars] = {};
    format(key, n);
    IniGetString(lib->serverPrinterName, key, u"", value, kServerPathChars, copy);
    const char16_t* name = FileNamePart(value);
    if (name == value) return 2;
    if (!JoinTexts(target, kServerPathChars, prefix, name) || !DownloadServerFile(lib, value, target, name)) return 0;
  }
  return 1;
}

// The file table's row downloaded beside the printer's settings INI copy, and the user's settings INI after it.
int DownloadPrinterIniFiles(ServerSettingsLibrary* lib, SettingsSession* s, const char16_t* prefix) {
  char16_t userIni[kServerPathChars] = {};
  CopyTextBounded(userIni, kServerPathChars, GetUserIniPath(s));
  const char16_t* format = ServerSourceFormat(lib->serverOs);
  for (const char16_t* name : {kServerBidiIniName, FileNamePart(userIni)}) {
    char16_t source[kServerPathChars] = {}, target[kServerPathChars] = {};
    if (!JoinTexts(source, kServerPathChars, format, name) || !JoinTexts(target, kServerPathChars, prefix, name) ||
        !DownloadServerFile(lib, source, target, name))
      return 0;
  }
  return 1;
}

}  // namespace

int GetOwnLibraryPath(SettingsSession* s, char16_t* buffer, uint32_t capacity) {
  char16_t module[kServerPathChars] = {}, dir[kServerPathChars] = {};
  CopyTextBounded(dir, kServerPathChars, GetDriverDir(s));
  const DWORD n = GetModuleFileNameW(CoreModule(), reinterpret_cast<LPWSTR>(module), kServerPathChars);
  if (!buffer || !dir[0] || n == 0 || n >= kServerPathChars) return 0;
  const char16_t* name = module;
  for (const char16_t* p = module; *p; ++p)
    if (*p == u'\\' || *p == u'/') name = p + 1;
  return IsPlainFileName(name) && JoinTexts(buffer, capacity, dir, name) ? 1 : 0;
}

int DownloadServerPresetFiles(ServerSettingsLibrary* lib, SettingsSession* s) {
  char16_t name[kServerPathChars] = {}, prefix[kServerPathChars] = {}, copy[kServerPathChars] = {};
  if (!lib || !CreatePrinterDownloadFolder(s) || !GetCleanPrinterName(s, name, kServerPathChars) ||
      !JoinTexts(prefix, kServerPathChars, kPrinterTarget, name, u"\\") ||
      !GetServerSettingsIniCopy(s, copy, kServerPathChars))
    return 0;
  if (!DownloadPrinterIniFiles(lib, s, prefix)) return 0;
  const int presets = DownloadListFiles(lib, copy, prefix, u"Count", kServerPresetLimit, FormatPresetEntry);
  if (presets != 1) return presets == 2 ? 1 : 0;
  return DownloadListFiles(lib, copy, prefix, u"QualityCount", kServerQualityLimit, FormatUserQualityKey) != 0 ? 1 : 0;
}

int DownloadServerDevmode(SettingsSession* s) {
  ServerSession session;
  ServerSettingsLibrary* lib = session.get();
  char16_t printer[kServerPathChars] = {};
  CopyTextBounded(printer, kServerPathChars, GetPrinterName(s));
  const uint8_t type = StartServerDownload(lib, s, printer, true);
  if (!type) return 0;
  DWORD scratch = 0;
  const bool connected =
      lib->x.TMPrintConfigConnectEx(type, &lib->connection, lib->connectionData, lib->serverData, &scratch) == 0;
  int ok = connected && lib->x.TMClientOSType(lib->connection, type, &lib->serverOs) == 0 &&
           DownloadServerPresetFiles(lib, s) && ReloadDeviceSettingsFromServer(lib, s);
  if (connected && lib->x.TMPrintConfigDisConnect(lib->connection, lib->connectionData, type) != 0) ok = 0;
  if (!ok) return 0;
  char16_t path[kServerPathChars] = {}, copy[kServerPathChars] = {};
  if (!GetOwnLibraryPath(s, path, kServerPathChars) ||
      lib->x.TMSetDevmode(type, reinterpret_cast<LPCWSTR>(printer), reinterpret_cast<LPCWSTR>(path), kConvertEntryAnsi,
                          0, 0) != 0)
    return 0;
  if (GetServerSettingsIniCopy(s, copy, kServerPathChars)) IniWriteString(kTascomSection, kTascomFlg, u"1", copy);
  return 1;
}

int SyncServerSettings(SettingsSession* s) {
  const int connection = GetCommServiceConnection(s);
  if (connection == 0 || connection == 1) return connection;
  const int downloaded = DownloadServerDevmode(s);
  if (downloaded == 1) {
    WriteTascomConnection(s->printer, 1);
    WriteTascomIni(s->printer, kTascomDownloaded);
  }
  return downloaded;
}

int ApplyDownloadedFileTableOfPrinter(ServerSettingsLibrary* lib, SettingsSession* s) {
  char16_t name[kServerPathChars] = {}, named[kServerPathChars] = {}, path[kServerPathChars] = {};
  if (!lib || !GetCleanPrinterName(s, name, kServerPathChars) ||
      !JoinTexts(named, kServerPathChars, kPrinterTarget, name, u"\\") ||
      !JoinTexts(named, kServerPathChars, named, kServerBidiIniName) ||
      !ResolveSystemDrivePath(named, path, kServerPathChars))
    return 0;
  return ApplyServerBidiIni(path, lib, s);
}

int MergeServerSettingsIni(ServerSettingsLibrary* lib, SettingsSession* s) {
  if (!lib || !s || !s->record) return 0;
  MergePaths p;
  CopyTextBounded(p.user, kServerPathChars, GetUserIniPath(s));
  char16_t shared[kServerPathChars] = {};
  if (!p.user[0] || !GetServerSettingsIniCopy(s, p.copy, kServerPathChars) ||
      !GetPrinterDownloadFolder(s, p.download, kServerPathChars) || !GetDataFolder(s, p.data, kServerPathChars) ||
      !JoinTexts(shared, kServerPathChars, p.data, u"\\", FileNamePart(p.user)))
    return 0;
  // Where the user works on the shared INI there is nothing to merge into.
  if (lstrcmpiW(reinterpret_cast<LPCWSTR>(p.user), reinterpret_cast<LPCWSTR>(shared)) == 0) return 0;
  CopyTextBounded(p.language, kKeyChars, CopyLanguageCode(s));
  CopyTextBounded(p.printer, kServerPathChars + 1, GetPrinterSectionOfInfo(s));
  if (!p.printer[0]) return 0;

  MergeEntrySections(s, p, u"FreeSizeCount", kServerFreeSizeLimit, FormatFreeSizeKey, kFreeSizeFieldIds,
                     sizeof kFreeSizeFieldIds / sizeof kFreeSizeFieldIds[0]);
  MergeEntrySections(s, p, u"StampCount", kServerStampLimit, FormatStampKey, kStampFieldIds,
                     sizeof kStampFieldIds / sizeof kStampFieldIds[0]);
  static constexpr const char16_t* kPresetTexts[] = {u"Name", u"Comment", nullptr};
  static constexpr const char16_t* kQualityTexts[] = {u"Name", nullptr};
  MergeListEntries(p, lib->serverPrinterName, u"Count", kServerPresetLimit, FormatPresetEntry, kPresetTexts);
  MergeListEntries(p, lib->serverPrinterName, u"QualityCount", kServerQualityLimit, FormatUserQualityKey,
                   kQualityTexts);

  ResaveListFiles(s, lib, p, Bounded(GetPresetCount(s), kServerPresetLimit), FormatPresetEntry, kPresetRestoreFlags,
                  SavePresetFileByIndex);
  ResaveListFiles(s, lib, p, Bounded(GetUserQualityCount(s), kServerQualityLimit), FormatUserQualityKey,
                  kQualityRestoreFlags, SaveQualitySetFileByIndex);
  return 1;
}

int MergeServerSettingsOnOpen(SettingsSession* s, const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3) {
  if (!s) return 0;
  uint16_t state = 0;
  if (!ReadInstallState(s->printer, &state, info2)) return 0;
  if (state == 1 || state == 5) {
    if (EnsurePrinterInitialized(s->printer, 0, info2, info3) != 1) return 0;
    // The check may just have made the user's copy: the session chooses its settings INI again.
    if (s->work) s->work->settingsIniPath[0] = 0;
  } else if (state != 0) {
    return 0;
  }
  if (!IsServerDownloadEnabled(s)) return 0;
  char16_t copy[kServerPathChars] = {};
  if (!GetServerSettingsIniCopy(s, copy, kServerPathChars)) return 0;
  const uint32_t flag = static_cast<uint32_t>(IniGetInt(kTascomSection, kTascomFlg, 0, copy));
  uint32_t connection = 0, ini = 0;
  if (!ReadTascomConnection(s->printer, &connection) || connection != 1) {
    // A copy of the driver that finds the download but no connection takes the connection from the copy.
    if (flag != 0) {
      WriteTascomConnection(s->printer, 1);
      WriteTascomIni(s->printer, flag);
    }
    if (flag != kTascomDownloaded) return 0;
  }
  if ((!ReadTascomIni(s->printer, &ini) || ini == 0) && flag != 0) WriteTascomIni(s->printer, flag);
  if (flag != kTascomDownloaded) return 0;

  ServerSession session;
  ServerSettingsLibrary* lib = session.get();
  char16_t printer[kServerPathChars] = {};
  CopyTextBounded(printer, kServerPathChars, GetPrinterName(s));
  if (!lib || !printer[0] || !BindServerLibraryEx(lib, s)) return 0;
  AskServerType(lib, printer);
  ServerNameToAnsi(lib);
  if (MergeServerSettingsIni(lib, s) != 1) return 0;
  ApplyDownloadedFileTableOfPrinter(lib, s);
  WriteTascomIni(s->printer, kTascomMerged);
  IniWriteString(kTascomSection, kTascomFlg, u"2", copy);
  return 1;
}

}  // namespace hlcs::ui
