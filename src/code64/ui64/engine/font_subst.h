// Font substitution: the TrueType and device-font lists of the TTF page and the USER_TTF dialog.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "record/session.h"
#include "rules/model_queries.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;
using core::UiControl;
using core::UiPage;

// A line of the TrueType list: the face padded with blanks to kSubstFaceColumns characters, " > ", then the
// device font. The face part is the first kSubstNameChars characters, the device part starts at kSubstDeviceColumn.
constexpr int kSubstNameChars = 32;      // characters of each name in a table entry, its NUL included
constexpr int kSubstFaceColumns = 31;    // the face with its blanks
constexpr int kSubstDeviceColumn = 34;   // after " > "
constexpr int kSubstLineChars = kSubstDeviceColumn + kSubstNameChars;
static_assert(sizeof(core::FontSubstitutionRecord) == 2 * kSubstNameChars * sizeof(char16_t));

// FontSubstIndex - the session's substitution table by face, built once for a fill of the TrueType list so that each
// family is looked up at a constant cost; answers as FindFontSubst does (the first entry of a face, else device
// font 0). It reads the table in place: it lasts while the table does.
class FontSubstIndex {
 public:
  explicit FontSubstIndex(SettingsSession* s);
  const char16_t* Find(const char16_t* face) const;

 private:
  std::unordered_map<std::u16string_view, const char16_t*> devices_;
  const char16_t* none_;
};

// FontSubstPageProc - the font-substitution feature's page procedure: the TTF page and the USER_TTF dialog.
int FontSubstPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void* data);
// FontSubstListProc - the TrueType list, the device-font list and the default button.
int FontSubstListProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
// SaveFontSubstList - the substitution table rebuilt from the TrueType list's lines (lines that keep device font 0
// are left out); 1, or 0 when the list cannot be read.
int SaveFontSubstList(SettingsSession* s, HWND trueTypeList);
// FormatFontSubstLine - a TrueType list line of the face and device font into line (kSubstLineChars characters);
// names longer than a table entry holds are cut.
void FormatFontSubstLine(const char16_t* face, const char16_t* device, char16_t* line);

}  // namespace hlcs::ui
