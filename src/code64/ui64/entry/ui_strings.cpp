// The localised job texts hlcsui hands the graphics library at every document start (escape 122).
#include "entry/ui_strings.h"

namespace hlcs::ui {

// TODO: the texts come from the string library of the printer data and job texts work (strings 15000 to
// 15002 of the resource library); until then the rows are sent with empty texts.
int FillUiStringTexts(HANDLE, core::EscapeTextTable&) { return 0; }

int SendUiStringsToGraphics(HANDLE printer, HDC dc) {
  if (!dc) return 0;
  // Each send has its own table: two documents started at once never share one.
  core::EscapeTextTable table;
  core::InitEscapeTextTable(table);
  FillUiStringTexts(printer, table);
  return ExtEscape(dc, int(core::kEscapeUiStrings), int(sizeof table), reinterpret_cast<LPCSTR>(&table), 0, nullptr);
}

}  // namespace hlcs::ui
