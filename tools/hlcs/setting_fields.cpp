// Settings by field name for the host's commands.
#include "setting_fields.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "devmode/public_fields.h"
#include "host_root.h"
#include "record/access.h"
#include "record/symbols.h"
#include "record/value_codes.h"
#include "model/model_pack.h"
#include "rules/model_lookup.h"
#include "rules/model_refresh.h"
#include "rules/display_strings.h"
#include "setup/control_values.h"
#include "storage/user_lists.h"

namespace hlcs::tool {

using namespace hlcs::core;

namespace {

enum class Unit { TenthMm, HundredthInch, Inch1200, Dots };
constexpr struct {
  uint32_t id;
  Unit unit;
} kSettingUnits[] = {
#define SETTING_UNIT(field, unit) {Setting::field, Unit::unit},
#include "setting_units.def"
#undef SETTING_UNIT
};

// When a public field decides a setting, and the value it makes of it (deciding_fields.def).
enum class Decides { Always, FieldBit, DuplexSwitch, WithoutUserQuality, CollateSwitch };
enum class Makes { OnFor2Or3, Low16, Same, SpeedOrFine, Collates };
struct DecidingField {
  uint32_t setting, field;
  Decides when;
  Makes makes;
  const char* effect;
};
constexpr DecidingField kDecidingFields[] = {
#define DECIDED_BY(setting, field, when, makes, effect) \
  {Setting::setting, Setting::field, Decides::when, Makes::makes, effect},
#include "deciding_fields.def"
#undef DECIDED_BY
};

// The duplex values that print on both sides, the resolutions the speed balance is made for, and the balances.
constexpr int64_t kDuplexLongEdge = 2, kDuplexShortEdge = 3;
constexpr int64_t kFastResolutions[] = {200, 300, 400, 600};
constexpr int64_t kBalanceSpeed = 17, kBalanceFine = 18;
constexpr uint64_t kLow16 = 0xffff;

// A choice whose item's assignments bring a second setting with it (chosen_with.def).
constexpr struct {
  uint32_t chosen, brought;
} kChosenWith[] = {
#define CHOSEN_WITH(chosen, brought) {Setting::chosen, Setting::brought},
#include "chosen_with.def"
#undef CHOSEN_WITH
};

// FieldDecides - whether the session's values let the field decide its setting now.
bool FieldDecides(const SettingsSession* s, uint32_t field, Decides when) {
  const bool bit = (GetSetting(s, Setting::dmFields) & PublicFieldBit(field)) != 0;
  switch (when) {
    case Decides::Always: return true;
    case Decides::FieldBit: return bit;
    case Decides::DuplexSwitch: return bit && GetSetting(s, Setting::wdmCustomFunc0) == 0;
    case Decides::WithoutUserQuality: return GetSetting(s, Setting::pdmUseUserMacro) == 0;
    case Decides::CollateSwitch: return !bit || GetSetting(s, field) == DMCOLLATE_TRUE;
  }
  return false;
}

// DecidingFieldOf - the row of the public field that decides the setting now, or none.
const DecidingField* DecidingFieldOf(const SettingsSession* s, const SettingRow* row) {
  for (const DecidingField& d : kDecidingFields)
    if (d.setting == row->Id() && FieldDecides(s, d.field, d.when) && FindSettingById(s, d.field)) return &d;
  return nullptr;
}

// MadeValue - the value a field makes of the setting it decides: the field's value as its row reads it, and
// whether its bit is in dmFields.
int64_t MadeValue(Makes makes, int64_t field, bool bit) {
  switch (makes) {
    case Makes::OnFor2Or3: return field == kDuplexLongEdge || field == kDuplexShortEdge ? 1 : 0;
    case Makes::Low16: return static_cast<int64_t>(static_cast<uint64_t>(field) & kLow16);
    case Makes::Same: return field;
    case Makes::SpeedOrFine:
      for (int64_t fast : kFastResolutions)
        if (field == fast) return kBalanceSpeed;
      return kBalanceFine;
    case Makes::Collates: return bit && field == DMCOLLATE_TRUE ? 1 : 0;
  }
  return field;
}

// LengthText - a length in its unit as people read it: millimetres, inches or dots.
std::string LengthText(Unit unit, long long v) {
  char text[48];
  const char* sign = v < 0 ? "-" : "";
  const long long a = v < 0 ? -v : v;
  switch (unit) {
    case Unit::TenthMm: snprintf(text, sizeof text, "%s%lld.%lld mm", sign, a / 10, a % 10); break;
    case Unit::HundredthInch: snprintf(text, sizeof text, "%s%lld.%02lld in", sign, a / 100, a % 100); break;
    case Unit::Inch1200: {
      const long long tenths = (a * 254 + 600) / 1200;  // 1/1200 inch in 0.1 mm, rounded
      snprintf(text, sizeof text, "%s%lld.%lld mm", sign, tenths / 10, tenths % 10);
      break;
    }
    case Unit::Dots: snprintf(text, sizeof text, "dots"); break;
  }
  return text;
}

// SymbolName - a value symbol of the tables as a name: a display string's symbol without its "IDS_GROUP_" head, a
// radio button's without the head up to "_RADIO_", a setting value's without the upper-case field name before its
// first "_" ("PDMBIDIRECT_OFF" is "OFF").
std::string SymbolName(const char* symbol) {
  const std::string text = symbol;
  if (const size_t radio = text.find("_RADIO_"); text.rfind("IDC_", 0) == 0 && radio != std::string::npos)
    return text.substr(radio + 7);
  if (text.rfind("IDS_", 0) == 0) {
    const size_t cut = text.find('_', 4);
    return cut == std::string::npos ? text.substr(4) : text.substr(cut + 1);
  }
  const size_t cut = text.find('_');
  if ((text.rfind("PDM", 0) == 0 || text.rfind("WDM", 0) == 0 || text.rfind("DM", 0) == 0) && cut != std::string::npos &&
      cut + 1 < text.size())
    return text.substr(cut + 1);
  return text;
}

// IsResourceSymbol - whether a value's symbol names a resource of the sheets (its code is a resource id).
bool IsResourceSymbol(const char* symbol) {
  for (const char* head : {"IDS_", "IDB_", "IDC_"})
    if (std::strncmp(symbol, head, 4) == 0) return true;
  return false;
}

// SignedValue - a numeric setting's value as printed: signed for the signed types.
int64_t SignedValue(const SettingRow* row, uint64_t v) {
  const unsigned type = row->Type();
  if (type == SettingType::I8 || type == SettingType::I16) return static_cast<int32_t>(v);
  return static_cast<uint32_t>(v);
}

// ListEntryName - the stored name of the entry of the settings INI's preset or user-quality list that a value of
// pdmPresetNo or pdmUserPrintMacro stands for; empty for another setting or an entry with no name. (Their options'
// display strings are the list's INI keys, no names.) *listed says whether the setting is one of the two.
std::string ListEntryName(const SettingsSession* s, const SettingRow* row, int64_t value, bool* listed) {
  char16_t key[64] = {};
  *listed = true;
  if (row->Id() == Setting::pdmPresetNo && value >= 0 && value < kPresetSlots) {
    FormatPresetKey(key, static_cast<int>(value), 1);
  } else if (row->Id() == Setting::pdmUserPrintMacro && value >= kMacroStoredQualityFirst &&
             value <= kMacroStoredQualityLast) {
    FormatUserQualityKey(key, static_cast<int>(value - kMacroStoredQualityFirst));
    std::char_traits<char16_t>::copy(key + std::char_traits<char16_t>::length(key), u"Name", 5);
  } else {
    *listed = row->Id() == Setting::pdmPresetNo || row->Id() == Setting::pdmUserPrintMacro;
    return {};
  }
  char16_t name[256] = {};
  ListValue(const_cast<SettingsSession*>(s), key, name, 256);
  return Narrow(name);
}

}  // namespace

SettingRow* FindSettingByName(const SettingsSession* s, const std::u16string& name) {
  for (int i = 0; i < kSettingCount; ++i) {
    const char16_t* field = GetSettingName(s, s->rows[i].Id());
    if (field && name == field) return &s->rows[i];
  }
  return nullptr;
}

bool IsShown(const SettingRow* row) { return ListSlotIndex(row->Id()) < 0; }

std::string SettingValueText(const SettingsSession* s, const SettingRow* row) {
  unsigned type = row->Type();
  if (IsAddressType(type)) {
    char16_t text[1025] = {};
    ReadSettingString(s, row, text);
    return Narrow(text);
  }
  uint64_t v = ReadSetting(s, row);
  if (type == SettingType::I8 || type == SettingType::I16) return std::to_string(static_cast<int32_t>(v));
  return std::to_string(static_cast<uint32_t>(v));
}

std::string SettingValueName(const SettingsSession* s, const SettingRow* row) {
  return IsAddressType(row->Type()) ? std::string() : ValueNameOf(s, row, ReadSetting(s, row));
}

std::string ValueNameOf(const SettingsSession* s, const SettingRow* row, uint64_t raw) {
  if (IsAddressType(row->Type())) return {};
  const int64_t value = SignedValue(row, raw);
  for (const auto& u : kSettingUnits)
    if (u.id == row->Id()) return LengthText(u.unit, value);
  // A switch of the model: on or off.
  if (ModelItemRef item = GetItemNode(s, row->Id()); item && OptionLayoutOf(ItemTypeFlags(item)) == OptionLayout::kBoolean)
    return raw == 0 ? "off" : raw == 1 ? "on" : "";
  // A value of the tables: the row of its model code whose stored value it is; bit-field rows name bits, not values.
  bool listed = false;
  if (std::string name = ListEntryName(s, row, value, &listed); listed) return name;
  const uint32_t code = MapValueToCode(s, row, static_cast<uint32_t>(raw));
  const ValueName* name = FindSessionValueName(s, row->Id(), code);
  return name && name->stored == value ? CodeName(s, row->Id(), code) : std::string();
}

std::string CodeName(const SettingsSession* s, uint32_t settingId, uint32_t code) {
  const ValueName* name = FindSessionValueName(s, settingId, code);
  if (!name || name->kind != 1 || !name->symbol || std::strncmp(name->symbol, "BF_", 3) == 0) return {};
  // A value of a resource symbol (a display string, a picture, a button) is shown by the text the sheets' settings
  // list shows for it, where the resource library has one.
  if (IsResourceSymbol(name->symbol)) {
    char16_t text[128] = {};
    if (LoadDisplayString(s, hlcs::ui::ValueStringId(code), text, 128) > 0) return Narrow(text);
  }
  return SymbolName(name->symbol);
}

std::string NamedValue(const SettingsSession* s, const SettingRow* row, uint64_t raw) {
  const std::string value = std::to_string(SignedValue(row, raw)), name = ValueNameOf(s, row, raw);
  return name.empty() || name == value ? value : value + " (" + name + ")";
}

std::string ShownText(uint32_t setting, const std::string& text) {
  return IsSecretSetting(setting) && !text.empty() ? "****" : text;
}

std::string NamedValueText(const SettingsSession* s, const SettingRow* row, const std::string& note) {
  const std::string value = ShownText(row->Id(), SettingValueText(s, row)), name = SettingValueName(s, row);
  std::string bracket = name == value ? "" : name;
  if (!note.empty()) bracket += (bracket.empty() ? "" : "; ") + note;
  return bracket.empty() ? value : value + " (" + bracket + ")";
}

std::string FieldValueText(const SettingsSession* s, const SettingRow* row, const std::string& note) {
  return Narrow(GetSettingName(s, row->Id())) + "=" + NamedValueText(s, row, note);
}

void ShowSetting(const SettingsSession* s, const SettingRow* row, const std::string& note) {
  printf("%s\n", FieldValueText(s, row, note).c_str());
}

void ShowRepair(const SettingsSession* s, const SettingRow* row, const std::string& given, const std::string& cause) {
  fprintf(stderr, "%s: %s -> %s%s%s\n", Narrow(GetSettingName(s, row->Id())).c_str(),
          ShownText(row->Id(), given).c_str(), NamedValueText(s, row).c_str(), cause.empty() ? "" : ", as ",
          cause.c_str());
}

namespace {

// MadeBy - the value the deciding field makes of its setting now.
int64_t MadeBy(const SettingsSession* s, const DecidingField& d) {
  const SettingRow* field = FindSettingById(s, d.field);
  const bool bit = (GetSetting(s, Setting::dmFields) & PublicFieldBit(d.field)) != 0;
  return MadeValue(d.makes, SignedValue(field, ReadSetting(s, field)), bit);
}

}  // namespace

bool FieldMadeValue(const SettingsSession* s, const SettingRow* row, int64_t* made) {
  const DecidingField* d = DecidingFieldOf(s, row);
  if (d) *made = MadeBy(s, *d);
  return d != nullptr;
}

std::string DecidingFieldText(const SettingsSession* s, const SettingRow* row) {
  const DecidingField* d = DecidingFieldOf(s, row);
  if (!d || MadeBy(s, *d) != SignedValue(row, ReadSetting(s, row))) return {};
  return FieldValueText(s, FindSettingById(s, d->field)) + " decides it: " + d->effect;
}

void ShowUnused(const SettingsSession* s, const SettingRow* row, const std::string& given) {
  fprintf(stderr, "%s: %s is not used by the job, which prints %s\n", Narrow(GetSettingName(s, row->Id())).c_str(),
          ShownText(row->Id(), given).c_str(), NamedValueText(s, row).c_str());
}

bool ParseNumber(const std::string& text, uint32_t* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = strtoll(text.c_str(), &end, 0);
  if (errno || *end || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX)) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

bool ParseFieldChanges(const SettingsSession* s, const std::vector<std::string>& pairs, std::vector<FieldChange>* out,
                       std::string* why) {
  for (const std::string& p : pairs) {
    size_t eq = p.find('=');
    std::string field = p.substr(0, eq), value = eq == std::string::npos ? "" : p.substr(eq + 1);
    std::u16string wide;
    Wide(field, &wide);
    SettingRow* row = FindSettingByName(s, wide);
    uint32_t number = 0;
    if (!row || !IsShown(row)) *why = "no setting named '" + field + "'";
    else if (row->Block() != RecordBlock::Devmode) *why = "'" + field + "' is not a field of the DEVMODE";
    else if (!IsAddressType(row->Type()) && !ParseNumber(value, &number))
      *why = "'" + value + "' is not a number for '" + field + "'";
    else {
      out->push_back({row, value});
      continue;
    }
    return false;
  }
  return true;
}

bool KeptAsGiven(const SettingsSession* s, const FieldChange& change) {
  if (IsAddressType(change.row->Type())) return SettingValueText(s, change.row) == change.value;
  uint32_t given = 0;
  if (!ParseNumber(change.value, &given)) return false;
  const uint64_t kept = ReadSetting(s, change.row);
  // A 32-bit field keeps a negative number as its bits; a narrower one keeps what it reads back.
  if (change.row->Size() >= 4) return static_cast<uint32_t>(kept) == given;
  const int64_t asGiven = change.value[0] == '-' ? static_cast<int64_t>(static_cast<int32_t>(given)) : given;
  return SignedValue(change.row, kept) == asGiven;
}

void FieldNumbers(const SettingRow* row, long long* lo, long long* hi) {
  const unsigned type = row->Type();
  *lo = INT32_MIN, *hi = UINT32_MAX;
  if (IsBitType(type)) *lo = 0, *hi = 1;
  else if (type == SettingType::I8) *lo = INT8_MIN, *hi = INT8_MAX;
  else if (type == SettingType::U8) *lo = 0, *hi = UINT8_MAX;
  else if (type == SettingType::I16) *lo = INT16_MIN, *hi = INT16_MAX;
  else if (type == SettingType::U16) *lo = 0, *hi = UINT16_MAX;
}

bool IsDecimalText(const std::string& text) {
  const size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  return text.size() > digits && text.size() <= digits + 10 &&
         text.find_first_not_of("0123456789", digits) == std::string::npos;
}

bool FitsSettingField(const SettingRow* row, const std::string& text) {
  const unsigned type = row->Type();
  if (IsAddressType(type)) return text.size() < row->Size() / (IsWideTextType(type) ? 2 : 1);
  if (!IsDecimalText(text)) return false;
  const long long v = strtoll(text.c_str(), nullptr, 10);
  long long lo = 0, hi = 0;
  FieldNumbers(row, &lo, &hi);
  return v >= lo && v <= hi;
}

void WriteChange(SettingsSession* s, const FieldChange& change) {
  if (IsAddressType(change.row->Type())) {
    std::u16string text;
    Wide(change.value, &text);  // checked with the arguments
    WriteSettingString(s, change.row, text.c_str());
    return;
  }
  uint32_t v = 0;
  ParseNumber(change.value, &v);
  WriteSetting(s, change.row, v);
}

SettingsRecord* RecordWithChanges(SettingsSession* s, const std::vector<FieldChange>& changes) {
  SettingsRecord* copy = AllocRecord();
  if (!copy) return nullptr;
  *copy = *s->record;
  SettingsRecord* current = s->record;
  s->record = copy;
  uint32_t fields = static_cast<uint32_t>(GetSetting(s, Setting::dmFields));
  for (const FieldChange& c : changes) {
    WriteChange(s, c);
    fields |= PublicFieldBit(c.row->Id());
  }
  // A choice given without the setting it brings takes it as the sheets do when the choice is made.
  for (const auto& b : kChosenWith) {
    bool chosen = false, brought = false;
    for (const FieldChange& c : changes) {
      chosen = chosen || c.row->Id() == b.chosen;
      brought = brought || c.row->Id() == b.brought;
    }
    if (chosen && !brought) ApplySettingItemAssignments(s, b.chosen);
  }
  SetSetting(s, Setting::dmFields, fields);
  s->record = current;
  return copy;
}

}  // namespace hlcs::tool
