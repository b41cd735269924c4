// The preset in force, and the preset file services.
#include "setup/preset_lists.h"

#include <cstring>
#include <string>

#include "base/ansi_text.h"
#include "record/access.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "base/file_names.h"
#include "base/wide_text.h"
#include "engine/message_boxes.h"
#include "rules/model_refresh.h"
#include "setup/user_list_ops.h"
#include "storage/expand.h"
#include "storage/files.h"
#include "storage/paths.h"
#include "storage/printer_info.h"
#include "storage/printer_name_loan.h"
#include "storage/settings_files.h"

namespace hlcs::ui {

using namespace core;

namespace {

// A wide text into an ANSI text setting of the record (cut to the field).
void StoreAnsiField(SettingsSession* s, uint32_t settingId, const char16_t* text) {
  SettingRow* row = FindSettingById(s, settingId);
  uint8_t* field = GetSettingAddress(s, row);
  if (!field) return;
  // Clearing the whole field first keeps the tail of a longer old text from surviving behind a
  // shorter new one.
  std::memset(field, 0, row->Size());
  // The limit leaves out the field's last byte, which stays 0 as terminator: a 64-byte field
  // offers 63.
  WideToAnsi(text, reinterpret_cast<char*>(field), static_cast<int>(row->Size()) - 1);
  WriteSetting(s, row, reinterpret_cast<uintptr_t>(field));
}

}  // namespace

namespace {

constexpr uint32_t kKeyChars = 48;
constexpr uint16_t kMsgPresetFileLost = 10023;
// The highest number that fits the four digits of the file name pattern in
// NewUserSettingsFileName.
constexpr int kLastUserFileNumber = 9999;

// The key is returned as an owning string, so c_str() on the temporary holds until the end of the
// calling expression, as the callers below need.
std::u16string PresetKey(int n) {
  char16_t key[kKeyChars];
  FormatPresetKey(key, n, 0);
  return key;
}

// The name and comment fields from key + "Name" and key + "Comment" of the settings INI.
void StorePresetTexts(SettingsSession* s, const char16_t* key) {
  for (const auto& [suffix, id] : {std::pair{u"Name", Setting::wdmPresetName},
                                   std::pair{u"Comment", Setting::wdmPresetComment}}) {
    // The buffer starts empty on each turn, so a comment that is not found cannot pick up the name
    // read just before it.
    char16_t text[1025] = {};
    ListValue(s, (std::u16string(key) + suffix).c_str(), text, 1025);
    StoreAnsiField(s, id, text);
  }
}

// The steps after a preset's file is read: texts, watermark, cache, the message of a lost file, the refresh.
void FinishPresetLoad(SettingsSession* s, const char16_t* key, bool lostFile) {
  StorePresetTexts(s, key);
  CheckPresetWatermark(s);
  // The capture follows the texts and the watermark check, so the cache holds the finished preset.
  // LoadPresetByKey relies on this: after a cache hit it returns without coming here.
  ManagePresetCache(s, key, kPresetCapture);
  if (lostFile) ShowWarningById(s, nullptr, kMsgPresetFileLost);
  NotifySettingsRefreshed(s);
}

}  // namespace

int LoadPresetByKey(SettingsSession* s, const char16_t* key) {
  if (!s || !s->work || !s->record || !key) return 0;
  // A hit ends the load before any INI entry or settings file is read, so a file changed since the
  // capture is not noticed while the cache holds the key.
  if (ManagePresetCache(s, key, kPresetRestore)) return 1;
  char16_t path[kPathChars + 1] = {};
  ListValue(s, key, path, kPathChars);
  // Only the path falls back to preset 0. The key stays the caller's, so the texts and the cache
  // entry still belong to the preset that was asked for.
  if (!path[0]) ListValue(s, PresetKey(0).c_str(), path, kPathChars);
  // Set beforehand because the result is read back below: a failure left over from an earlier load
  // must not count as this file being lost.
  SetLoadResult(s, LoadResult::Loaded);
  // An entry that names no file, with no default preset file either, has nothing to load and nothing to lose.
  if (path[0]) RestoreSettingsFile(s, s->printer, path, FileFlag::Whole | FileFlag::Preset);
  const bool lost = path[0] && GetLoadResult(s) != LoadResult::Loaded;
  if (lost) {
    // The entry loses its file and the default preset stands in.
    const char16_t* ini = GetUserIniPath(s);
    const char16_t* section = GetPrinterSectionOfInfo(s);
    if (ini && section) {
      // Both texts are copied first, so the write does not depend on the storage behind the
      // returned pointers.
      const std::u16string file(ini), name(section);
      IniWriteString(name.c_str(), key, u"", file.c_str());
    }
    SetLoadResult(s, LoadResult::Loaded);
    path[0] = 0;
    ListValue(s, PresetKey(0).c_str(), path, kPathChars);
    RestoreSettingsFile(s, s->printer, path, FileFlag::Preset);
  }
  FinishPresetLoad(s, key, lost);
  // The result is 1 even when the default preset stood in; the user learns of the loss from the
  // message, the caller does not.
  return 1;
}

int LoadPresetFromDataFolder(SettingsSession* s, int n) {
  if (!s || !s->work || n < 0 || n > kLastPresetIndex) return 0;
  const std::u16string key = PresetKey(n);
  char16_t path[kPathChars + 1] = {}, rsd[kPathChars] = {}, folder[kPathChars] = {};
  ListValue(s, key.c_str(), path, kPathChars);
  if (!path[0] || !GetDataFolder(s, folder, kPathChars)) return 0;
  char16_t name[kPathChars];
  // Only the file name of the entry is used: C:\a\p1.rst with the data folder D:\data gives
  // D:\data\p1.rsd.
  if (!ReplaceExtension(name, FindFileNamePart(path), u"rsd") || !JoinTexts(rsd, kPathChars, folder, u"\\", name))
    return 0;
  // The file is tested first, so the cache is not touched when there is no copy. A cache hit also
  // returns 0, because the preset then did not come from the rsd file.
  if (!FileExists(rsd) || ManagePresetCache(s, key.c_str(), kPresetRestore)) return 0;
  {
    // The installer's rsd copies keep the settings in the language code's section.
    PrinterNameLoan loan(s, GetLanguageCodeOfSession(s));
    RestoreSettingsFile(s, s->printer, rsd, FileFlag::Whole | FileFlag::Preset);
  }
  FinishPresetLoad(s, key.c_str(), false);
  return 1;
}

void SelectPreset(SettingsSession* s, int n) {
  if (n >= 0 && n <= kLastPresetIndex) {
    LoadPresetByKey(s, PresetKey(n).c_str());
    return;
  }
  // Code 118, settings that differ from every preset, less the base 119 gives -1 and ends up here.
  StoreAnsiField(s, Setting::wdmPresetName, u"");
  StoreAnsiField(s, Setting::wdmPresetComment, u"");
}

int IsPresetWritableByIndex(SettingsSession* s, int n) {
  if (!s || n < 0 || n > kLastPresetIndex) return 0;
  char16_t path[kPathChars + 1] = {};
  ListValue(s, PresetKey(n).c_str(), path, kPathChars);
  return IsPresetWritable(s, path);
}

int AssignPresetFile(SettingsSession* s, int n) {
  if (!s || n < 0 || n > kLastPresetIndex) return 0;
  const std::u16string key = PresetKey(n);
  char16_t path[kPathChars + 1] = {};
  ListValue(s, key.c_str(), path, kPathChars);
  const size_t length = WideLength(path);
  // The last letter decides, in either case: user0001.rst ends in t and keeps its file, while a
  // name ending in rsr is replaced.
  const bool replace = length == 0 || (length >= 3 && FoldAscii(path[length - 1]) == u'r');
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  if (!replace || !ini || !section) return 0;
  const std::u16string file(ini), name(section);
  char16_t fresh[kPathChars] = {};
  NewUserSettingsFileName(s, fresh);
  // Only the INI entry is written; the settings file itself is not created here.
  return fresh[0] && IniWriteString(name.c_str(), key.c_str(), fresh, file.c_str()) ? 1 : 0;
}

int SavePresetByIndex(SettingsSession* s, int n) {
  if (n < 0 || n > kLastPresetIndex) return 0;
  return SavePresetEntry(s, PresetKey(n).c_str());
}

int SavePresetFileByKey(SettingsSession* s, const char16_t* key) {
  if (!s || !s->record || !key) return 0;
  char16_t path[kPathChars + 1] = {};
  ListValue(s, key, path, kPathChars);
  // An entry without a file saves nothing. There is no fall back to preset 0 as in loading, since
  // that would overwrite the default preset's file.
  return path[0] ? SaveSettingsFile(s, s->printer, path, FileFlag::Preset) : 0;
}

int SavePresetFileByIndex(SettingsSession* s, int n) {
  return n >= 0 && n <= kLastPresetIndex ? SavePresetFileByKey(s, PresetKey(n).c_str()) : 0;
}

int SaveQualitySetFileByIndex(SettingsSession* s, int n) {
  if (n < 0) return 0;
  char16_t key[kKeyChars];
  FormatUserQualityKey(key, n);
  return SaveUserQualityByKey(s, key);
}

int LoadQualitySetNameByKey(SettingsSession* s, const char16_t* key) {
  if (!s || !s->record || !key) return 0;
  char16_t path[kPathChars + 1] = {}, rsr[kPathChars] = {}, rsq[kPathChars] = {};
  ListValue(s, key, path, kPathChars);
  // The rsq name is derived in two steps, from the entry's path to its rsr name and from that to
  // the rsq name; a failure of either leaves wdmUserSetName as it was.
  if (!path[0] || !MakeRsrName(s, rsr, path, kPathChars) || !MakeRsqName(rsq, rsr, kPathChars)) return 0;
  char16_t name[64] = {};
  IniGetString(GetLanguageSection(s), u"qualityname", u"", name, 64, rsq);
  StoreAnsiField(s, Setting::wdmUserSetName, name);
  return 1;
}

int LoadQualitySetName(SettingsSession* s, int n) {
  char16_t key[kKeyChars];
  FormatQualityListKey(key, n, 0);
  return LoadQualitySetNameByKey(s, key);
}

int NewUserSettingsFileName(SettingsSession* s, char16_t* buffer) {
  if (!buffer || !s || !s->work) return 0;
  // AssignPresetFile ignores the return value and tests the first character, so the buffer must be
  // empty when a failure comes before the search.
  buffer[0] = 0;
  PRINTER_INFO_2W printerScratch;
  DRIVER_INFO_3W driverScratch;
  const PRINTER_INFO_2W* printer = SessionPrinterInfo(s, &printerScratch) ? &printerScratch : nullptr;
  const DRIVER_INFO_3W* driver = SessionDriverInfo(s, &driverScratch) ? &driverScratch : nullptr;
  char16_t folder[kPathChars] = {};
  // The per-user folder needs both conditions: a driver on a terminal server and a session without
  // the kKindNoUserIni bit.
  const uint32_t n = IsTerminalServerDriverCached(s->printer, driver) && !(s->work->kind & kKindNoUserIni)
                         ? GetUserIniFolderEx(s, folder, kPathChars, printer)
                         : GetDataFolderOrSystemDirEx(s, folder, kPathChars, printer);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  if (!n || !section) return 0;
  const std::u16string name(section);
  for (int i = 0; i <= kLastUserFileNumber; ++i) {
    char16_t file[24];
    hlcs_snwprintf(file, 24, u"\\user%04d.rst", i);
    if (!JoinTexts(buffer, kPathChars, folder, file)) return 0;
    if (IniGetInt(name.c_str(), u"RstMachine", 0, buffer) == 0) return 1;
  }
  return 1;  // every name is taken: the last one
}


// The list dialog edits the session's table; its OK is where the ten sizes reach the settings INI, each passing
// through the edit fields inside a restored settings history, so the record keeps its own user size.
void ReloadCustomSizes(SettingsSession* s) {
  if (!s || !s->record || !s->work) return;
  StoreCustomSizeTable(s);
}

}  // namespace hlcs::ui
