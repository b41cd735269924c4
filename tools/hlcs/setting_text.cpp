// Settings as the host command prints them.
#include "setting_text.h"

#include <cstdio>

#include "host_root.h"
#include "record/access.h"
#include "record/record.h"

namespace hlcs::tool {

using namespace core;

bool IsShownSetting(const SettingRow* row) { return ListSlotIndex(row->Id()) < 0; }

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

}  // namespace hlcs::tool
