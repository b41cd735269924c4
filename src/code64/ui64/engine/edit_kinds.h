// The edit kinds: text and password boxes (61, 62) and number boxes with decimals and a unit (63).
#pragma once

#include "engine/page_tables.h"

namespace hlcs::ui {

// Text boxes (kinds 61 and 62).
int InitEditBox(SettingsSession* s, UiPage* page, UiControl* c);
int UpdateEditBox(SettingsSession* s, UiPage* page, UiControl* c);
int OnEditCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l);

// Number boxes (kind 63).
int InitUnitEdit(SettingsSession* s, UiPage* page, UiControl* c);
int UpdateUnitEdit(SettingsSession* s, UiPage* page, UiControl* c);
int OnUnitEditCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l);
int OnUnitEditMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);

// ParseDecimal - the number a text shows as a fixed-point integer with as many decimals as the divisor has
// factors of ten (the separator is the comma in the European languages, else the point). Characters that are
// neither digits nor '-' are skipped; decimals past the divisor's are dropped. 0 for a text without digits and
// for a number outside the 32-bit range.
int32_t ParseDecimal(const char16_t* text, int32_t divisor, const SettingsSession* s);
int32_t ParseDecimalWith(const char16_t* text, int32_t divisor, char16_t separator);

}  // namespace hlcs::ui
