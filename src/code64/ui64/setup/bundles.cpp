// User-settings bundles: the INI files that carry a printer's whole user collection beside a saved settings file,
// their names and time codes, their deletion, and their distribution into the preset and quality files at install.
// A list file sits in a folder of the user's choosing and a bundle may come from anywhere, so neither may name a
// file to delete or write outside the bundle folder, the data folder or the driver directory.
#include "setup/bundles.h"
#include "setup/device_trays.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/file_names.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "rules/custom_sizes.h"
#include "rules/predicates.h"
#include "setup/data_folder.h"
#include "setup/plain_names.h"
#include "setup/display_defaults.h"
#include "setup/driver_paths.h"
#include "storage/expand.h"
#include "storage/files.h"
#include "storage/global_mutex.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/ini_text.h"
#include "storage/paths.h"
#include "storage/printer_name_loan.h"
#include "storage/settings_files.h"
#include "setup/user_list_ops.h"
#include "setup/user_list_seeding.h"
#include "storage/user_lists.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint32_t kKeyChars = 64;
// Room the bundle folder leaves: "\hlcs\", 14 time digits, "\", a 12-character file name and the terminator.
constexpr uint32_t kBundleFolderReserve = 34;
constexpr uint32_t kStampDigits = 14;
constexpr uint32_t kSectionCopyChars = 32767;    // a whole section copied between files
constexpr uint32_t kDistributeChars = 30720;     // a section distributed at install
constexpr int kMaxBundlePresets = kPresetSlots;  // the preset list's limit
constexpr int kIndexCharPosition = 7;            // the '1' of "Txxxxxx1.rsb"
constexpr int kCodePosition = 1;                 // the six code characters after the 'T'
constexpr char16_t kHeaderSection[] = u"ScenarioInstallData";
constexpr char16_t kListMark[] = u"TALVOHLCSDriverFileList";
// The settings file a bundle was saved with, and the user who saved it: the bundle is theirs to delete.
constexpr char16_t kSavedWithKey[] = u"DefaultRstName";
constexpr char16_t kSavedByKey[] = u"SavedBy";
constexpr uint32_t kUserNameChars = 257;
// Beyond 0-9 and A-Z: characters valid in file names that no letter or digit matches without regard to case.
constexpr char16_t kFurtherIndexChars[] = u"!#$%&'()-@^_`{}~";
static_assert(36 + std::size(kFurtherIndexChars) - 1 == kMaxBundleQualityFiles);

char16_t Base36Digit(uint32_t v) { return static_cast<char16_t>(v < 10 ? u'0' + v : u'A' + v - 10); }

bool IsCodeChar(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'); }

std::u16string Number(long long v) {
  char16_t text[24];
  hlcs_snwprintf(text, 24, u"%lld", v);
  return text;
}

// The folder part of a path (up to its last backslash or slash), and the name after it.
std::u16string FolderOf(const std::u16string& path) {
  const size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}
std::u16string NameOf(const std::u16string& path) {
  const size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

bool SameTextNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// The user the process works for; empty when the name cannot be had.
std::u16string CurrentUserName() {
  char16_t name[kUserNameChars] = {};
  DWORD chars = kUserNameChars;
  return GetUserNameW(name, &chars) ? std::u16string(name) : std::u16string();
}

// A bundle file's name: the main file's with its index character and, when given, its extension replaced.
std::u16string BundleFileName(const std::u16string& main, char16_t index, const char16_t* extension) {
  std::u16string name = main;
  const size_t base = name.find_last_of(u"\\/") + 1;  // npos + 1 is 0
  if (name.size() < base + 12) return {};
  name[base + kIndexCharPosition] = index;
  name.replace(base + 9, 3, extension);
  return name;
}

std::u16string DataFolderOf(SettingsSession* s) {
  char16_t folder[kPathChars] = {};
  return GetDataFolder(s, folder, kPathChars) ? std::u16string(folder) : std::u16string();
}

std::u16string ReadKey(const std::u16string& ini, const char16_t* section, const std::u16string& key) {
  char16_t text[kPathChars] = {};
  IniGetString(section, key.c_str(), u"", text, kPathChars, ini.c_str());
  return text;
}

// A whole section of one file, copied into a section of another; false when the source has none.
bool CopySection(const char16_t* fromSection, const std::u16string& from, const char16_t* toSection,
                 const std::u16string& to, std::vector<char16_t>& buffer, uint32_t chars) {
  buffer.assign(chars + 2, 0);
  const DWORD n = GetPrivateProfileSectionW(fromSection, buffer.data(), chars, from.c_str());
  if (n == 0 || !buffer[0]) return false;
  return WritePrivateProfileSectionW(toSection, buffer.data(), to.c_str()) != FALSE;
}

// WriteSettingsFileHeader - the header keys a settings file of this model carries, into a section.
bool WriteSettingsFileHeader(SettingsSession* s, const std::u16string& ini, const char16_t* section) {
  IniSectionWriter writer;
  if (!CheckSettingsFileHeader(s, ini.c_str(), 0, nullptr, &writer, 1) || !writer.text()) return false;
  char16_t* list = writer.ToSectionList();
  if (!list) return false;
  bool ok = true;
  for (char16_t* line = list; *line; line += WideLength(line) + 1) {
    char16_t* equals = line;
    while (*equals && *equals != u'=') ++equals;
    if (!*equals) continue;
    *equals = 0;
    if (!IniWriteString(section, line, equals + 1, ini.c_str())) ok = false;
    *equals = u'=';
  }
  FreeMem(list);
  return ok;
}

// The printer section of the session's settings INI: its path and its section name.
struct SettingsIni {
  std::u16string path, section;
  explicit SettingsIni(SettingsSession* s) {
    const char16_t* p = GetUserIniPath(s);
    const char16_t* n = GetPrinterSectionOfInfo(s);
    path = p ? p : u"";
    section = n ? n : u"";
  }
  bool ok() const { return !path.empty() && !section.empty(); }
  int Count(const char16_t* key, int most) const {
    return std::clamp(IniGetInt(section.c_str(), key, 0, path.c_str()), 0, most);
  }
  std::u16string Get(const std::u16string& key) const { return ReadKey(path, section.c_str(), key); }
};

void NotifyBundleEvent(SettingsSession* s, int event, const std::u16string& mainPath) {
  if (!IsAnyAdminLockSet(s)) return;
  BundleFileParameter parameter{mainPath.c_str()};
  NotifyModules(s, event, &parameter);
}

// The main file: the entry lists, the header, the printer-level settings, the custom sizes and the stamps.
bool WriteMainFile(SettingsSession* s, const SettingsIni& ini, const std::u16string& settingsPath,
                   const std::u16string& main, int presets, int qualities, std::vector<char16_t>& buffer) {
  const char16_t* L = GetLanguageSection(s);
  const std::u16string mainName = NameOf(main);
  bool ok = IniWriteString(L, u"NumDeficonfiles", Number(presets).c_str(), main.c_str());
  for (int u = 1; ok && u <= presets; ++u)
    ok = IniWriteString(L, (u"Deficonfiles" + Number(u)).c_str(),
                        (u"%sysdir%" + BundleFileName(mainName, BundleIndexChar(u - 1), u"rsd")).c_str(),
                        main.c_str());
  std::u16string qualityName = mainName;
  IncrementBackupCode(qualityName.data() + kCodePosition);
  if (ok) ok = IniWriteString(L, u"NumDefqualityfiles", Number(qualities).c_str(), main.c_str());
  for (int u = 1; ok && u <= qualities; ++u)
    ok = IniWriteString(L, (u"Defqualityfiles" + Number(u)).c_str(),
                        (u"%sysdir%" + BundleFileName(qualityName, BundleIndexChar(u - 1), u"rsq")).c_str(),
                        main.c_str());
  if (!ok || !WriteSettingsFileHeader(s, main, L)) return false;
  TransferPrinterItemRanges(s, main.c_str(), FileFlag::Write | FileFlag::LanguageRead, L);
  const int sizes = GetCustomSizeSlotCount(s);
  if (!IniWriteString(L, u"FreeSizeCount", Number(sizes).c_str(), main.c_str())) return false;
  char16_t section[kKeyChars];
  for (int i = 0; i < sizes; ++i) {
    FormatFreeSizeKey(section, i, s);
    if (!CopySection(section, ini.path, section, main, buffer, kSectionCopyChars)) return false;
  }
  const int stamps = std::clamp(GetStampCount(s), 0, kMaxStampEntries);
  if (!IniWriteString(L, u"StampCount", Number(stamps).c_str(), main.c_str())) return false;
  for (int i = 0; i < stamps; ++i) {
    FormatStampKey(section, i, s);
    if (!CopySection(section, ini.path, section, main, buffer, kSectionCopyChars)) return false;
  }
  return WriteBundleHeader(main.c_str(), s) &&
         IniWriteString(kHeaderSection, kSavedWithKey, settingsPath.c_str(), main.c_str()) &&
         IniWriteString(kHeaderSection, kSavedByKey, CurrentUserName().c_str(), main.c_str());
}

// One preset (.rsd) or quality (.rsq) file from the settings file a list entry names.
bool WriteEntryFile(SettingsSession* s, const SettingsIni& ini, const std::u16string& target,
                    const std::u16string& listKey, const std::vector<std::pair<const char16_t*, std::u16string>>& names,
                    bool withConditions, std::vector<char16_t>& buffer) {
  const std::u16string source = ini.Get(listKey);
  const char16_t* L = GetLanguageSection(s);
  char16_t section[kPathChars + 1];
  if (source.empty() || !SanitiseIniSection(ini.section.c_str(), section, kPathChars + 1) ||
      !CopySection(section, source, L, target, buffer, kSectionCopyChars))
    return false;
  for (const auto& [key, listSuffix] : names)
    if (!IniWriteString(L, key, ini.Get(listKey + listSuffix).c_str(), target.c_str())) return false;
  if (withConditions)
    for (const char16_t* name : {u"condition", u"disable"}) CopySection(name, source, name, target, buffer,
                                                                         kSectionCopyChars);
  return WriteBundleHeader(target.c_str(), s) != 0;
}

// A list file this driver wrote for a bundle folder of the data folder: the main file's path, else empty.
std::u16string OwnBundleOfList(const std::u16string& list, SettingsSession* s) {
  if (IniGetInt(kHeaderSection, kListMark, 0, list.c_str()) != 1) return {};
  char16_t text[kPathChars] = {};
  IniGetString(kHeaderSection, u"DefaultRst", u"", text, kPathChars, list.c_str());
  const std::u16string main(text);
  const std::u16string data = DataFolderOf(s);
  if (data.empty() || !IsAbsolutePath(main.c_str()) || main.find(u'/') != std::u16string::npos) return {};
  const std::u16string folder = FolderOf(main), name = NameOf(main), hlcs = data + u"\\hlcs";
  if (!SameTextNoCase(FolderOf(folder), hlcs)) return {};
  const std::u16string stamp = NameOf(folder);
  if (stamp.size() < kStampDigits || !IsPlainFileName(stamp.c_str())) return {};
  for (uint32_t i = 0; i < kStampDigits; ++i)
    if (stamp[i] < u'0' || stamp[i] > u'9') return {};
  if (name.size() != 12 || FoldAscii(name[0]) != u't' || name[kIndexCharPosition] != u'1' ||
      !SameTextNoCase(name.substr(8), u".rsb"))
    return {};
  for (int i = 0; i < 6; ++i)
    if (!IsCodeChar(name[kCodePosition + i])) return {};
  // A link would carry the deletes to wherever it points.
  if (IsLinkPath(data.c_str()) || IsLinkPath(hlcs.c_str()) || IsLinkPath(folder.c_str())) return {};
  return main;
}

// IsSavedBy - whether the bundle's main file says it was saved with this settings file by the current user (names
// compared without regard to case, as Windows compares paths and user names).
bool IsSavedBy(const std::u16string& main, const char16_t* settingsPath) {
  const std::u16string savedWith = ReadKey(main, kHeaderSection, kSavedWithKey);
  const std::u16string savedBy = ReadKey(main, kHeaderSection, kSavedByKey);
  const std::u16string user = CurrentUserName();
  return !savedWith.empty() && SameTextNoCase(savedWith, settingsPath) && !user.empty() &&
         SameTextNoCase(savedBy, user);
}

// A bundle's own files, "T" and seven characters with an "rs" extension, deleted; the folder removed once empty.
void RemoveBundleFiles(const std::u16string& folder) {
  WIN32_FIND_DATAW fd{};
  HANDLE find = FindFirstFileW((folder + u"\\T???????.rs?").c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::u16string name(fd.cFileName);
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.size() != 12) continue;
      DeleteFileForce((folder + u"\\" + name).c_str());
    } while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());  // fails while anything else is left
}

// A distribution target: expanded, and only a plain name directly in the data folder or the driver directory.
std::u16string DistributionTarget(SettingsSession* s, const std::u16string& entry) {
  char16_t path[kPathChars] = {};
  if (entry.empty() || entry.size() >= kPathChars) return {};
  CopyTextBounded(path, kPathChars, entry.c_str());
  if (!ExpandDriverFilePath(s, path, kPathChars)) return {};
  const std::u16string target(path);
  if (!IsPlainFileName(NameOf(target).c_str())) return {};
  const std::u16string folder = FolderOf(target);
  const char16_t* driverDir = GetDriverDirOfInfo(s, nullptr);
  std::u16string driver = driverDir ? driverDir : u"";
  while (!driver.empty() && (driver.back() == u'\\' || driver.back() == u'/')) driver.pop_back();
  const std::u16string data = DataFolderOf(s);
  if ((data.empty() || !SameTextNoCase(folder, data)) && (driver.empty() || !SameTextNoCase(folder, driver)))
    return {};
  return IsLinkPath(target.c_str()) ? std::u16string() : target;
}

// One side of the distribution: entry 0 of the list is the source of every listed target's sections.
void DistributeSide(SettingsSession* s, const std::u16string& bundle, const char16_t* numKey, const char16_t* entryKey,
                    int most, std::initializer_list<const char16_t*> sections, std::vector<char16_t>& buffer) {
  const char16_t* L = GetLanguageSection(s);
  char16_t source[kPathChars] = {};
  IniGetString(L, (entryKey + Number(0)).c_str(), u"", source, kPathChars, bundle.c_str());
  if (!source[0]) return;
  MakeDriverRelativePath(source, kPathChars, s);
  const std::u16string from(source);
  const int count = std::clamp(IniGetInt(L, numKey, 0, bundle.c_str()), 0, most);
  for (int u = 1; u <= count; ++u) {
    char16_t entry[kPathChars] = {};
    IniGetString(L, (entryKey + Number(u)).c_str(), u"", entry, kPathChars, bundle.c_str());
    const std::u16string target = DistributionTarget(s, entry);
    if (target.empty()) continue;
    const std::u16string name = NameOf(target);
    for (const char16_t* plain : sections) {
      const std::u16string named = std::u16string(plain) + name;
      char16_t section[kPathChars + 1];
      if (SanitiseIniSection(named.c_str(), section, kPathChars + 1))
        CopySection(section, from, plain, target, buffer, kDistributeChars);
    }
  }
}

}  // namespace

uint32_t TimeCodeSeconds(const SYSTEMTIME& t) {
  uint32_t v = uint32_t(t.wYear) * 8928u + uint32_t(t.wMonth) * 744u + uint32_t(t.wDay) * 24u + t.wHour - 17588928u;
  v = v * 60u + t.wMinute;
  return v * 60u + t.wSecond;
}

void FormatTimeCode(uint32_t value, char16_t* out) {
  if (!out) return;
  std::fill(out, out + kTimeCodeChars, u'\0');
  for (int i = 5; i >= 0; --i) {
    out[i] = Base36Digit(value % 36);
    value /= 36;
  }
}

void IncrementBackupCode(char16_t* code) {
  if (!code) return;
  for (int i = 5; i >= 0; --i) {
    char16_t& c = code[i];
    if (c == u'Z') {
      c = u'0';
      continue;
    }
    c = c == u'9' ? u'A' : static_cast<char16_t>(c + 1);
    return;
  }
}

void DecrementBackupCode(char16_t* code) {
  if (!code) return;
  for (int i = 5; i >= 0; --i) {
    char16_t& c = code[i];
    if (c == u'0') {
      c = u'Z';
      continue;
    }
    c = c == u'A' ? u'9' : static_cast<char16_t>(c - 1);
    return;
  }
}

char16_t BundleIndexChar(int i) {
  if (i < 0 || i >= kMaxBundleQualityFiles) return 0;
  return i < 36 ? Base36Digit(static_cast<uint32_t>(i)) : kFurtherIndexChars[i - 36];
}

int WriteBundleHeader(const char16_t* iniPath, SettingsSession* s) {
  if (!iniPath || !s) return 0;
  const char16_t* version = s->modelInfo ? s->modelInfo->Text(ModelSlot::ModelDataVersion) : nullptr;
  const char16_t* driver = GetDriverName(s);
  IniWriteString(kHeaderSection, u"DriverType", u"HLCS", iniPath);
  IniWriteString(kHeaderSection, u"RstFileOSVersion", u"1", iniPath);
  IniWriteString(kHeaderSection, u"DriverVersion", version ? version : u"", iniPath);
  IniWriteString(kHeaderSection, u"DrvInst", driver ? driver : u"", iniPath);
  return 1;
}

int MakeBackupBundleName(const char16_t* settingsPath, char16_t* out, SettingsSession* s) {
  if (!settingsPath || !out || !s) return 0;
  std::u16string name = NameOf(settingsPath);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  const std::u16string data = DataFolderOf(s);
  if (data.empty()) return 0;
  const size_t room = kPathChars > data.size() + kBundleFolderReserve ? kPathChars - kBundleFolderReserve - data.size()
                                                                      : 0;
  if (name.size() > room) name.resize(room);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char16_t stamp[16];
  hlcs_snwprintf(stamp, 16, u"%04d%02d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                 now.wSecond);
  const std::u16string hlcs = data + u"\\hlcs", folder = hlcs + u"\\" + stamp + name;
  int made = CreateDataFolderForSession(s);
  if (made) made = CreateFolderIfMissing(hlcs.c_str());
  if (made) made = CreateFolderIfMissing(folder.c_str());
  char16_t code[kTimeCodeChars];
  FormatTimeCode(TimeCodeSeconds(now), code);
  const std::u16string main = folder + u"\\T" + code + u"1.rsb";
  if (main.size() >= kPathChars) return 0;
  CopyTextBounded(out, kPathChars, main.c_str());
  return made;
}

int ExportSettingsBundle(const char16_t* settingsPath, const char16_t* mainPath, SettingsSession* s) {
  if (!settingsPath || !mainPath || !s) return 0;
  const SettingsIni ini(s);
  const std::u16string settings(settingsPath), main(mainPath);
  if (!ini.ok() || NameOf(main).size() != 12) return 0;
  std::vector<char16_t> buffer;
  const int presets = ini.Count(u"Count", kMaxBundlePresets);
  const int qualities = ini.Count(u"QualityCount", kMaxBundleQualityFiles + 1);
  if (qualities > kMaxBundleQualityFiles) return 0;  // more than the file names can tell apart
  if (!WriteBundleHeader(settingsPath, s) || !WriteMainFile(s, ini, settings, main, presets, qualities, buffer))
    return 0;
  std::vector<std::u16string> files;
  for (int i = 0; i < presets; ++i) {
    char16_t key[kKeyChars];
    FormatPresetKey(key, i, 0);
    const std::u16string target = BundleFileName(main, BundleIndexChar(i), u"rsd");
    if (!WriteEntryFile(s, ini, target, key, {{u"setname", u"Name"}, {u"setcomment", u"Comment"}}, true, buffer))
      return 0;
    files.push_back(target);
  }
  NotifyBundleEvent(s, ModuleEvent::BundlePresetsWritten, main);
  std::u16string qualityMain = main;
  IncrementBackupCode(qualityMain.data() + (qualityMain.size() - 12) + kCodePosition);
  for (int i = 0; i < qualities; ++i) {
    char16_t key[kKeyChars];
    FormatQualityListKey(key, i, 0);
    const std::u16string target = BundleFileName(qualityMain, BundleIndexChar(i), u"rsq");
    if (!WriteEntryFile(s, ini, target, key, {{u"qualityname", u"Name"}}, false, buffer)) return 0;
    files.push_back(target);
  }
  NotifyBundleEvent(s, ModuleEvent::BundleQualitiesWritten, main);
  char16_t list[kPathChars];
  if (!ReplaceExtension(list, settingsPath, u"lst")) return 0;
  IniWriteString(kHeaderSection, nullptr, nullptr, list);  // a former list of this name names nothing of ours
  IniWriteString(kHeaderSection, kListMark, u"1", list);
  IniWriteString(kHeaderSection, u"DefaultRst", mainPath, list);
  for (size_t i = 0; i < files.size(); ++i)
    IniWriteString(kHeaderSection, (u"OtherFiles" + Number(static_cast<long long>(i) + 1)).c_str(), files[i].c_str(),
                   list);
  return WriteBundleHeader(list, s);
}

int RemoveFileFolder(const char16_t* path) {
  if (!path) return 0;
  const std::u16string folder = FolderOf(path);
  if (folder.empty() || IsLinkPath(folder.c_str())) return 0;
  const int handled = DeleteFilesByPattern((folder + u"\\*.*").c_str());
  if (handled) RemoveDirectoryW(folder.c_str());
  return handled;
}

int BundleOfSettingsFile(const char16_t* settingsPath, SettingsSession* s, char16_t* main) {
  if (main) main[0] = 0;
  char16_t list[kPathChars];
  if (!settingsPath || !s || !ReplaceExtension(list, settingsPath, u"lst") || !FileExists(list)) return 0;
  const std::u16string found = OwnBundleOfList(list, s);
  if (found.empty()) return 0;
  if (!IsSavedBy(found, settingsPath)) return -1;
  if (main) CopyTextBounded(main, kPathChars, found.c_str());
  return 1;
}

int DeleteBundle(const char16_t* settingsPath, SettingsSession* s) {
  char16_t main[kPathChars], list[kPathChars];
  const int found = BundleOfSettingsFile(settingsPath, s, main);
  if (found <= 0 || !ReplaceExtension(list, settingsPath, u"lst")) return found;
  RemoveBundleFiles(FolderOf(main));
  return DeleteFileForce(list);
}

int DistributeBundleSections(SettingsSession* s) {
  if (!s) return 0;
  char16_t bundle[kPathChars] = {};
  GetModelDefaultRst(bundle, s);
  if (!bundle[0]) return 1;
  MakeDriverRelativePath(bundle, kPathChars, s);
  std::vector<char16_t> buffer;
  const std::u16string path(bundle);
  DistributeSide(s, path, u"NumDeficonfiles", u"Deficonfiles", kMaxBundlePresets,
                 {u"condition", u"disable", GetLanguageSection(s)}, buffer);
  DistributeSide(s, path, u"NumDefqualityfiles", u"Defqualityfiles", kMaxBundleQualityFiles,
                 {GetLanguageSection(s)}, buffer);
  return 1;
}

int SaveSettingsFileWithBundle(SettingsSession* s, const char16_t* path) {
  if (!s || !path) return 0;
  char16_t main[kPathChars] = {};
  if (MakeBackupBundleName(path, main, s)) {
    SaveSettingsFile(s, s->printer, main, FileFlag::LanguageName);
    if (!ExportSettingsBundle(path, main, s)) RemoveFileFolder(main);
  }
  const int saved = SaveSettingsFile(s, s->printer, path, 0);
  if (saved) WriteSettingsSnapshot(s->printer, path, 0, s);
  return saved;
}

int SettingsSnapshotPath(SettingsSession* s, char16_t* path) {
  char16_t folder[kPathChars] = {};
  return s && GetDataFolder(s, folder, kPathChars) && JoinTexts(path, kPathChars, folder, u"\\TV00C172.txt") ? 1 : 0;
}

int WriteSettingsSnapshot(HANDLE printer, const char16_t*, uint32_t flags, SettingsSession* s) {
  if (!s || !s->work) return 0;
  char16_t path[kPathChars] = {};
  if (!SettingsSnapshotPath(s, path)) return 0;
  PrinterNameLoan loan(s, (flags & ~0x8002u) == 0 ? GetDriverName(s) : nullptr);
  GlobalMutexHold hold(s);
  if (!hold.ok()) return 0;
  return TransferSettingsSection(s, printer, path, flags | FileFlag::Write | FileFlag::RsdSection);
}

int DeleteSettingsFileWithBundle(SettingsSession* s, const char16_t* path) {
  // A file whose list names a bundle another user or another settings file saved is left whole.
  if (!s || !path || BundleOfSettingsFile(path, s, nullptr) < 0 || !DeleteFileForce(path)) return 0;
  DeleteBundle(path, s);
  return 1;
}

}  // namespace hlcs::ui
