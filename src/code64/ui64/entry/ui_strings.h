// The localised job texts hlcsui hands the graphics library at every document start (escape 122).
#pragma once

#include "base/escape_texts.h"
#include "win/windows.h"

namespace hlcs::ui {

// FillUiStringTexts - fills the texts of the table's rows (their string ids name them); the keys and string
// ids are set. Answers 1 when the texts were filled.
int FillUiStringTexts(HANDLE printer, core::EscapeTextTable& table);
// SendUiStringsToGraphics - a table of its own for this send, filled and sent with ExtEscape 122 to the DC;
// the escape's answer (a failing escape is not reported further).
int SendUiStringsToGraphics(HANDLE printer, HDC dc);

}  // namespace hlcs::ui
