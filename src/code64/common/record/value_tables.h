// The core's constant tables: resolution codes, allowed values, value lists, setting controls, custom media,
// after-change commands and special trays, with their lookups.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct ResolutionRow { int16_t code; uint16_t horizontal; uint16_t vertical; };
struct AllowedValueRow { uint32_t settingId; uint32_t count; const int32_t* values; uint32_t source; };
struct ValueListRow { int16_t key; uint16_t zero; uint32_t count; const int32_t* values; };
struct SettingControlRow { uint16_t settingId; uint16_t pageId; uint16_t controlId; };
struct CustomMediaRow { uint16_t slot; uint16_t key; uint16_t quotaId; uint16_t nameId; uint16_t charsetId; };
struct CommandSettingPair { uint16_t command; uint16_t settingId; };

// Sources of an allowed-value row's values.
enum : uint32_t { kAllowedNotExact = 0, kAllowedFromCodes = 1, kAllowedFromSymbols = 2 };

const ResolutionRow* GetResolutionTable();        // ended by code 0
const AllowedValueRow* GetAllowedValueTable();    // 259 rows, ended by id 0
const SettingControlRow* GetSettingControlTable();  // ended by a zero row
int GetSettingControlCount();
const CustomMediaRow* GetCustomMediaTable();      // 16 rows and a zero row
const CommandSettingPair* GetCommandSettingPairs();  // 1,976 rows and a zero row
// The value lists of GetValueListByIndex that the core reads by name.
namespace ValueList {
enum Id : int {
  ShortEdgeDuplexTypes = 0,  // duplex types bound on the short edge in portrait
  LongEdgeDuplexTypes = 1,   // the other duplex types
  FontListSettings = 2,      // the font-list settings and their counts
  ShortEdgeTo17 = 9,         // duplex types whose short-edge form is 17
  ShortEdgeTo20 = 10,        // ... is 20
  LongEdgeTo19 = 11,         // duplex types whose long-edge form is 19
  LongEdgeTo22 = 12,         // ... is 22
};
}  // namespace ValueList
const ValueListRow* GetValueListByIndex(int n);
int IsAllowedValue(uint32_t settingId, int32_t value);
// IsAllowedValueExact - 1 when the setting's allowed-value row lists its values exactly, 0 for a row
// that the value-code list and the value symbols do not reproduce (or no row).
int IsAllowedValueExact(uint32_t settingId);
int IsAllowedValueByIndex(int n, int32_t value);
int IsSpecialTrayCode(int code);

}  // namespace hlcs::core
