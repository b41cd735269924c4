// The font lists of a printer kept in printer data: device fonts, option fonts (font cartridges) and the
// TrueType font substitution table, held by the session as heap lists behind their pointer settings.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// Flags of the font-list saves.
constexpr uint32_t kFontsFromModel = 0x1;     // the model's list instead of the session's (freed afterwards)
constexpr uint32_t kFontsIfChanged = 0x2;     // only when the list differs from the session's saved copy
constexpr uint32_t kFontsDefaultForm = 0x100;  // substitution only: the default form of the table

// LoadFontLists - the three lists, each loaded whatever the others gave; 1 when all three loaded.
int LoadFontLists(SettingsSession* s, HANDLE printer);
// Each list: read from printer data, made from the model's list first when the printer has none yet.
// 1 when the session then holds the list (the substitution table: also when it is empty).
int LoadDeviceFontList(SettingsSession* s, HANDLE printer);
int LoadOptionFontList(SettingsSession* s, HANDLE printer);
int LoadFontSubstitutionData(SettingsSession* s, HANDLE printer);
int SaveDeviceFontList(SettingsSession* s, HANDLE printer, uint32_t flags);
int SaveOptionFontList(SettingsSession* s, HANDLE printer, uint32_t flags);
int SaveFontSubstitutionData(SettingsSession* s, HANDLE printer, uint32_t flags);
// WriteFontSubstitutionTables - each 128-byte pair as "TTFontTable" n and "DevFontTable" n (the default names with
// kFontsDefaultForm), then the count; 1 when every value was written.
int WriteFontSubstitutionTables(HANDLE printer, const void* table, int count, uint32_t flags);
// ReadFontSubstitutionTables - the pairs 1..count into table (count x 128 bytes); a half that cannot be read stays
// empty. 0 when every half was read, else the last failing read's error, ERROR_NOT_ENOUGH_MEMORY without a table.
DWORD ReadFontSubstitutionTables(HANDLE printer, void* table, int count, uint32_t flags);
// FreeFontLists - frees the three lists of the current record and empties their settings.
void FreeFontLists(SettingsSession* s);

}  // namespace hlcs::core
