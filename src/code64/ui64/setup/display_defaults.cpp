// The first-run display defaults of a printer and user (language, paper, unit, country) and the per-printer keys
// of the settings INI.
#include "setup/display_defaults.h"

#include <string>

#include "base/wide_text.h"
#include "core_variant.h"
#include "record/access.h"
#include "session_state.h"
#include "setup/driver_paths.h"
#include "setup/entry_helpers.h"
#include "setup/job_texts.h"
#include "setup/printer_setup.h"
#include "storage/expand.h"
#include "storage/files.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"
#include "storage/user_lists.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Settles display language, paper, unit and country for a printer's user, and keeps the
// per-printer INI keys. InitDisplayDefaults drives it: TakeInstallerDisplayValues takes values
// waiting in the user's INI, and failing that DefaultsFromLocale derives them; both leave them in
// the session state, where they are corrected and then copied to the settings. HlcsInstDone is the
// hand-over mark: 0 means values wait, 1 means taken, and RewriteDisplayDefaults sets it to 0 to
// have its own values taken. WritePrinterIniDefaults fills the settings INI from the model INI or
// a given value.
constexpr char16_t kUserIniName[] = u"TV00C170.ini";
constexpr char16_t kUserCodeSection[] = u"TALVO UserCode";
// Passed to IniGetInt as the default, to tell a missing key from one that holds 0. A key that
// really holds 32767 reads as missing.
constexpr int kAbsent = 0x7fff;
constexpr uint16_t kNoLanguageIndex = 0xffff;
constexpr uint16_t kJapanese = 0;
constexpr uint16_t kPaperLetter = 1, kPaperA4 = 9;
constexpr uint16_t kUnitMillimetres = 0, kUnitInches = 1;
constexpr uint32_t kUserCodeChars = 9;

// The kind 0 marks a key copied from the model INI and 2 the on/off refresh key. Any other kind is
// matched against the mode of WritePrinterIniDefaults, so a row of kind 1 is written by
// kIniSetDefaultRst.
struct PrinterIniKey {
  const char16_t* key;
  int kind;
};
constexpr PrinterIniKey kPrinterIniKeys[] = {
#define PRINTER_INI_KEY(key, kind) {key, kind},
#include "setup/tables/printer_ini_keys.def"
#undef PRINTER_INI_KEY
};

// Decimal digits are plain ASCII, so widening them one by one gives correct UTF-16.
std::u16string Decimal(unsigned value) {
  const std::string d = std::to_string(value);
  return std::u16string(d.begin(), d.end());
}

// The per-user INI of the session's printer and its section; false when either cannot be had.
bool UserIni(SettingsSession* s, char16_t* path, const char16_t*& section) {
  section = GetPrinterSectionName(s, nullptr);
  return DataFolderFile(s, path, kPathChars, kUserIniName) && path[0] && section && section[0];
}

void WriteDisplayKey(const char16_t* section, const char16_t* key, unsigned value, const char16_t* ini) {
  IniWriteString(section, key, Decimal(value).c_str(), ini);
}

}  // namespace

int DefaultsFromLocale(SettingsSession* s) {
  LibrarySessionState* st = SessionState(s);
  if (!st) return 1;
  // Without a language index for the user, the help file's language stands in.
  const uint16_t locale = GetUserLanguageIndex();
  st->displayLanguage = locale != kNoLanguageIndex ? locale : static_cast<uint16_t>(GetHelpFileLanguageIndex(s));
  const int country = GetLocaleCountryCode(s);
  // Only countries 1, 2 and 5 get Letter and inches and keep their code. Country 2 gives paper 1,
  // unit 1, country 2; country 49 gives paper 9, unit 0, country 0.
  const bool letter = country == 1 || country == 2 || country == 5;
  st->displayPaper = letter ? kPaperLetter : kPaperA4;
  st->displayUnit = letter ? kUnitInches : kUnitMillimetres;
  st->displayCountry = static_cast<uint16_t>(letter ? country : 0);
  return 1;
}

int TakeInstallerDisplayValues(SettingsSession* s) {
  LibrarySessionState* st = SessionState(s);
  char16_t ini[kPathChars] = {};
  const char16_t* section = nullptr;
  if (!st || !UserIni(s, ini, section) || !FileExists(ini)) return 0;
  // A missing HlcsInstDone reads as kAbsent, not 0, so only a written 0 lets the values in. Both
  // tests come before the first state field is changed, so a result of 0 leaves the state as it
  // was.
  if (IniGetInt(section, u"HlcsInstDone", kAbsent, ini) != 0 || IniGetInt(section, u"DispLang", kAbsent, ini) == kAbsent)
    return 0;
  st->userCodeInUse = static_cast<uint8_t>(IniGetInt(section, u"UserCode", 0, ini));
  st->userCodeFixed = static_cast<uint8_t>(IniGetInt(section, u"UserCodeFIX", 0, ini));
  IniGetString(section, u"UserCodeString", u"", st->userCode, kUserCodeChars, ini);
  st->displayLanguage = static_cast<uint16_t>(IniGetInt(section, u"DispLang", 0, ini));
  st->displayPaper = static_cast<uint16_t>(IniGetInt(section, u"DefPaper", 0, ini));
  st->displayUnit = static_cast<uint16_t>(IniGetInt(section, u"DefUnit", 0, ini));
  // Marks the values as taken once they are in the state; the next call then returns 0 until
  // something writes 0 here again.
  IniWriteString(section, u"HlcsInstDone", u"1", ini);
  return 1;
}

void InitDisplayDefaults(const char16_t*, SettingsSession* s) {
  LibrarySessionState* st = SessionState(s);
  char16_t ini[kPathChars] = {};
  const char16_t* section = nullptr;
  if (!st) return;
  // Fetched here as well as inside TakeInstallerDisplayValues, because path and section are needed
  // for writing even when there was nothing to take.
  const bool haveIni = UserIni(s, ini, section);
  if (TakeInstallerDisplayValues(s)) {
    SetSetting(s, Setting::pdmLogCodeUse, st->userCodeInUse);
    WriteSettingString(s, FindSettingById(s, Setting::pdmLogCode), st->userCode);
    SetSetting(s, Setting::pdmUserCodeFIX, st->userCodeFixed);
    // The INI has no key for the country, so it comes from the locale. Here the code is kept
    // whatever it is, while DefaultsFromLocale turns all but 1, 2 and 5 into 0.
    st->displayCountry = static_cast<uint16_t>(GetLocaleCountryCode(s));
  } else {
    DefaultsFromLocale(s);
    if (haveIni) {
      WriteDisplayKey(section, u"DispLang", st->displayLanguage, ini);
      WriteDisplayKey(section, u"DefPaper", st->displayPaper, ini);
      WriteDisplayKey(section, u"DefUnit", st->displayUnit, ini);
    }
  }
  const uint16_t help = static_cast<uint16_t>(GetHelpFileLanguageIndex(s));
  // The help file's language overrides either source. With language 1, Letter and inches in the
  // state and a help language of 0, the result is language 0, A4 and millimetres. When the state
  // already holds the help language, paper and unit are left alone.
  if (help != st->displayLanguage) {
    st->displayLanguage = help;
    if (help == kJapanese) {
      st->displayPaper = kPaperA4;
      st->displayUnit = kUnitMillimetres;
    }
    if (haveIni) {
      WriteDisplayKey(section, u"DispLang", st->displayLanguage, ini);
      if (help == kJapanese) {
        WriteDisplayKey(section, u"DefPaper", st->displayPaper, ini);
        WriteDisplayKey(section, u"DefUnit", st->displayUnit, ini);
      }
    }
  }
  // Comes after the other corrections, so driver type 0 ends with A4 whatever the locale or
  // installer said. The unit is not changed with it.
  if (s->modelInfo && s->modelInfo->Int(ModelSlot::DriverType) == 0) {
    st->displayPaper = kPaperA4;
    if (haveIni) WriteDisplayKey(section, u"DefPaper", st->displayPaper, ini);
  }
  // The settings are filled last, from the corrected state; writing them earlier would miss the
  // help-language and driver-type changes. Both language settings get the same value.
  SetSetting(s, Setting::pdmLanguageID, st->displayLanguage);
  SetSetting(s, Setting::pdmDspLanguageID, st->displayLanguage);
  SetSetting(s, Setting::pdmLocaleID, st->displayCountry);
  SetSetting(s, Setting::pdmDspUnit, st->displayUnit);
  SetSetting(s, Setting::dmPaperSize, st->displayPaper);
}

int RewriteDisplayDefaults(SettingsSession* s) {
  char16_t ini[kPathChars] = {};
  const char16_t* section = nullptr;
  if (!UserIni(s, ini, section)) return 0;
  const auto country = GetSetting(s, Setting::pdmLocaleID);
  WriteDisplayKey(section, u"DispLang", static_cast<unsigned>(GetSetting(s, Setting::pdmLanguageID)), ini);
  // The paper is worked out from the country setting by the same 1, 2, 5 rule as in
  // DefaultsFromLocale, not read from dmPaperSize, so the user's current paper choice does not
  // become the default.
  WriteDisplayKey(section, u"DefPaper", country == 1 || country == 2 || country == 5 ? kPaperLetter : kPaperA4, ini);
  WriteDisplayKey(section, u"DefUnit", static_cast<unsigned>(GetSetting(s, Setting::pdmDspUnit)), ini);
  // Must come before the take below, which reads the user-code keys this call writes.
  WriteUserCodeIni(section, kUserCodeClear, s);
  // Reopens the hand-over, so that the call below can load the keys just written into the session
  // state and set the mark back to 1.
  IniWriteString(section, u"HlcsInstDone", u"0", ini);
  TakeInstallerDisplayValues(s);
  return 1;
}

// A mode outside 0 to 4 does nothing and still returns 1. The value matters only to the three set
// modes, which refuse null but accept an empty text.
int WritePrinterIniDefaults(SettingsSession* s, int mode, const char16_t* value) {
  if (mode < kIniNewPrinter || mode > kIniSetBatchRst) return 1;
  if (!s || !s->work) return 0;
  DRIVER_INFO_3W info3{};
  // The driver and printer records are fetched once and handed to the path lookups; a null pointer
  // tells those lookups that there is no record.
  const DRIVER_INFO_3W* driver = SessionDriverInfo(s, &info3) ? &info3 : nullptr;
  PRINTER_INFO_2W info2{};
  const PRINTER_INFO_2W* printer = SessionPrinterInfo(s, &info2) ? &info2 : nullptr;
  const char16_t* settingsIni = GetUserIniPathEx(s, printer, driver);
  const char16_t* section = GetPrinterSectionName(s, nullptr);
  if (!settingsIni || !settingsIni[0] || !section || !section[0]) return 0;
  std::u16string iniPath(settingsIni), sectionName(section);  // the session's buffers are reused below
  if (mode == kIniSetDefaultRst || mode == kIniSetDefaultAndBatchRst || mode == kIniSetBatchRst) {
    if (!value) return 0;
    // The kind must equal the mode exactly: mode 3 writes the rows of kind 3 and leaves those of
    // kinds 1 and 4 alone.
    for (const PrinterIniKey& row : kPrinterIniKeys)
      if (row.kind == mode) IniWriteString(sectionName.c_str(), row.key, value, iniPath.c_str());
    return 1;
  }
  const char16_t* modelIni = GetModelIniPathEx(s, driver);
  const char16_t* language = GetStampSection(s);
  if (!modelIni || !modelIni[0] || !language || !language[0]) return 0;
  std::u16string modelPath(modelIni), languageSection(language);
  for (const PrinterIniKey& row : kPrinterIniKeys) {
    if (row.kind == 0) {
      std::u16string key(row.key);
      // These two keys have one variant per system generation in the model INI but a single name
      // in the settings INI: DrvDefPreviewPath is read as DrvDefPreviewPath2k on NT 5 or later,
      // and written without the suffix.
      if (key == u"DrvDefJobMergePath" || key == u"DrvDefPreviewPath") key += IsNt5OrLater() ? u"2k" : u"nt";
      char16_t text[kPathChars] = {};
      IniGetString(languageSection.c_str(), key.c_str(), u"", text, kPathChars, modelPath.c_str());
      if (mode == kIniNewPrinter || text[0] == 0) IniWriteString(sectionName.c_str(), row.key, text, iniPath.c_str());
    } else if (row.kind == 2) {
      uint32_t refresh = 0;
      // A refresh always writes 1. A new printer gets 1 only if its printer data holds a
      // PresetRefresh other than 0; a failed read counts as off.
      const bool on = mode == kIniRefresh ||
                      (GetPrinterDataValue(s->printer, &refresh, sizeof refresh, u"PresetRefresh") && refresh != 0);
      IniWriteString(sectionName.c_str(), row.key, on ? u"1" : u"0", iniPath.c_str());
    }
  }
  SavePrinterDataSettings(s, s->printer);
  return 1;
}

// The printer name is ignored; the section comes from the session. Clear blanks all three keys and
// then writes the session's code back if one is in use, reset zeroes the two flags but keeps the
// code text, and save only writes a code in use.
int WriteUserCodeIni(const char16_t*, int mode, SettingsSession* s) {
  char16_t ini[kPathChars] = {};
  const char16_t* section = nullptr;
  if (!UserIni(s, ini, section)) return 0;
  std::u16string name(section);
  if (mode == kUserCodeClear) IniWriteString(name.c_str(), u"UserCodeString", u"", ini);
  if (mode == kUserCodeClear || mode == kUserCodeReset) {
    IniWriteString(name.c_str(), u"UserCode", u"0", ini);
    IniWriteString(name.c_str(), u"UserCodeFIX", u"0", ini);
  }
  if (mode == kUserCodeClear || mode == kUserCodeSave) {
    char16_t code[64] = {};
    ReadSettingString(s, FindSettingById(s, Setting::pdmLogCode), code);
    // The use switch and a non-empty code are both required. With either missing, save changes
    // nothing and clear leaves the keys blank.
    if (GetSetting(s, Setting::pdmLogCodeUse) && code[0]) {
      IniWriteString(name.c_str(), u"UserCode", u"1", ini);
      IniWriteString(name.c_str(), u"UserCodeFIX", u"1", ini);
      IniWriteString(name.c_str(), u"UserCodeString", code, ini);
      // Only a save updates the most recently used code, which sits in a section shared by all
      // printers of this INI.
      if (mode == kUserCodeSave) IniWriteString(kUserCodeSection, u"MRUUserCode", code, ini);
    }
  }
  return 1;
}

int SetPerUserDefaultFolders(HANDLE printer) {
  char16_t ini[kPathChars] = {};
  char16_t section[kPrinterNameChars] = {};
  char16_t folder[kPathChars] = {};
  if (!ExcGetIniFileNameWorker(ini, kPathChars, 1, printer) || !ini[0]) return 0;
  // Leaves the buffer untouched when the printer has no usable name, so the test below relies on
  // the section having started out empty.
  GetConnectionPrinterNameOf(printer, section, kPrinterNameChars);
  if (!section[0] || !GetUserIniFolderOfPrinter(folder, kPathChars, printer) || !folder[0]) return 0;
  char16_t path[kPathChars];
  // A folder F gives F\TMP here and F\PREVIEW below; only the INI texts are written, no folder is
  // created. The first key stays written when the second one fails and the result is 0.
  if (!JoinTexts(path, kPathChars, folder, u"\\TMP") || !IniWriteString(section, u"DrvDefJobMergePath", path, ini))
    return 0;
  return JoinTexts(path, kPathChars, folder, u"\\PREVIEW") && IniWriteString(section, u"DrvDefPreviewPath", path, ini)
             ? 1
             : 0;
}

// A missing key and a key holding 0 both give 0; without a section nothing is read.
int IsIniFlagSet(const char16_t* iniPath, const char16_t* section, const char16_t* key) {
  if (!section) return 0;
  const int value = IniGetInt(section, key, kAbsent, iniPath);
  return value != kAbsent && value != 0 ? 1 : 0;
}

char16_t* MakeDriverRelativePathEx(char16_t* path, uint32_t capacity, SettingsSession* s,
                                   const DRIVER_INFO_3W* info3) {
  // A colon in second place marks a full path, so C:\a.rst stays as it is and a.rst goes under the
  // driver directory.
  if (!path || (path[0] && path[1] == u':')) return path;
  // The path is both input and output, so the join goes to its own buffer and is copied back only
  // on success; otherwise the caller keeps the text it passed.
  char16_t joined[kPathChars] = {};
  const char16_t* done = info3 ? DriverDirFileEx(joined, kPathChars, path, s ? s->printer : nullptr, info3)
                               : DriverDirFile(joined, kPathChars, path, s ? s->printer : nullptr);
  if (done && joined[0]) CopyTextBounded(path, capacity, joined);
  return path;
}

char16_t* MakeDriverRelativePath(char16_t* path, uint32_t capacity, SettingsSession* s) {
  return MakeDriverRelativePathEx(path, capacity, s, nullptr);
}

int ExpandDriverPathDefault(char16_t* path, uint32_t capacity, SettingsSession* s) {
  return ExpandDriverPath(s, path, capacity);
}

}  // namespace hlcs::ui
