// The user lists of a printer the dialogs and the refresh work on: stamps, custom sizes, the font substitution
// table, the presets' files and the quality sets, and the refresh that rewrites them all in the current format.
#include "setup/user_list_ops.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/ansi_text.h"
#include "base/wide_text.h"
#include "core_variant.h"
#include "record/access.h"
#include "record/history.h"
#include "record/paper_codes.h"
#include "record/record.h"
#include "record/user_units.h"
#include "rules/custom_sizes.h"
#include "rules/display_strings.h"
#include "setup/display_defaults.h"
#include "setup/printer_data_values.h"
#include "setup/preset_lists.h"
#include "setup/printer_setup.h"
#include "setup/user_list_seeding.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/printer_info.h"
#include "storage/settings_files.h"
#include "storage/user_lists.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint32_t kKeyChars = 48;
constexpr int kMaxPresets = 16;
constexpr int kMaxQualitySets = 9999;  // bounds a damaged count
constexpr uint32_t kFreeSizeStringBase = 109;
constexpr uint32_t kFontEntryBytes = 68;  // 4 bytes, then the wide name
constexpr uint32_t kFontNameOffset = 4;
constexpr uint32_t kSubstEntryBytes = 128;  // the TrueType face, then the device font, 32 characters each
constexpr uint32_t kSubstNameChars = 32;
// The model's default custom size: A4 portrait from tray 4, in 1/1200 inch.
constexpr int32_t kDefaultWidth = 9921, kDefaultLength = 14031;
constexpr int16_t kDefaultTray = 4, kDefaultOrientation = 1;

// The printer section of the session's settings INI, copied out of the session's buffers.
struct PrinterSection {
  std::u16string ini, section;
  bool ok() const { return !ini.empty() && !section.empty(); }
};
PrinterSection PrinterSectionOf(SettingsSession* s) {
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  return {ini ? ini : u"", section ? section : u""};
}

int PrinterSectionCount(SettingsSession* s, const char16_t* key, int most) {
  const PrinterSection p = PrinterSectionOf(s);
  return p.ok() ? std::clamp(IniGetInt(p.section.c_str(), key, 0, p.ini.c_str()), 0, most) : 0;
}

// The wide name of a font-list entry (68 bytes each) of a list slot.
const char16_t* FontListName(SettingsSession* s, uint32_t slotSetting, int i) {
  const auto* list = static_cast<const uint8_t*>(LoadListSlot(s->record, ListSlotIndex(slotSetting)));
  return list ? reinterpret_cast<const char16_t*>(list + size_t(i) * kFontEntryBytes + kFontNameOffset) : nullptr;
}

std::u16string ReadPresetFileValue(const std::u16string& file, const char16_t* section, const char16_t* key) {
  char16_t text[16] = {};
  IniGetString(section, key, u"", text, 16, file.c_str());
  return text;
}

}  // namespace

int DeleteStamp(SettingsSession* s, int index) {
  const int count = std::clamp(GetStampCount(s), 0, kMaxStampEntries);
  PushSettingsHistory(s);
  SetStampCount(s, 0);
  for (int j = index + 1; j < count; ++j) {
    SelectStamp(s, j);
    SaveStamp(s, j - 1);
  }
  PopSettingsHistory(s, 1);
  SetStampCount(s, std::max(count - 1, 0));
  return ManagePresetCache(s, nullptr, kPresetFree);
}

void RewriteStamps(SettingsSession* s) {
  const int count = std::clamp(GetStampCount(s), 0, kMaxStampEntries);
  PushSettingsHistory(s);
  for (int n = 0; n < count; ++n) {
    SelectStamp(s, n);
    SaveStamp(s, n);
  }
  PopSettingsHistory(s, 1);
}

void StoreCustomSizeTable(SettingsSession* s) {
  PushSettingsHistory(s);
  for (int n = 0; n < GetCustomSizeSlotCount(s); ++n) {
    CustomSizeToSettings(s, n);
    SaveCustomSize(s, n);
  }
  PopSettingsHistory(s, 1);
}

void RewriteCustomSizes(SettingsSession* s) {
  PushSettingsHistory(s);
  for (int n = 0; n < GetCustomSizeSlotCount(s); ++n) {
    LoadCustomSize(s, n);
    SaveCustomSize(s, n);
  }
  PopSettingsHistory(s, 1);
}

void LoadFreeSizes(SettingsSession* s) {
  CustomSizeEntry* table = GetCustomSizeTable(s);
  const char16_t* ini = GetModelIniPath(s);
  if (!table || !ini) return;
  const std::u16string model(ini);
  struct Field {
    uint32_t id;
    const char16_t* fallback;
    int32_t defaultValue;
  } const fields[] = {{Setting::wdmFreeSizeWidth, u"wdmFreeSizeWidth", kDefaultWidth},
                      {Setting::wdmFreeSizeLength, u"wdmFreeSizeLength", kDefaultLength},
                      {Setting::wdmFreeSizeTray, u"wdmFreeSizeTray", kDefaultTray},
                      {Setting::wdmFreeSizeOrient, u"wdmFreeSizeOrient", kDefaultOrientation}};
  for (int i = 0; i < GetCustomSizeSlotCount(s); ++i) {
    CustomSizeEntry& e = table[i];
    char16_t text[64] = {};
    LoadDisplayString(s, kFreeSizeStringBase + i, text, 64);
    std::memset(e.listName, 0, sizeof e.listName);
    WideToAnsi(text, e.listName, sizeof e.listName - 1);
    std::memcpy(e.userName, e.listName, sizeof e.userName);
    LoadDisplayString(s, kFreeSizeStringBase + i, text, 64, 1);
    std::memset(e.secondName, 0, sizeof e.secondName);
    WideToAnsi(text, e.secondName, sizeof e.secondName - 1);
    char16_t section[64];
    FormatFreeSizeKey(section, i, s);
    int32_t values[4];
    for (int f = 0; f < 4; ++f) {
      const char16_t* key = GetSettingName(s, fields[f].id);
      values[f] = IniGetInt(section, key ? key : fields[f].fallback, fields[f].defaultValue, model.c_str());
    }
    e.width = values[0];
    e.length = values[1];
    e.tray = static_cast<int16_t>(values[2]);
    e.orientation = static_cast<int16_t>(values[3]);
  }
}

int IsMmCustomPaper(SettingsSession* s) {
  return IsDisplayUnitMm(s) && GetSetting(s, Setting::dmPaperSize) == kPaperUserSize ? 1 : 0;
}

int GetFontSubstCount(SettingsSession* s) {
  if (!s || !s->record) return 0;
  return static_cast<int>(GetSetting(s, Setting::pdmDeviceFontNum) + GetSetting(s, Setting::pdmOptionFontNum));
}

const char16_t* GetFontSubstName(SettingsSession* s, int i) {
  if (!s || !s->record || i < 0) return u"";
  const int device = static_cast<int>(GetSetting(s, Setting::pdmDeviceFontNum));
  const int option = static_cast<int>(GetSetting(s, Setting::pdmOptionFontNum));
  const char16_t* name = i < device ? FontListName(s, Setting::pdmDeviceFont, i)
                         : i - device < option ? FontListName(s, Setting::pdmOptionFont, i - device)
                                               : nullptr;
  return name ? name : u"";
}

const char16_t* FindFontSubst(SettingsSession* s, const char16_t* faceName) {
  if (!s || !s->record || !faceName) return GetFontSubstName(s, 0);
  const auto* table = static_cast<const uint8_t*>(LoadListSlot(s->record, ListSlotIndex(Setting::pdmFontTable)));
  const int count = static_cast<int>(GetSetting(s, Setting::pdmFontTableNum));
  for (int i = 0; table && i < count; ++i) {
    const auto* face = reinterpret_cast<const char16_t*>(table + size_t(i) * kSubstEntryBytes);
    if (std::u16string_view(face, std::char_traits<char16_t>::length(face)) == faceName)
      return face + kSubstNameChars;
  }
  return GetFontSubstName(s, 0);
}

int IsPresetWritable(SettingsSession* s, const char16_t* presetFile) {
  const char16_t* section = GetPrinterSectionOfInfo(s);
  if (!presetFile || !section) return 1;
  return IniGetInt(section, u"Readonly", 0, presetFile) != 1 ? 1 : 0;
}

int SavePresetEntry(SettingsSession* s, const char16_t* key) {
  if (!s || !s->record || !key) return 0;
  char16_t path[kPathChars] = {};
  ListValue(s, key, path, kPathChars);
  if (path[0]) SaveSettingsFile(s, s->printer, path, FileFlag::Preset);
  const PrinterSection p = PrinterSectionOf(s);
  if (p.ok()) {
    for (const auto& [suffix, id] : {std::pair{u"Name", Setting::wdmPresetName},
                                     std::pair{u"Comment", Setting::wdmPresetComment}}) {
      SettingRow* row = FindSettingById(s, id);
      const auto* field = reinterpret_cast<const char*>(GetSettingAddress(s, row));
      std::u16string text(row ? row->Size() + 1 : 1, u'\0');
      if (field) AnsiToWide(field, static_cast<int>(::strnlen(field, row->Size())), text.data(),
                            static_cast<int>(text.size()));
      const std::u16string nameKey = std::u16string(key) + suffix;
      IniWriteString(p.section.c_str(), nameKey.c_str(), text.c_str(), p.ini.c_str());
    }
  }
  return ManagePresetCache(s, nullptr, kPresetFree);
}

void RewritePresets(SettingsSession* s) {
  const int count = PrinterSectionCount(s, u"Count", kMaxPresets);
  PushSettingsHistory(s);
  for (int n = 0; n < count; ++n) {
    char16_t key[kKeyChars], path[kPathChars] = {};
    FormatPresetKey(key, n, 0);
    ListValue(s, key, path, kPathChars);
    const std::u16string file(path);
    const std::u16string section(GetPrinterSectionOfInfo(s) ? GetPrinterSectionOfInfo(s) : u"");
    const std::u16string readOnly = file.empty() ? u"" : ReadPresetFileValue(file, section.c_str(), u"Readonly");
    LoadPresetFromDataFolder(s, n);
    SelectPreset(s, n);
    SavePresetEntry(s, key);
    if (!readOnly.empty()) IniWriteString(section.c_str(), u"Readonly", readOnly.c_str(), file.c_str());
  }
  PopSettingsHistory(s, 1);
}

void RewriteQualitySets(SettingsSession* s) {
  const int count = PrinterSectionCount(s, u"QualityCount", kMaxQualitySets);
  PushSettingsHistory(s);
  for (int n = 0; n < count; ++n) {
    LoadUserQualityFileByIndex(s, n);
    LoadUserQualityByIndex(s, n);
    SaveQualitySetByIndex(s, n);
  }
  PopSettingsHistory(s, 1);
}

void FormatQualityListKey(char16_t* buffer, int n, int withName) {
  if (buffer) hlcs_snwprintf(buffer, kKeyChars, withName == 1 ? u"QualityList%dName" : u"QualityList%d", n);
}

int AppendQualityListEntry(int, const char16_t* filePath, const char16_t* name, int, SettingsSession* s) {
  if (!s || !filePath) return 0;
  DRIVER_INFO_3W info3{};
  PRINTER_INFO_2W info2{};
  const char16_t* ini = GetUserIniPathEx(s, SessionPrinterInfo(s, &info2) ? &info2 : nullptr,
                                         SessionDriverInfo(s, &info3) ? &info3 : nullptr);
  const char16_t* sectionName = GetPrinterSectionOfInfo(s);
  if (!ini || !sectionName) return 0;
  const std::u16string path(ini), section(sectionName);
  const int n = std::clamp(IniGetInt(section.c_str(), u"QualityCount", 0, path.c_str()), 0, kMaxQualitySets);
  char16_t key[kKeyChars];
  FormatQualityListKey(key, n, 0);
  IniWriteString(section.c_str(), key, filePath, path.c_str());
  FormatQualityListKey(key, n, 1);
  IniWriteString(section.c_str(), key, name ? name : u"NoName", path.c_str());
  char16_t count[16];
  hlcs_snwprintf(count, 16, u"%d", n + 1);
  IniWriteString(section.c_str(), u"QualityCount", count, path.c_str());
  return 1;
}

void ClearQualityList(SettingsSession* s) {
  const PrinterSection p = PrinterSectionOf(s);
  if (p.ok()) IniWriteString(p.section.c_str(), u"QualityCount", u"0", p.ini.c_str());
}

int RefreshPrinterIniDefaults(SettingsSession* s) { return WritePrinterIniDefaults(s, kIniRefresh, nullptr); }

int RefreshUserLists(HANDLE printer, SettingsSession* s) {
  if (!s) return 0;
  if (!IsConnectionPrinter(s)) SaveStoredSettingsAndChangedFonts(printer, s);
  RefreshPrinterIniDefaults(s);
  RewritePresets(s);
  RewriteQualitySets(s);
  RewriteStamps(s);
  RewriteCustomSizes(s);
  return 1;
}

}  // namespace hlcs::ui
