// Value codes: the stored values of a setting and the model codes they stand for, in the list in force.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;
struct SettingRow;
struct ValueCode;

uint32_t MapValueToCode(const SettingsSession* s, const SettingRow* row, uint32_t value);
uint32_t MapCodeToValue(const SettingsSession* s, const SettingRow* row, uint32_t code);
int IsValueSelectable(const SettingsSession* s, const SettingRow* row, uint32_t value);
// FindSelectableValue - the entry of the list in force that MapValueToCode maps the value by, or none.
const ValueCode* FindSelectableValue(const SettingsSession* s, const SettingRow* row, uint32_t value);
uint32_t ReadSettingCode(const SettingsSession* s, const SettingRow* row);
uint32_t GetSettingCode(const SettingsSession* s, uint32_t id, SettingRow** outRow = nullptr);
uint64_t WriteSettingCode(SettingsSession* s, SettingRow* row, uint32_t code);
uint64_t SetSettingCode(SettingsSession* s, uint32_t id, uint32_t code);
// IsLandscapeSheet - 1 when the printed sheet lies landscape: the page turned once by a two-up layout or a
// booklet. The punch and staple lists follow it.
int IsLandscapeSheet(const SettingsSession* s);

}  // namespace hlcs::core
