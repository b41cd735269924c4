// Preset files an installer supplies: the default-presets file's name, the preset-list comparisons, preset
// names and comments, and the batch-install preset.
#include "storage/preset_files.h"

#include "base/file_names.h"
#include "base/wide_text.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "win/windows.h"

namespace hlcs::core {

namespace {

constexpr int kPresetPrefixChars = 8;

bool OnDrive(const char16_t* path) { return path && path[0] && path[1] == u':'; }

}  // namespace

// The buffer is emptied before the settings INI is looked up, so a result of 0 leaves an empty
// text there, unless buffer itself is null.
int GetDefaultRstPath(char16_t* buffer, SettingsSession* s) {
  if (!buffer) return 0;
  buffer[0] = 0;
  const char16_t* ini = GetUserIniPath(s);
  if (!OnDrive(ini)) return 0;
  IniGetString(GetPrinterSection(s), u"DefaultRst", u"", buffer, kPathChars, ini);
  buffer[kPathChars - 1] = 0;
  return buffer[0] ? 1 : 0;
}

// Entries are tried in order and the first match wins; index keeps its old value when nothing
// matches.
int IsInPresetList(const char16_t* path, int count, const PresetListEntry* entries, int* index) {
  if (!path || !entries) return 0;
  const char16_t* name = FindFileNamePart(path);
  for (int i = 0; i < count; ++i) {
    // The comparison ends at a terminator, so names shorter than eight characters must match in
    // full. "Office_A1.rst" matches "OFFICE_A2.rst", since only "office_a" is compared.
    if (hlcs_wcsnicmp(FindFileNamePart(entries[i].path), name, kPresetPrefixChars) != 0) continue;
    if (index) *index = i;
    return 1;
  }
  return 0;
}

// Either output may be null to read just the other; a missing key gives an empty text.
void ReadPresetNameAndComment(const char16_t* file, const char16_t* section, char16_t* name, char16_t* comment) {
  if (name) IniGetString(section, u"setname", u"", name, kPathChars, file);
  if (comment) IniGetString(section, u"setcomment", u"", comment, kPathChars, file);
}

int IniWriteIntValue(const char16_t* file, const char16_t* section, int value, const char16_t* key) {
  // The longest int, "-2147483648", needs 11 characters and a terminator.
  char16_t text[16];
  hlcs_snwprintf(text, 16, u"%d", value);
  return IniWriteString(section, key, text, file);
}

int HasBatchInstallPreset(SettingsSession* s) {
  if (!s || !s->modelInfo) return 0;
  const char16_t* printer = GetPrinterName(s);
  const char16_t* iniName = s->modelInfo->Text(ModelSlot::SettingsIniName);
  if (!printer || !printer[0] || !iniName) return 0;
  char16_t ini[kPathChars] = {};
  if (!GetDataFolderOrSystemDir(s, ini, kPathChars)) return 0;
  const size_t folder = WideLength(ini);
  // kPathChars is 260: after a folder of 200 characters and the backslash, a name of 58 still fits
  // with its terminator and one of 59 answers 0.
  if (folder + 1 + WideLength(iniName) >= kPathChars) return 0;
  ini[folder] = u'\\';
  CopyTextBounded(ini + folder + 1, kPathChars - folder - 1, iniName);
  char16_t value[kPathChars] = {};
  IniGetString(GetPrinterSection(s), u"BatchInstRst", u"", value, kPathChars, ini);
  return value[0] ? 1 : 0;
}

}  // namespace hlcs::core
