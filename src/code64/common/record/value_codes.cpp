// Value codes: the stored values of a setting and the model codes they stand for, in the list in force.
#include "record/value_codes.h"

#include "record/access.h"
#include "record/setting_readers.h"

namespace hlcs::core {

int IsLandscapeSheet(const SettingsSession* s) {
  const int o = static_cast<int32_t>(ReadCachedSetting(s, Reader::dmOrientation));
  const uint32_t nup = static_cast<uint32_t>(ReadCachedSetting(s, Reader::pdmNUPType));
  if (ReadCachedSetting(s, Reader::pdmFuncSelectNup) == 1 && nup >= 1 && nup <= 18) return o == 1;
  if (ReadCachedSetting(s, Reader::pdmFuncSelectDuplex) == 1 &&
      static_cast<uint32_t>(ReadCachedSetting(s, Reader::pdmDuplexType)) > 16)
    return o == 1;
  return o != 1;
}

namespace {

// ChosenList - the value-code list in force for a row (the second list for four settings by orientation).
const ValueCode* ChosenList(const SettingsSession* s, const SettingRow* row) {
  if (!row || !row->codes) return nullptr;
  const ValueCode* list = row->codes;
  uint32_t id = row->Id();
  bool second = ((id == Setting::pdmNUPType || id == Setting::pdmDuplexType) &&
                 GetSetting(s, Setting::dmOrientation) == DMORIENT_LANDSCAPE) ||
                ((id == Setting::pdmPunchType || id == Setting::pdmStapleType) && IsLandscapeSheet(s) == 1);
  if (second) {
    while (list->code != 0) ++list;
    ++list;
  }
  return list;
}

}  // namespace

uint32_t MapValueToCode(const SettingsSession* s, const SettingRow* row, uint32_t value) {
  for (const ValueCode* e = ChosenList(s, row); e && e->code; ++e)
    if (e->value == value && e->code != kCodeNotOffered) return e->code;
  return value;
}

// MapCodeToValue - the stored value of a model code in the list in force. A setting with a list per
// orientation also finds a code of the other orientation's list (same value, named for the other page),
// so that such a code is never stored as a value. Otherwise the code itself.
uint32_t MapCodeToValue(const SettingsSession* s, const SettingRow* row, uint32_t code) {
  uint16_t c = static_cast<uint16_t>(code);
  const ValueCode* chosen = ChosenList(s, row);
  for (const ValueCode* e = chosen; e && e->code; ++e)
    if (e->code == c) return e->value;
  if (chosen && HasOrientationLists(row->Id())) {
    const ValueCode* other = row->codes;
    if (other == chosen) {
      while (other->code != 0) ++other;
      ++other;
    }
    for (const ValueCode* e = other; e->code; ++e)
      if (e->code == c && e->code != kCodeNotOffered) return e->value;
  }
  return code;
}

int IsValueSelectable(const SettingsSession* s, const SettingRow* row, uint32_t value) {
  return FindSelectableValue(s, row, value) ? 1 : 0;
}

const ValueCode* FindSelectableValue(const SettingsSession* s, const SettingRow* row, uint32_t value) {
  for (const ValueCode* e = ChosenList(s, row); e && e->code; ++e)
    if (e->value == value && e->code != kCodeNotOffered) return e;
  return nullptr;
}

uint32_t ReadSettingCode(const SettingsSession* s, const SettingRow* row) {
  return MapValueToCode(s, row, static_cast<uint32_t>(ReadSetting(s, row)));
}
uint32_t GetSettingCode(const SettingsSession* s, uint32_t id, SettingRow** outRow) {
  SettingRow* row = FindSettingById(s, id);
  if (outRow) *outRow = row;
  return row ? ReadSettingCode(s, row) : 0;
}
uint64_t WriteSettingCode(SettingsSession* s, SettingRow* row, uint32_t code) {
  // A text or area field is written from an address, which a model code never is.
  if (row && IsAddressType(row->Type()) && ListSlotIndex(row->Id()) < 0) return 0;
  return WriteSetting(s, row, MapCodeToValue(s, row, code));
}
uint64_t SetSettingCode(SettingsSession* s, uint32_t id, uint32_t code) {
  return WriteSettingCode(s, FindSettingById(s, id), code);
}

}  // namespace hlcs::core
