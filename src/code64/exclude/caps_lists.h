// The value and name lists of the capabilities: two sources of values, widened 16-bit lists, wide names into
// fixed-width ANSI entries, names matched to values, and names from the settings' value codes.
#pragma once

#include <cstdint>

#include "item_api.h"

namespace hlcs::exc {

// Producers of 16-bit lists: a count or -1; with a buffer, the entries (names: width characters each).
using ValuesProducer = int (*)(SettingsSession* s, uint16_t* values, uint32_t setting);
using NamesProducer = int (*)(SettingsSession* s, char16_t* names, int width, uint32_t setting);

// GetCapsValueList - the setting's enabled values: a count, 0 for none, -1 on failure. capacity bounds what is
// written into values (the export's callers give no length: kUnboundedList there).
constexpr uint32_t kUnboundedList = 0xffffffffu;
int GetCapsValueList(SettingsSession* s, uint32_t setting, uint32_t* values, uint32_t capacity = kUnboundedList);
// GetCapsModelValueList - the stored values of the model's options that are not hidden (EnumOptionValues).
int GetCapsModelValueList(SettingsSession* s, uint32_t setting, uint32_t* values);
int WidenValueList(SettingsSession* s, uint32_t* values, uint32_t setting, ValuesProducer producer);
int ConvertNameList(SettingsSession* s, char* names, int width, uint32_t setting, NamesProducer producer);
int GetCapsNameList(SettingsSession* s, char* names, uint32_t setting, int width, ValuesProducer values,
                    NamesProducer producer);
int GetCapsFilteredNameList(SettingsSession* s, char* names, uint32_t setting, int width, int mode);

// Producers over a PickOne item's options; flags bit 1 leaves out hidden or denied options.
int ListChoiceValuesEx(SettingsSession* s, uint16_t* values, uint32_t setting, int flags);
int ListChoiceNamesEx(SettingsSession* s, char16_t* names, int width, uint32_t setting, int flags);
int ListChoiceValues(SettingsSession* s, uint16_t* values, uint32_t setting);
int ListChoiceNames(SettingsSession* s, char16_t* names, int width, uint32_t setting);
// The core's bin and paper producers in the producer form.
int BinValues(SettingsSession* s, uint16_t* values, uint32_t setting);
int BinNames(SettingsSession* s, char16_t* names, int width, uint32_t setting);
int PaperValues(SettingsSession* s, uint16_t* values, uint32_t setting);
int PaperNames(SettingsSession* s, char16_t* names, int width, uint32_t setting);

// ToAnsiEntry - a wide text into an entry of width bytes (system code page); false when it does not fit.
bool ToAnsiEntry(const char16_t* text, char* entry, int width);
// ToAnsiEntryCut - the same, cut to width - 1 bytes and a NUL when it does not fit; false on a bad text.
bool ToAnsiEntryCut(const char16_t* text, char* entry, int width);

}  // namespace hlcs::exc
