// Per-user repairs of the settings INI: entries moved out of the shared data folder, the old LocalAppDataLow files
// migrated, and the installer's batch presets brought to the user; each guarded by its done mark.
#include "setup/user_repairs.h"

#include <iterator>
#include <string>
#include <vector>

#include "base/file_names.h"
#include "base/wide_text.h"
#include "devmode/stored_settings.h"
#include "record/session.h"
#include "setup/data_folder.h"
#include "setup/display_defaults.h"
#include "setup/driver_paths.h"
#include "setup/entry_helpers.h"
#include "setup/installer_presets.h"
#include "setup/plain_names.h"
#include "storage/files.h"
#include "storage/global_mutex.h"
#include "storage/ini.h"
#include "storage/paths.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Sections are read into this many characters first; a longer one is read again into a larger buffer.
constexpr uint32_t kSectionChars = 61440;
constexpr uint32_t kMostSectionChars = 1u << 22;
constexpr uint32_t kKeyChars = 48;
// The most entries a list of the user's INI is walked for.
constexpr int kMostPresets = 16, kMostListEntries = 0xFFFE, kMostStamps = 255, kMostFreeSizes = 10,
              kMostColourMatchings = 256;
constexpr char16_t kOldFolderName[] = u"\\_hlcs";
constexpr char16_t kSettingsIniName[] = u"\\TV15D170.ini";
constexpr char16_t kSysDir[] = u"%sysdir%";
// The batch presets are applied in a set-up session of open mode 1 and saved as block 3.
constexpr uint32_t kBatchOpenMode = 1;
constexpr int kBatchSaveBlock = 3;

// The sections a copied entry carries: presets their settings, conditions and disables, quality sets fewer.
constexpr const char16_t* kPresetSections[] = {nullptr, u"condition", u"disable"};
constexpr const char16_t* kQualitySections[] = {nullptr};
constexpr const char16_t* kOldQualitySections[] = {nullptr, u"disable"};

bool EqualNoCase(const char16_t* a, const char16_t* b) {
  for (; *a && *b; ++a, ++b)
    if (FoldAscii(*a) != FoldAscii(*b)) return false;
  return *a == *b;
}

// The folder part of a path (before its last backslash); empty without one.
std::u16string FolderOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// CopySection - a section copied whole from one file to another (skipped when missing or empty).
void CopySection(const char16_t* from, const char16_t* section, const char16_t* to, const char16_t* toSection) {
  char16_t name[kPrinterNameChars], target[kPrinterNameChars];
  if (!SanitiseIniSection(section, name, std::size(name)) || !SanitiseIniSection(toSection, target, std::size(target)))
    return;
  std::vector<char16_t> buffer(kSectionChars);
  DWORD n = 0;
  for (;;) {
    n = GetPrivateProfileSectionW(name, buffer.data(), static_cast<DWORD>(buffer.size()), from);
    if (n + 2 < buffer.size() || buffer.size() >= kMostSectionChars) break;
    buffer.assign(buffer.size() * 2, 0);
  }
  if (n == 0 || n + 2 >= buffer.size()) return;  // missing, or larger than any settings section
  WritePrivateProfileSectionW(target, buffer.data(), to);
}

struct Paths {
  std::u16string userIni, sharedIni, userFolder, sharedFolder, printer, language;
};

// The user's and the shared settings INI and their folders, and the printer's sections; false when any is missing.
bool GetPaths(HANDLE printer, const PRINTER_INFO_2W* info2, Paths& p, bool shared) {
  char16_t buffer[kPathChars] = {};
  if (!GetPrinterSettingsIniPath(buffer, 0, 1, printer, info2) || !buffer[0]) return false;
  p.userIni = buffer;
  p.userFolder = FolderOf(p.userIni);
  if (shared) {
    buffer[0] = 0;
    if (!GetPrinterSettingsIniPath(buffer, 0, 0, printer, info2) || !buffer[0]) return false;
    p.sharedIni = buffer;
    p.sharedFolder = FolderOf(p.sharedIni);
  }
  char16_t section[kPrinterNameChars] = {};
  GetConnectionPrinterNameFor(printer, section, kPrinterNameChars, info2);
  p.printer = section;
  const char16_t* language = GetPrinterLanguageCode(printer);
  p.language = language ? language : u"";
  return !p.userFolder.empty() && !p.printer.empty();
}

std::u16string ReadKey(const std::u16string& ini, const std::u16string& section, const char16_t* key,
                       const char16_t* fallback = u"") {
  char16_t v[kPathChars] = {};
  IniGetString(section.c_str(), key, fallback, v, kPathChars, ini.c_str());
  return v;
}

bool HasKey(const std::u16string& ini, const std::u16string& section, const char16_t* key) {
  return ReadKey(ini, section, key, u"\x1").compare(u"\x1") != 0;
}

void CopyKey(const std::u16string& from, const std::u16string& to, const std::u16string& section,
             const char16_t* key) {
  if (HasKey(from, section, key)) IniWriteString(section.c_str(), key, ReadKey(from, section, key).c_str(), to.c_str());
}

std::u16string FormatKey(const char16_t* format, int n) {
  char16_t key[kKeyChars];
  hlcs_snwprintf(key, kKeyChars, format, n);
  return key;
}

int Bounded(int n, int most) { return n < 0 ? 0 : (n > most ? most : n); }

// CopyEntryToFolder - an entry's file brought into the folder under its own name: the sections it carries are
// copied from the old file to the new path and the entry in the user's INI names the new path. Names that are not
// plain file names are left as they are.
bool CopyEntryToFolder(const Paths& p, const std::u16string& key, const std::u16string& oldPath,
                       const std::u16string& folder, const char16_t* const* sections, size_t count) {
  const char16_t* name = FindFileNamePart(oldPath.c_str());
  if (!IsPlainFileName(name)) return false;
  char16_t target[kPathChars];
  if (!JoinTexts(target, kPathChars, folder.c_str(), u"\\", name)) return false;
  for (size_t i = 0; i < count; ++i) {
    const char16_t* section = sections[i] ? sections[i] : p.printer.c_str();
    CopySection(oldPath.c_str(), section, target, section);
  }
  IniWriteString(p.printer.c_str(), key.c_str(), target, p.userIni.c_str());
  return true;
}

}  // namespace

int NeedsTsIniCorrection(HANDLE printer, const PRINTER_INFO_2W* info2) {
  if (!info2) return kTsNothing;
  Paths p;
  if (!GetPaths(printer, info2, p, false)) return kTsFailure;
  if (!FileExists(p.userIni.c_str())) return kTsFirstUse;
  if (!ReadKey(p.userIni, p.printer, u"TSIniCorrectDone").empty()) return kTsNothing;
  return HasKey(p.userIni, p.printer, u"Count") ? kTsNeeded : kTsFirstUse;
}

int CorrectTsIniPresets(HANDLE printer, const PRINTER_INFO_2W* info2) {
  if (!info2) return kTsNothing;
  Paths p;
  if (!GetPaths(printer, info2, p, true) || p.sharedFolder.empty()) return kTsFailure;
  struct List {
    const char16_t *count, *entry, *name;
    const char16_t* const* sections;
    size_t sectionCount;
    int most;
  } const lists[] = {
      {u"Count", u"PresetList%d", u"PresetList%dName", kPresetSections, std::size(kPresetSections), kMostPresets},
      {u"QualityCount", u"QualityList%d", u"QualityList%dName", kQualitySections, std::size(kQualitySections),
       kMostListEntries},
  };
  for (const List& l : lists) {
    const int count = Bounded(IniGetInt(p.printer.c_str(), l.count, 0, p.userIni.c_str()), l.most);
    for (int n = 0; n < count; ++n) {
      const std::u16string key = FormatKey(l.entry, n);
      const std::u16string path = ReadKey(p.userIni, p.printer, key.c_str());
      // An entry without its file or name gives up rather than leave the list half moved.
      if (path.find(u'\\') == std::u16string::npos || !HasKey(p.userIni, p.printer, FormatKey(l.name, n).c_str()))
        return kTsFirstUse;
      if (EqualNoCase(FolderOf(path).c_str(), p.sharedFolder.c_str()))
        CopyEntryToFolder(p, key, path, p.userFolder, l.sections, l.sectionCount);
    }
  }
  if (!SetPerUserDefaultFolders(printer)) return kTsFirstUse;
  IniWriteString(p.printer.c_str(), u"TSIniCorrectDone", u"1", p.userIni.c_str());
  return kTsNothing;
}

int ApplyBatchPresetsToUser(HANDLE printer, const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3) {
  if (!info2) return 0;
  Paths p;
  if (!GetPaths(printer, info2, p, true)) return 1;
  GlobalMutexHold hold(nullptr);
  if (!hold.ok()) return 1;
  const std::u16string defaultRst = ReadKey(p.sharedIni, p.printer, u"DefaultRst");
  if (!defaultRst.empty()) {
    IniWriteString(p.printer.c_str(), u"DefaultRst", defaultRst.c_str(), p.userIni.c_str());
    const std::u16string batch = ReadKey(p.sharedIni, p.printer, u"BatchInstRst");
    if (!batch.empty()) {
      IniWriteString(p.printer.c_str(), u"BatchInstRst", batch.c_str(), p.userIni.c_str());
      SettingsSession* s = CreateSetupSession(printer, printer, 0, kBatchOpenMode | kFlagNoMutex | kFlagNoAdminCheck,
                                              kKindUserInterface, info2, info3);
      if (s) {
        const char16_t* language = GetLanguageSection(s);
        if (language && language[0]) {
          const std::u16string lang(language);
          ApplyBundleSettings(batch.c_str(), lang.c_str(), s);
          ApplyBundleFreeSizes(batch.c_str(), lang.c_str(), s);
          ApplyBundleStamps(batch.c_str(), lang.c_str(), s);
          core::SaveStoredSettings(s, s->printer, kBatchSaveBlock, 0);
        }
      }
      CreateDirectoryW(p.userFolder.c_str(), nullptr);
      const int presets = Bounded(IniGetInt(p.printer.c_str(), u"Count", 0, p.sharedIni.c_str()), kMostPresets);
      CopyKey(p.sharedIni, p.userIni, p.printer, u"Count");
      for (int n = 0; n < presets; ++n) {
        const std::u16string key = FormatKey(u"PresetList%d", n);
        const std::u16string path = ReadKey(p.sharedIni, p.printer, key.c_str());
        if (path.empty() || !CopyEntryToFolder(p, key, path, p.userFolder, kPresetSections, std::size(kPresetSections)))
          continue;
        CopyKey(p.sharedIni, p.userIni, p.printer, FormatKey(u"PresetList%dName", n).c_str());
        CopyKey(p.sharedIni, p.userIni, p.printer, FormatKey(u"PresetList%dComment", n).c_str());
      }
      const int quality =
          Bounded(IniGetInt(p.printer.c_str(), u"QualityCount", 0, p.sharedIni.c_str()), kMostListEntries);
      CopyKey(p.sharedIni, p.userIni, p.printer, u"QualityCount");
      for (int n = 0; n < quality; ++n) {
        const std::u16string key = FormatKey(u"QualityList%d", n);
        const std::u16string path = ReadKey(p.sharedIni, p.printer, key.c_str());
        if (path.empty() ||
            !CopyEntryToFolder(p, key, path, p.userFolder, kQualitySections, std::size(kQualitySections)))
          continue;
        CopyKey(p.sharedIni, p.userIni, p.printer, FormatKey(u"QualityList%dName", n).c_str());
      }
      if (s) ReleaseSessionWithMode(s, 1);
    }
  }
  return 0;
}

namespace {

// The path rebased from the old folder to the new one when it lies in the old one by plain names; else false.
bool Rebase(const std::u16string& path, const std::u16string& from, const std::u16string& to, std::u16string& out) {
  if (path.size() <= from.size() + 1 || path[from.size()] != u'\\') return false;
  if (!EqualNoCase(path.substr(0, from.size()).c_str(), from.c_str())) return false;
  const std::u16string rest = path.substr(from.size() + 1);
  for (size_t start = 0; start <= rest.size();) {
    const size_t end = rest.find(u'\\', start);
    const std::u16string part = rest.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (!IsPlainFileName(part.c_str())) return false;
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  out = to + u"\\" + rest;
  return out.size() < kPathChars;
}

void MigratePrinterPart(const Paths& p, const std::u16string& oldFolder, const std::u16string& oldIni) {
  CopySection(oldIni.c_str(), p.printer.c_str(), p.userIni.c_str(), p.printer.c_str());
  struct List {
    const char16_t *count, *entry;
    const char16_t* const* sections;
    size_t sectionCount;
    int most;
  } const lists[] = {
      {u"Count", u"PresetList%d", kPresetSections, std::size(kPresetSections), kMostPresets},
      {u"QualityCount", u"QualityList%d", kOldQualitySections, std::size(kOldQualitySections), kMostListEntries},
  };
  for (const List& l : lists) {
    const int count = Bounded(IniGetInt(p.printer.c_str(), l.count, 0, oldIni.c_str()), l.most);
    for (int n = 0; n < count; ++n) {
      const std::u16string key = FormatKey(l.entry, n);
      const std::u16string path = ReadKey(oldIni, p.printer, key.c_str());
      if (EqualNoCase(FolderOf(path).c_str(), oldFolder.c_str()))
        CopyEntryToFolder(p, key, path, p.userFolder, l.sections, l.sectionCount);
    }
  }
  for (const char16_t* key : {u"DrvDefJobMergePath", u"DrvDefPreviewPath"}) {
    std::u16string rebased;
    if (Rebase(ReadKey(p.userIni, p.printer, key), oldFolder, p.userFolder, rebased))
      IniWriteString(p.printer.c_str(), key, rebased.c_str(), p.userIni.c_str());
  }
}

void MigrateLanguagePart(const Paths& p, const std::u16string& oldFolder, const std::u16string& oldIni) {
  const char16_t* lang = p.language.c_str();
  CopySection(oldIni.c_str(), lang, p.userIni.c_str(), lang);
  CopySection(oldIni.c_str(), u"PrinterInformation", p.userIni.c_str(), u"PrinterInformation");
  struct List {
    const char16_t *count, *format;
    int most;
  } const lists[] = {{u"StampCount", u"Stamp%d", kMostStamps},
                     {u"FreeSizeCount", u"FreeSize%d", kMostFreeSizes},
                     {u"CmmCount", u"ColorMatching%d", kMostColourMatchings}};
  for (const List& l : lists) {
    const int count = Bounded(IniGetInt(lang, l.count, 0, oldIni.c_str()), l.most);
    for (int n = 0; n < count; ++n) {
      const std::u16string section = FormatKey(l.format, n) + p.language;
      CopySection(oldIni.c_str(), section.c_str(), p.userIni.c_str(), section.c_str());
    }
  }
  // The default presets the user's default file lists from the system folder: copied over from the old folder.
  const std::u16string defaultRst = ReadKey(p.userIni, p.printer, u"DefaultRst");
  if (defaultRst.empty()) return;
  for (const auto& [count, format] : {std::pair{u"NumDeficonfiles", u"Deficonfiles%u"},
                                      std::pair{u"NumDefqualityfiles", u"Defqualityfiles%u"}}) {
    const int n = IniGetInt(lang, count, 0, defaultRst.c_str());
    for (int i = 1; i <= Bounded(n, kMostListEntries); ++i) {
      const std::u16string listed = ReadKey(defaultRst, p.language, FormatKey(format, i).c_str());
      if (listed.find(kSysDir) == std::u16string::npos) continue;
      // The old folder may be written by low-integrity programs: only a plain file name is taken from it.
      const std::u16string name = listed.substr(listed.rfind(u'%') + 1);
      if (!IsPlainFileName(name.c_str())) continue;
      const std::u16string from = oldFolder + u"\\" + name, to = p.userFolder + u"\\" + name;
      if (to.size() < kPathChars) CopyFileW(from.c_str(), to.c_str(), FALSE);
    }
  }
}

}  // namespace

int CorrectLocalLowIni(HANDLE printer, const PRINTER_INFO_2W* info2) {
  if (!info2) return 1;
  Paths p;
  if (!GetPaths(printer, info2, p, false)) return 0;
  const bool printerDue = IniGetInt(p.printer.c_str(), u"LocalLowCorrectDone", 0, p.userIni.c_str()) == 0;
  const bool languageDue =
      !p.language.empty() && IniGetInt(p.language.c_str(), u"LocalLowCorrectDone", 0, p.userIni.c_str()) == 0;
  if (!printerDue && !languageDue) return 1;
  CreateFolderIfMissing(p.userFolder.c_str());
  char16_t low[kPathChars] = {};
  if (GetLocalAppDataLowFolder(low, kPathChars) && low[0]) {
    const std::u16string oldFolder = std::u16string(low) + kOldFolderName;
    const std::u16string oldIni = oldFolder + kSettingsIniName;
    if (oldIni.size() < kPathChars) {
      if (printerDue) MigratePrinterPart(p, oldFolder, oldIni);
      if (languageDue) MigrateLanguagePart(p, oldFolder, oldIni);
    }
  }
  if (printerDue) IniWriteString(p.printer.c_str(), u"LocalLowCorrectDone", u"1", p.userIni.c_str());
  if (languageDue) IniWriteString(p.language.c_str(), u"LocalLowCorrectDone", u"1", p.userIni.c_str());
  return 1;
}

}  // namespace hlcs::ui
