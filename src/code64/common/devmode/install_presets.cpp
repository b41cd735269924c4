// Installer presets: the default-presets file's presets imported into the preset list, their files and working
// copies, and the check that drops list entries whose presets no longer fit the printer.
#include "devmode/install_presets.h"

#include <cstring>

#include "base/file_names.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "modules/chapter_module.h"
#include "record/access.h"
#include "record/history.h"
#include "record/symbols.h"
#include "record/value_tables.h"
#include "record/variant.h"
#include "rules/model_conditions.h"
#include "rules/predicates.h"
#include "rules/settings_file_filters.h"
#include "storage/expand.h"
#include "storage/files.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/ini_text.h"
#include "storage/paths.h"
#include "storage/settings_files.h"
#include "storage/user_lists.h"
#include "win/windows.h"

namespace hlcs::core {

namespace {

// A path read from an INI file is taken only whole: this many characters catch one too long for a path.
constexpr uint32_t kReadChars = 2 * kPathChars;
constexpr int kRestoreFileFlags = FileFlag::Whole | FileFlag::Preset;

// ReadInstallerPath - "Deficonfiles<i>" of the default-presets file, expanded; false when it is missing, too
// long for a path or cannot be expanded to a file name with a short extension.
bool ReadInstallerPath(SettingsSession* s, const char16_t* file, const char16_t* section, int i, char16_t* path) {
  char16_t key[32];
  hlcs_snwprintf(key, 32, u"Deficonfiles%u", static_cast<unsigned>(i));
  char16_t text[kReadChars] = {};
  IniGetString(section, key, u"", text, kReadChars, file);
  if (!text[0] || WideLength(text) >= kPathChars) return false;
  CopyTextBounded(path, kPathChars, text);
  return ExpandDriverFilePath(s, path, kPathChars) != 0;
}

bool HasExtension(const char16_t* path, const char16_t* extension) {
  int length = 0;
  const char16_t* ext = FindExtension(path, &length);
  return length == static_cast<int>(WideLength(extension)) && StartsWithNoCase(ext, extension);
}

bool HasAnyExtension(const char16_t* path) {
  int length = 0;
  FindExtension(path, &length);
  return length > 0;
}

// WorkingCopyFits - whether the working copy's printer section carries exactly this model's header.
bool WorkingCopyFits(SettingsSession* s, const char16_t* copy) {
  IniText text = LoadIniText(copy, 0);
  if (!text.text) return false;
  IniTextSection section = FindIniTextSection(GetPrinterSectionOfInfo(s), text);
  // Read with the preset group: a refusal here is not the user's business, so no warning is shown.
  const bool fits = CheckSettingsFileHeader(s, copy, FileFlag::Read | FileFlag::Preset, &section, nullptr, 0) != 0;
  FreeIniText(&text);
  return fits;
}

// PresetAlertRaised - whether an alert of the preset control's model item holds for the current settings.
bool PresetAlertRaised(SettingsSession* s) {
  const SettingControlRow* row = FindSettingPageControl(Setting::pdmPresetNo);
  const UiControl* control = row ? FindUiControlById(s, FindUiPage(s, row->pageId), row->controlId) : nullptr;
  ModelItemRef item = control ? FindItemNodeByKeywordW(s, static_cast<uint16_t>(control->key)) : nullptr;
  return item && GetTriggeredAlert(s, item) > 0;
}

// AddPreset - one installer preset into the list, unless the list is full; false when the walk ends.
bool AddPreset(SettingsSession* s, const char16_t* copy, const char16_t* name, const char16_t* comment,
               uint32_t flags, int* listed) {
  if (*listed >= kPresetListImportLimit) return false;
  ApplyConditionFilter(s, GetUserIniPath(s), copy, name, comment, flags);
  ++*listed;
  return true;
}

// The file part of installing one preset: its file from the driver directory, its working copy; the answer.
int CopyPresetFiles(SettingsSession* s, const char16_t* path, const char16_t* copy, uint32_t flags, int answer) {
  const bool installer = flags & PresetImport::Installer;
  int copied = CopyDriverFileTo(s, path, nullptr, 2);
  if (!copied && installer) copied = CopyDriverFileTo(s, path, nullptr, 2);
  if (!FileExists(copy)) {
    if (installer) CopyDriverFileTo(s, copy, FindFileNamePart(path), 1);
    if (!HasRstVersion(s, copy)) CopyConditionSections(s, copy, path, FileFlag::Preset);
    return answer;
  }
  if (!(flags & PresetImport::KeepConditions)) CopyConditionSections(s, copy, path, FileFlag::Preset);
  return copied;
}

}  // namespace

int IsPresetUsable(const char16_t* path, SettingsSession* s) {
  // The test needs the history to put the settings back; without one the preset is kept untested.
  if (!path || !EnsureSettingsHistory(s)) return 1;
  ChapterListKeep chapters(s);
  if (!chapters.ok()) return 1;
  PushSettingsHistory(s);
  RestoreSettingsFile(s, s->printer, path, kRestoreFileFlags);
  const uint32_t result = GetLoadResult(s);
  const bool usable = (result != LoadResult::Loaded && result != LoadResult::Unreadable) || !PresetAlertRaised(s);
  PopSettingsHistory(s, 1);
  chapters.Restore();
  return usable ? 1 : 0;
}

int ImportPresetFiles(const char16_t* file, const char16_t* section, uint32_t flags, SettingsSession* s, int count,
                      const PresetListEntry* entries) {
  if (!s || !s->work || !file || !section) return 0;
  const bool installer = flags & PresetImport::Installer;
  if ((flags & PresetImport::AddToList) && !(flags & PresetImport::OnlyNew) &&
      !(installer && (flags & PresetImport::Filtered)))
    ResetIniListCount(s);
  int listed = GetPresetCount(s);
  int n = IniGetInt(section, u"NumDeficonfiles", 0, file);
  if (n == 0) return 1;
  const char16_t* ini = GetUserIniPath(s);
  if (!ini || !ini[0] || ini[1] != u':') return 0;
  if (n > kInstallPresetMostFiles) n = kInstallPresetMostFiles;
  int answer = 1;
  char16_t path[kPathChars], copy[kPathChars], name[kPathChars], comment[kPathChars];
  for (int i = 1; i <= n; ++i) {
    if (!ReadInstallerPath(s, file, section, i, path)) continue;
    copy[0] = 0;
    if (!MakeRsrName(s, copy, path, kPathChars) || !copy[0]) continue;
    if (flags & PresetImport::AddToList) {
      name[0] = comment[0] = 0;
      ReadPresetNameAndComment(path, GetLanguageSection(s), name, comment);
      bool more = true;
      if (flags & PresetImport::Filtered) {
        if (IsFileNotDisabled(s, path) && EvalConditionOptions(s, path) && IsUserFileAllowed(s, path)) {
          if (installer) {
            more = AddPreset(s, copy, name, comment, flags, &listed);
          } else if (!IsInPresetList(copy, count, entries, nullptr) && i != 1 && (flags & PresetImport::OnlyNew)) {
            more = AddPreset(s, copy, name, comment, flags, &listed);
            if (more && !WorkingCopyFits(s, copy)) CopyConditionSections(s, copy, path, FileFlag::Preset);
          }
        }
      } else if (IsFileNotDisabled(s, path)) {
        more = AddPreset(s, copy, name, comment, flags, &listed);
      }
      if (!more) break;
      if (flags & PresetImport::RebuildCopies) CopyConditionSections(s, copy, path, FileFlag::Preset);
    }
    if (flags & PresetImport::CopyFiles) answer = CopyPresetFiles(s, path, copy, flags, answer);
    if (flags & PresetImport::DeleteCopies) DeleteFileForce(copy);
  }
  if (installer && answer == 1) IniWriteString(section, u"DrvInstPresetDone", u"1", file);
  return answer;
}

int ImportInstallPresets(SettingsSession* s, int ask) {
  if (!s || !s->work || !s->record) return 0;
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* listSection = GetPrinterSectionOfInfo(s);
  if (!ini || !listSection) return 0;
  int n = GetPresetCount(s);
  if (n < 0) n = 0;
  if (n > kPresetListMostEntries) return 0;
  auto* entries = static_cast<PresetListEntry*>(AllocZero(sizeof(PresetListEntry) * (static_cast<size_t>(n) + 1)));
  auto* matched = static_cast<uint8_t*>(AllocZero(static_cast<size_t>(n) + 1));
  char16_t file[kPathChars], path[kPathChars];
  auto fail = [&] {
    FreeMem(entries);
    FreeMem(matched);
    return 0;
  };
  if (!entries || !matched) return fail();
  for (int i = 0; i < n; ++i) {
    PresetListEntry& e = entries[i];
    char16_t key[48];
    FormatPresetKey(key, i, 0);
    IniGetString(listSection, key, u"", e.path, kPathChars, ini);
    MakeRsdName(e.rsdName, e.path, kPathChars);
    FormatPresetKey(key, i, 1);
    IniGetString(listSection, key, u"", e.name, 513, ini);
    FormatPresetKey(key, i, 2);
    IniGetString(listSection, key, u"", e.comment, 513, ini);
  }
  if (!GetDefaultRstPath(file, s)) return fail();
  const char16_t* section = GetLanguageSection(s);
  int m = IniGetInt(section, u"NumDeficonfiles", kInstallPresetsMissing, file);
  if (m == kInstallPresetsMissing) return fail();
  if (m > kInstallPresetMostFiles) m = kInstallPresetMostFiles;
  // Every installer preset must be readable; the working copies of the list that stand for one are marked.
  for (int i = 1; i <= m; ++i) {
    if (!ReadInstallerPath(s, file, section, i, path)) return fail();
    const char16_t* name = FindFileNamePart(path);
    for (int j = 0; j < n; ++j)
      if (!matched[j] && hlcs_wcsicmp(FindFileNamePart(entries[j].rsdName), name) == 0) matched[j] = 1;
  }
  bool anyDropped = false;
  for (int i = 0; i < n; ++i) {
    PresetListEntry& e = entries[i];
    bool keep = true;
    if (HasExtension(e.path, u"rsr"))
      keep = !matched[i] || (EvalConditionOptions(s, e.path) && IsUserFileAllowed(s, e.path));
    else if (HasAnyExtension(e.path))
      keep = IsPresetUsable(e.path, s) != 0;
    e.drop = keep ? 0 : 1;
    anyDropped |= !keep;
  }
  const CoreVariant& v = CurrentVariant();
  if (anyDropped && ask && v.showWarningByIdAlt && v.showWarningByIdAlt(s, nullptr, kMessageDropPresets) == IDCANCEL)
    return fail();
  ResetIniListCount(s);
  for (int i = 0; i < n; ++i)
    if (!entries[i].drop) AppendIniListEntry(s, entries[i].path, entries[i].name, entries[i].comment);
  const int answer = ImportPresetFiles(file, section, PresetImport::Application, s, n, entries);
  FreeMem(entries);
  FreeMem(matched);
  return answer;
}

}  // namespace hlcs::core
