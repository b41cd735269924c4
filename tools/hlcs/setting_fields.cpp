// Settings by field name for the host's commands.
#include "setting_fields.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/memory.h"
#include "devmode/public_fields.h"
#include "host_root.h"
#include "record/access.h"

namespace hlcs::tool {

using namespace hlcs::core;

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
  if (type == kTypeI8 || type == kTypeI16) return std::to_string(static_cast<int32_t>(v));
  return std::to_string(static_cast<uint32_t>(v));
}

void ShowSetting(const SettingsSession* s, const SettingRow* row) {
  printf("%s=%s\n", Narrow(GetSettingName(s, row->Id())).c_str(), SettingValueText(s, row).c_str());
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
    else if (row->Block() != 1) *why = "'" + field + "' is not a field of the DEVMODE";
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

SettingsRecord* RecordWithChanges(SettingsSession* s, const std::vector<FieldChange>& changes) {
  SettingsRecord* copy = AllocRecord();
  if (!copy) return nullptr;
  *copy = *s->record;
  SettingsRecord* current = s->record;
  s->record = copy;
  uint32_t fields = static_cast<uint32_t>(GetSetting(s, Setting::dmFields));
  for (const FieldChange& c : changes) {
    if (IsAddressType(c.row->Type())) {
      std::u16string text;
      Wide(c.value, &text);  // checked with the arguments
      WriteSettingString(s, c.row, text.c_str());
    } else {
      uint32_t v = 0;
      ParseNumber(c.value, &v);
      WriteSetting(s, c.row, v);
    }
    fields |= PublicFieldBit(c.row->Id());
  }
  SetSetting(s, Setting::dmFields, fields);
  s->record = current;
  return copy;
}

}  // namespace hlcs::tool
