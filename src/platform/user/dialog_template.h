// Dialog templates (DLGTEMPLATE and DLGTEMPLATEEX): the bounded reader the dialog manager creates dialogs from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hlcs::user {

// A field that is absent, an ordinal or a text.
struct SzOrOrd {
  bool isOrdinal = false;
  uint16_t ordinal = 0;
  std::u16string text;
  bool Present() const { return isOrdinal || !text.empty(); }
};

struct DialogItem {
  uint32_t helpId = 0;
  uint32_t exStyle = 0;
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;
  SzOrOrd cls;
  SzOrOrd title;
  // What the control's WM_CREATE receives as lpCreateParams (empty: none).
  std::vector<uint8_t> creationData;
};

struct DialogTemplate {
  bool extended = false;
  uint32_t helpId = 0;
  uint32_t exStyle = 0;
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  SzOrOrd menu;
  SzOrOrd cls;
  std::u16string title;
  bool hasFont = false;
  uint16_t pointSize = 0;
  uint16_t weight = 0;
  uint8_t italic = 0;
  uint8_t charset = 0;
  std::u16string face;
  std::vector<DialogItem> items;
};

// ParseDialogTemplate - reads a template held in at most `size` bytes. False (with the reason in
// *why) when a field runs past the end, a text is not terminated, or the item count cannot fit.
// The DS_SETFONT bit (0x40) of the style says whether a font follows the title.
bool ParseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate& out, std::string* why = nullptr);

// The class name of a standard-control ordinal (0x80 Button ... 0x85 ComboBox), or null.
const char16_t* OrdinalClassName(uint16_t ordinal);

}  // namespace hlcs::user
