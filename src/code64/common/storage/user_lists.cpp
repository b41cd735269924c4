// The user lists of the settings INI: presets, user qualities, stamps and the preset value cache.
#include "storage/user_lists.h"

#include <cstring>

#include "base/memory.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/value_codes.h"
#include "record/value_tables.h"
#include "storage/expand.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/language.h"
#include "storage/paths.h"
#include "storage/printer_name_loan.h"
#include "storage/settings_files.h"
#include "win/kernel.h"

namespace hlcs::core {
namespace {

constexpr uint32_t kPresetFlags = FileFlag::Whole | FileFlag::Preset;  // a preset read from its file
constexpr uint32_t kQualityFlags = FileFlag::Quality;
constexpr uint32_t kQualityFileFlags = FileFlag::LanguageSection | FileFlag::Quality;
constexpr uint32_t kStampFlags = FileFlag::Stamp;
constexpr uint32_t kKeyChars = 48;

int PrinterSectionInt(SettingsSession* s, const char16_t* key) {
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  return ini && section ? IniGetInt(section, key, 0, ini) : 0;
}

void SetUserSetName(SettingsSession* s, const char16_t* key) {
  char16_t nameKey[kKeyChars + 8];
  hlcs_snwprintf(nameKey, kKeyChars + 8, u"%sName", key);
  char16_t name[kPathChars + 1];
  ListValue(s, nameKey, name, kPathChars);
  WriteSettingString(s, FindSettingById(s, Setting::wdmUserSetName), name);
}

// The preset cache's members: the rows of the preset group or the stamp group, in descriptor order.
bool IsCacheMember(const SettingRow& row) {
  return (row.desc->group & 0xcc) != 0 && row.desc->block != RecordBlock::None;
}

uint32_t CacheBlockSize(const SettingsSession* s) {
  uint32_t size = 0;
  for (int i = 0; i < kSettingCount; ++i)
    if (IsCacheMember(s->rows[i])) size += s->rows[i].desc->size;
  return size;
}

// CacheSlotOf - the slot i whose "PresetList" i is the key exactly, or -1.
int CacheSlotOf(const char16_t* key) {
  if (!key) return -1;
  for (int i = 0; i < kPresetSlots; ++i) {
    char16_t name[kKeyChars];
    FormatPresetKey(name, i, 0);
    if (lstrcmpW(name, key) == 0) return i;
  }
  return -1;
}

void CaptureValues(SettingsSession* s, uint8_t* block) {
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = s->rows[i];
    if (!IsCacheMember(row)) continue;
    const uint8_t* field = GetSettingAddress(s, &row);
    if (field) std::memcpy(block, field, row.desc->size);
    block += row.desc->size;
  }
}

// RestoreValues - each member's slice back; a bit setting only its own bit of the word, so that bits sharing a
// word are restored one by one.
void RestoreValues(SettingsSession* s, const uint8_t* block) {
  for (int i = 0; i < kSettingCount; ++i) {
    SettingRow& row = s->rows[i];
    if (!IsCacheMember(row)) continue;
    const unsigned type = row.Type();
    if (IsBitType(type)) {
      const unsigned bit = type - SettingType::Bit0;
      if (bit / 8 < row.desc->size) WriteSetting(s, &row, (block[bit / 8] >> (bit % 8)) & 1u);
    } else if (IsAddressType(type)) {
      WriteSetting(s, &row, reinterpret_cast<uintptr_t>(block));
    } else {
      uint64_t value = 0;
      std::memcpy(&value, block, row.desc->size < sizeof value ? row.desc->size : sizeof value);
      WriteSetting(s, &row, value);
    }
    block += row.desc->size;
  }
}

}  // namespace

void ListValue(SettingsSession* s, const char16_t* key, char16_t* out, uint32_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  if (ini && section && key) IniGetString(section, key, u"", out, size, ini);
}

int GetPresetCount(SettingsSession* s) { return PrinterSectionInt(s, u"Count"); }

void FormatPresetKey(char16_t* buffer, int n, int part) {
  if (!buffer) return;
  hlcs_snwprintf(buffer, kKeyChars, part == 1 ? u"PresetList%dName" : part == 2 ? u"PresetList%dComment" : u"PresetList%d",
                 n);
}

void CheckPresetWatermark(SettingsSession* s) {
  // A watermark names a stored stamp, or it is switched off.
  const uint32_t w = GetSettingCode(s, Setting::pdmWmID);
  if (GetSetting(s, Setting::pdmFuncSelectWaterMark) && w < static_cast<uint32_t>(GetStampCount(s))) {
    const uint32_t kind = GetSettingCode(s, Setting::pdmWmKind);
    if (kind >= 1 && kind <= 3) {
      SelectStamp(s, static_cast<int>(w));
      SetSetting(s, Setting::pdmWmID, w);
    }
  } else {
    SetSetting(s, Setting::pdmFuncSelectWaterMark, 0);
    SetSetting(s, Setting::pdmWmID, 0);
  }
}

int LoadPresetEntry(SettingsSession* s, const char16_t* key) {
  if (!s || !s->work || !s->record) return 0;
  auto* path = static_cast<char16_t*>(AllocZero((kPathChars + 1) * sizeof(char16_t)));
  SetLoadResult(s, LoadResult::Loaded);
  if (path) {
    ListValue(s, key, path, kPathChars);
    if (!path[0]) {
      char16_t first[kKeyChars];
      FormatPresetKey(first, 0, 0);
      ListValue(s, first, path, kPathChars);
    }
    RestoreSettingsFile(s, s->printer, path, kPresetFlags);
    FreeMem(path);
  }
  CheckPresetWatermark(s);
  ManagePresetCache(s, key, kPresetCapture);
  return NotifyModules(s, ModuleEvent::SettingsRefreshed, nullptr);
}

int LoadPresetByIndex(SettingsSession* s, int n) {
  if (n < 0 || n >= kPresetSlots) return 0;
  char16_t key[kKeyChars];
  FormatPresetKey(key, n, 0);
  return LoadPresetEntry(s, key);
}

int ManagePresetCache(SettingsSession* s, const char16_t* key, int op) {
  if (!s || !s->work) return 0;
  uint8_t** slots = s->work->presetCache;
  switch (op) {
    case kPresetForget:
      for (int i = 0; i < kPresetSlots; ++i) slots[i] = nullptr;
      return 0;
    case kPresetFree:
      for (int i = 0; i < kPresetSlots; ++i) {
        FreeMem(slots[i]);
        slots[i] = nullptr;
      }
      return 0;
    case kPresetCapture:
    case kPresetRestore:
      break;
    default:
      return 0;
  }
  const int slot = CacheSlotOf(key);
  if (slot < 0 || !s->record || !s->rows) return 0;
  if (op == kPresetCapture) {
    if (!slots[slot]) slots[slot] = static_cast<uint8_t*>(AllocZero(CacheBlockSize(s) + 1));
    if (slots[slot]) CaptureValues(s, slots[slot]);
    return 0;
  }
  if (!slots[slot]) return 0;
  RestoreValues(s, slots[slot]);
  return 1;
}

int GetUserQualityCount(SettingsSession* s) { return PrinterSectionInt(s, u"QualityCount"); }

void FormatUserQualityKey(char16_t* buffer, int n) {
  if (buffer) hlcs_snwprintf(buffer, kKeyChars, u"QualityList%d", n);
}

int LoadUserQualityByKey(SettingsSession* s, const char16_t* key) {
  if (!s || !s->record || !key) return 0;
  char16_t path[kPathChars + 1];
  ListValue(s, key, path, kPathChars);
  const int loaded = RestoreSettingsFile(s, s->printer, path, kQualityFlags);
  SetUserSetName(s, key);
  return loaded;
}

int LoadUserQualityByIndex(SettingsSession* s, int n) {
  if (n < 0) return 0;
  char16_t key[kKeyChars];
  FormatUserQualityKey(key, n);
  return LoadUserQualityByKey(s, key);
}

int SaveUserQualityByKey(SettingsSession* s, const char16_t* key) {
  if (!s || !s->record || !key) return 0;
  char16_t path[kPathChars + 1];
  ListValue(s, key, path, kPathChars);
  return SaveSettingsFile(s, s->printer, path, kQualityFlags);
}

int SaveUserQualityByIndex(SettingsSession* s, int n) {
  if (n < 0) return 0;
  char16_t key[kKeyChars];
  FormatUserQualityKey(key, n);
  return SaveUserQualityByKey(s, key);
}

int LoadUserQualityFileByIndex(SettingsSession* s, int n) {
  if (!s || !s->record || n < 0) return 0;
  char16_t key[kKeyChars];
  FormatUserQualityKey(key, n);
  char16_t path[kPathChars + 1], rsr[kPathChars + 1] = {}, rsq[kPathChars + 1] = {};
  ListValue(s, key, path, kPathChars);
  MakeRsrName(s, rsr, path, kPathChars);
  MakeRsqName(rsq, rsr, kPathChars);
  const int loaded = RestoreSettingsFile(s, s->printer, rsq, kQualityFileFlags);
  SetUserSetName(s, key);
  return loaded;
}

const char16_t* GetStampSection(SettingsSession* s) { return CopyLanguageCode(s); }

int GetStampCount(SettingsSession* s) {
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetStampSection(s);
  return ini && section ? IniGetInt(section, u"StampCount", 0, ini) : 0;
}

void SetStampCount(SettingsSession* s, int count) {
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetStampSection(s);
  if (!ini || !section) return;
  char16_t text[16];
  hlcs_snwprintf(text, 16, u"%d", count);
  IniWriteString(section, u"StampCount", text, ini);
}

void FormatStampKey(char16_t* buffer, int n, SettingsSession* s) {
  if (!buffer) return;
  const char16_t* code = GetLanguageCode(s);
  hlcs_snwprintf(buffer, 64, u"Stamp%d%s", n, code ? code : u"");
}

int LoadStampSection(SettingsSession* s, const char16_t* section) {
  if (!s || !s->record || !section) return 0;
  PrinterNameLoan loan(s, section);
  return RestoreSettingsFile(s, s->printer, GetUserIniPath(s), kStampFlags);
}

int SaveStampSection(SettingsSession* s, const char16_t* section) {
  if (!s || !s->record || !section) return 0;
  int saved;
  {
    PrinterNameLoan loan(s, section);
    saved = SaveSettingsFile(s, s->printer, GetUserIniPath(s), kStampFlags);
  }
  ManagePresetCache(s, nullptr, kPresetFree);
  return saved;
}

void SelectStamp(SettingsSession* s, int n) {
  if (!s || !s->record) return;
  char16_t section[64];
  FormatStampKey(section, n, s);
  LoadStampSection(s, section);
  SetSetting(s, Setting::pdmWmID, static_cast<uint32_t>(n));
}

void SaveStamp(SettingsSession* s, int n) {
  if (!s || !s->record) return;
  if (n != kScratchStamp && n >= GetStampCount(s)) SetStampCount(s, n + 1);
  SetSetting(s, Setting::pdmWmID, static_cast<uint32_t>(n));
  char16_t section[64];
  FormatStampKey(section, n, s);
  SaveStampSection(s, section);
}

void ReselectStamp(SettingsSession* s) {
  if (!s || !GetSetting(s, Setting::pdmFuncSelectWaterMark)) return;
  if (IsAllowedValue(Setting::pdmWmKind, static_cast<int32_t>(GetSettingCode(s, Setting::pdmWmKind))))
    SelectStamp(s, static_cast<int>(GetSettingCode(s, Setting::pdmWmID)));
}

}  // namespace hlcs::core
