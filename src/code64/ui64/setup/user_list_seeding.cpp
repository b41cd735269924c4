// The custom sizes and stamps of a printer's settings INI: seeded from the model INI, checked and repaired, and
// single entries loaded from the model INI or another settings file. Counts read from a file are bounded by what
// the lists can hold, so a damaged file cannot make a walk run long.
#include "setup/user_list_seeding.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/wide_text.h"
#include "core_variant.h"
#include "record/access.h"
#include "record/history.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "rules/custom_sizes.h"
#include "setup/data_folder.h"
#include "setup/display_defaults.h"
#include "setup/driver_paths.h"
#include "storage/files.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/printer_info.h"
#include "storage/printer_name_loan.h"
#include "storage/settings_files.h"
#include "storage/user_lists.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint32_t kValueChars = 260;
constexpr uint32_t kSectionChars = 64;
constexpr int kAbsentVersion = 0xffff;
constexpr int kModelFreeSizes = 10;

constexpr uint32_t kFreeSizeFields[] = {
#define FREE_SIZE_FIELD(id) Setting::id,
#define STAMP_FIELD(id, kind)
#include "setup/tables/list_fields.def"
#undef FREE_SIZE_FIELD
#undef STAMP_FIELD
};
struct StampField {
  uint32_t id;
  uint32_t kind;  // the stamp kind the field is needed for, 0 for every kind
};
constexpr StampField kStampFields[] = {
#define FREE_SIZE_FIELD(id)
#define STAMP_FIELD(id, kind) {Setting::id, kind},
#include "setup/tables/list_fields.def"
#undef FREE_SIZE_FIELD
#undef STAMP_FIELD
};

// The files and names a list step works with, copied out of the session's buffers that later calls reuse.
struct ListPaths {
  std::u16string modelIni, settingsIni, language, printer;
  bool ok = false;
};

ListPaths PathsOf(SettingsSession* s) {
  ListPaths p;
  if (!s || !s->work) return p;
  DRIVER_INFO_3W info3{};
  const DRIVER_INFO_3W* driver = SessionDriverInfo(s, &info3) ? &info3 : nullptr;
  PRINTER_INFO_2W info2{};
  const PRINTER_INFO_2W* printer = SessionPrinterInfo(s, &info2) ? &info2 : nullptr;
  auto take = [](const char16_t* t) { return std::u16string(t ? t : u""); };
  p.modelIni = take(GetModelIniPathEx(s, driver));
  p.settingsIni = take(GetUserIniPathEx(s, printer, driver));
  p.printer = take(GetPrinterSectionName(s, printer));
  p.language = take(GetStampSection(s));
  p.ok = !p.modelIni.empty() && !p.settingsIni.empty() && !p.printer.empty() && !p.language.empty();
  return p;
}

std::u16string ReadValue(const std::u16string& ini, const char16_t* section, const char16_t* key) {
  char16_t text[kValueChars] = {};
  IniGetString(section, key, u"", text, kValueChars, ini.c_str());
  return text;
}

int ReadCount(const std::u16string& ini, const std::u16string& section, const char16_t* key, int most) {
  return std::clamp(IniGetInt(section.c_str(), key, 0, ini.c_str()), 0, most);
}

std::u16string Decimal(int value) {
  const std::string d = std::to_string(value);
  return std::u16string(d.begin(), d.end());
}

std::u16string FreeSizeSection(SettingsSession* s, int n) {
  char16_t section[kSectionChars];
  FormatFreeSizeKey(section, n, s);
  return section;
}

std::u16string StampSection(SettingsSession* s, int n) {
  char16_t section[kSectionChars];
  FormatStampKey(section, n, s);
  return section;
}

// Copies one entry's fields from the model to the target, each written even when empty; the entry's "RstVersion"
// only when the model gives one.
template <class Ids>
void CopyEntry(SettingsSession* s, const std::u16string& from, const std::u16string& to, const std::u16string& section,
               const Ids& ids) {
  const std::u16string version = ReadValue(from, section.c_str(), u"RstVersion");
  if (!version.empty()) IniWriteString(section.c_str(), u"RstVersion", version.c_str(), to.c_str());
  for (uint32_t id : ids) {
    const char16_t* key = GetSettingName(s, id);
    if (!key) continue;
    IniWriteString(section.c_str(), key, ReadValue(from, section.c_str(), key).c_str(), to.c_str());
  }
}

void NotifyListCopy(SettingsSession* s, const std::u16string& model, const std::u16string& target, int keep) {
  CmmIniCopyParameter parameter{model.c_str(), target.c_str(), keep};
  NotifyModules(s, ModuleEvent::CmmIniCopy, &parameter);
}

// A custom size of the settings INI that has width, length, tray and orientation (the name may be empty).
bool FreeSizeComplete(SettingsSession* s, const std::u16string& ini, int n) {
  const std::u16string section = FreeSizeSection(s, n);
  for (uint32_t id : kFreeSizeFields) {
    const char16_t* key = GetSettingName(s, id);
    if (id == Setting::wdmFreeSizeName || !key) continue;
    if (ReadValue(ini, section.c_str(), key).empty()) return false;
  }
  return true;
}

// A stamp of the settings INI with a value for every field its kind needs.
bool StampComplete(SettingsSession* s, const std::u16string& ini, int n) {
  const std::u16string section = StampSection(s, n);
  uint32_t kind = 0;
  for (const StampField& f : kStampFields) {
    const char16_t* key = GetSettingName(s, f.id);
    if (!key) continue;
    const std::u16string value = ReadValue(ini, section.c_str(), key);
    if (f.id == Setting::pdmWmKind) kind = static_cast<uint32_t>(IniGetInt(section.c_str(), key, 0, ini.c_str()));
    if (value.empty() && (f.kind == 0 || f.kind == kind)) return false;
  }
  return true;
}

// Reads one entry's group from an INI into the session, the section lent to the session for the transfer.
int LoadEntry(SettingsSession* s, const std::u16string& ini, const char16_t* section, uint32_t group) {
  if (!s || !s->record || !section || ini.empty()) return 0;
  PrinterNameLoan loan(s, section);
  if (group == FileFlag::CustomSize)
    for (uint32_t id : {Setting::wdmFreeSizeName, Setting::wdmFreeSizeWidth, Setting::wdmFreeSizeLength})
      WriteSetting(s, FindSettingById(s, id), 0);
  return RestoreSettingsFile(s, s->printer, ini.c_str(), group);
}

std::u16string ModelIniOf(SettingsSession* s) {
  DRIVER_INFO_3W info3{};
  const char16_t* path = s ? GetModelIniPathEx(s, SessionDriverInfo(s, &info3) ? &info3 : nullptr) : nullptr;
  return path ? path : u"";
}

}  // namespace

int IsRstVersionOutdated(const char16_t* iniPath, int* missing, SettingsSession* s) {
  const char16_t* language = GetStampSection(s);
  if (!iniPath || !language || !s->modelInfo) return 1;
  const int version = IniGetInt(language, u"RstVersion", kAbsentVersion, iniPath);
  if (version == kAbsentVersion) {
    if (missing) *missing = 1;
    return 1;
  }
  return version / 100 != static_cast<int>(s->modelInfo->Int(ModelSlot::SettingsIniVersion)) / 100 ? 1 : 0;
}

int SeedUserLists(const char16_t* targetIni, const char16_t* modelIni, SettingsSession* s,
                  const PRINTER_INFO_2W* info2) {
  if (!s || !targetIni || !modelIni) return 0;
  const std::u16string target(targetIni), model(modelIni);
  int missing = 0;
  if (FileExists(targetIni) && !IsRstVersionOutdated(targetIni, &missing, s)) {
    NotifyListCopy(s, model, target, 1);
    return 1;
  }
  const char16_t* printer = GetPrinterSectionName(s, info2);
  const char16_t* languageCode = GetStampSection(s);
  if (!printer || !printer[0] || !languageCode || !languageCode[0]) return 0;
  const std::u16string language(languageCode);
  const int sizes = ReadCount(model, language, u"FreeSizeCount", GetCustomSizeSlotCount(s));
  IniWriteString(language.c_str(), u"FreeSizeCount", Decimal(sizes).c_str(), target.c_str());
  for (int i = 0; i < sizes; ++i) CopyEntry(s, model, target, FreeSizeSection(s, i), kFreeSizeFields);
  const int stamps = ReadCount(model, language, u"StampCount", kMaxStampEntries);
  IniWriteString(language.c_str(), u"StampCount", Decimal(stamps).c_str(), target.c_str());
  std::vector<uint32_t> stampIds;
  for (const StampField& f : kStampFields) stampIds.push_back(f.id);
  for (int i = 0; i < stamps; ++i) CopyEntry(s, model, target, StampSection(s, i), stampIds);
  NotifyListCopy(s, model, target, 0);
  for (const char16_t* key :
       {u"RstVersion", u"bIsBIDISupportForHLCSModel", u"bIsBIDISupportForHLCSFont", u"bIsBIDISupportForHLCS"})
    IniWriteString(language.c_str(), key, ReadValue(model, language.c_str(), key).c_str(), target.c_str());
  return 1;
}

int CopyRstVersionEntry(const char16_t* targetIni, const char16_t* modelIni, SettingsSession* s) {
  const char16_t* language = GetStampSection(s);
  if (!targetIni || !modelIni || !language) return 0;
  const std::u16string section(language);
  return IniWriteString(section.c_str(), u"RstVersion", ReadValue(modelIni, section.c_str(), u"RstVersion").c_str(),
                        targetIni)
             ? 1
             : 0;
}

int CopyPrinterInformationEntry(int, const char16_t* targetIni, const char16_t* sourceIni) {
  if (!targetIni || !sourceIni) return 0;
  IniWriteString(u"PrinterInformation", u"TALVOINFO",
                 ReadValue(sourceIni, u"PrinterInformation", u"TALVOINFO").c_str(), targetIni);
  return 1;
}

int CopyDefaultRstFreeSizes(const char16_t* targetIni, int, SettingsSession* s, const DRIVER_INFO_3W* info3,
                            int mode) {
  char16_t rst[kPathChars] = {};
  if (!targetIni || !s || !GetModelDefaultRstEx(rst, s, info3)) return 0;
  MakeDriverRelativePathEx(rst, kPathChars, s, info3);
  const char16_t* languageCode = GetStampSection(s);
  if (!languageCode) return 0;
  const std::u16string target(targetIni), source(rst), language(languageCode);
  const int sizes = ReadCount(target, language, u"FreeSizeCount", GetCustomSizeSlotCount(s));
  for (int i = 0; i < sizes; ++i) {
    const std::u16string section = FreeSizeSection(s, i);
    for (uint32_t id : kFreeSizeFields) {
      const char16_t* key = GetSettingName(s, id);
      if (!key) continue;
      const std::u16string value = ReadValue(source, section.c_str(), key);
      if (!value.empty()) IniWriteString(section.c_str(), key, value.c_str(), target.c_str());
    }
  }
  const int marked = WriteIniKeepingFileTime(u"BatchInstallDone", u"BatchInstallDone", u"1", targetIni, mode);
  return mode == 1 && !marked ? 0 : 1;
}

int GetModelStampCount(SettingsSession* s) {
  const char16_t* language = GetStampSection(s);
  const std::u16string model = ModelIniOf(s);
  return language && !model.empty() ? ReadCount(model, language, u"StampCount", kMaxStampEntries) : 0;
}

int GetModelFreeSizeCount(SettingsSession* s) {
  const char16_t* language = GetStampSection(s);
  const std::u16string model = ModelIniOf(s);
  if (!language || model.empty()) return 0;
  return IniGetInt(language, u"FreeSizeCount", 0, model.c_str()) == kModelFreeSizes ? kModelFreeSizes : 0;
}

void SetFreeSizeCount(SettingsSession* s, int count) {
  const ListPaths p = PathsOf(s);
  if (p.settingsIni.empty() || p.language.empty()) return;
  IniWriteString(p.language.c_str(), u"FreeSizeCount", Decimal(count).c_str(), p.settingsIni.c_str());
}

int LoadFreeSizeFromModel(SettingsSession* s, const char16_t* section) {
  return LoadEntry(s, ModelIniOf(s), section, FileFlag::CustomSize);
}

int LoadFreeSizeFromModelByIndex(SettingsSession* s, int n) {
  return LoadFreeSizeFromModel(s, FreeSizeSection(s, n).c_str());
}

int LoadStampFromModel(SettingsSession* s, const char16_t* section) {
  return LoadEntry(s, ModelIniOf(s), section, FileFlag::Stamp);
}

int LoadStampFromModelByIndex(SettingsSession* s, int n) { return LoadStampFromModel(s, StampSection(s, n).c_str()); }

int LoadStampFromFile(const char16_t* iniPath, int, const char16_t* section, SettingsSession* s) {
  return LoadEntry(s, iniPath ? iniPath : u"", section, FileFlag::Stamp);
}

int LoadStampFromFileByIndex(const char16_t* iniPath, int reserved, int n, SettingsSession* s) {
  return LoadStampFromFile(iniPath, reserved, StampSection(s, n).c_str(), s);
}

int GetStampCountOf(const char16_t* iniPath, const char16_t* section, SettingsSession*) {
  if (!iniPath || !section) return 0;
  return std::clamp(IniGetInt(section, u"StampCount", 0, iniPath), 0, kMaxStampEntries);
}

int RepairUserListsFromModel(SettingsSession* s) {
  const ListPaths p = PathsOf(s);
  if (!p.ok) return 0;
  // Custom sizes: entries that are complete are kept; the others come from the model when it has its ten.
  const int slots = GetCustomSizeSlotCount(s);
  bool sizesBroken = false;
  for (int i = 0; i < slots && !sizesBroken; ++i) sizesBroken = !FreeSizeComplete(s, p.settingsIni, i);
  if (sizesBroken) {
    const int model = GetModelFreeSizeCount(s);
    PushSettingsHistory(s);
    if (model) SetFreeSizeCount(s, model);  // without the model's list the count stays as it is
    for (int i = 0; i < model; ++i) {
      if (FreeSizeComplete(s, p.settingsIni, i)) continue;
      LoadFreeSizeFromModelByIndex(s, i);
      SaveCustomSize(s, i);
    }
    PopSettingsHistory(s, 1);
  }
  // Stamps.
  const int have = std::clamp(GetStampCount(s), -1, kMaxStampEntries);
  const int model = GetModelStampCount(s);
  bool stampsBroken = have <= 0;
  for (int i = 0; i < have && !stampsBroken; ++i) stampsBroken = !StampComplete(s, p.settingsIni, i);
  if (stampsBroken) {
    PushSettingsHistory(s);
    int count = std::max(have, 0);
    if (count < model) {
      SetStampCount(s, model);
      count = model;
    }
    for (int i = 0; i < count; ++i) {
      LoadStampFromModelByIndex(s, i < model ? i : 0);
      SelectStamp(s, i);
      SaveStamp(s, i);
    }
    PopSettingsHistory(s, 1);
  }
  return 1;
}

}  // namespace hlcs::ui
