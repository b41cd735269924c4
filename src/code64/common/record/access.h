// Reading and writing settings by id: descriptor rows, field addresses, typed values, texts and the session words.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

SettingsRecord* GetSettingsRecord(const SettingsSession* s);
uint8_t* GetPrivateDevmodeBytes(const SettingsSession* s);
uint8_t* GetSecondBlock(const SettingsSession* s);
uint8_t* GetThirdBlock(const SettingsSession* s);

// FindSettingById - the session's row of a setting id, or nullptr; inline, as every read and write by id asks it.
inline SettingRow* FindSettingById(const SettingsSession* s, uint32_t id) {
  if (!s || !s->rows) return nullptr;
  const int i = SettingIndex(id);
  return i < 0 ? nullptr : &s->rows[i];
}
SettingRow* FindSettingByKey(const SettingsSession* s, int key);
const char16_t* GetSettingName(const SettingsSession* s, uint32_t id);

uint8_t* GetSettingAddress(const SettingsSession* s, const SettingRow* row);
uint8_t* GetSavedSettingAddress(const SettingsSession* s, const SettingRow* row);
uint8_t* GetDefaultSettingAddress(const SettingsSession* s, const SettingRow* row);

// Reads give an integer, or the field's address for text and raw types, or the pointer of a list id.
uint64_t ReadSetting(const SettingsSession* s, const SettingRow* row);
uint64_t ReadSavedSetting(const SettingsSession* s, const SettingRow* row);
uint64_t ReadDefaultSetting(const SettingsSession* s, const SettingRow* row);
uint64_t GetSetting(const SettingsSession* s, uint32_t id, SettingRow** outRow = nullptr);
uint64_t GetSavedSetting(const SettingsSession* s, uint32_t id, SettingRow** outRow = nullptr);
uint64_t GetDefaultSetting(const SettingsSession* s, uint32_t id, SettingRow** outRow = nullptr);

// WriteSetting - stores a value (for text and raw types the address of at least size bytes; 0 clears),
// marks the row, sets the dirty flag, mirrors pdmScaleH, raises the row's change groups.
// Returns the new change word when groups were raised, else 0.
uint64_t WriteSetting(SettingsSession* s, SettingRow* row, uint64_t value);
uint64_t SetSetting(SettingsSession* s, uint32_t id, uint64_t value);
uint64_t WriteSavedSetting(SettingsSession* s, SettingRow* row, uint64_t value);
uint64_t SetSavedSetting(SettingsSession* s, uint32_t id, uint64_t value);
// CopySettingValue - the setting's value in record `from` written into record `to` as it stands (a text or raw field
// whole, a bit alone), with no mark, dirty flag or change group: nothing of a session changes. A list id, whose
// pointer a record owns, is not copied.
void CopySettingValue(const SettingRow* row, SettingsRecord* from, SettingsRecord* to);

// Texts: the buffer of ReadSettingString holds at least size characters.
uint8_t* ReadSettingString(const SettingsSession* s, const SettingRow* row, char16_t* buffer);
uint8_t* WriteSettingString(SettingsSession* s, SettingRow* row, const char16_t* text);

uint32_t RaiseChangeFlags(SettingsSession* s, uint32_t bits);
uint32_t GetChangeFlags(const SettingsSession* s);
void ClearChangeFlags(SettingsSession* s, uint32_t mask);
void SetLoadResult(SettingsSession* s, uint32_t value);
uint32_t GetLoadResult(const SettingsSession* s);

}  // namespace hlcs::core
