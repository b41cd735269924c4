// The localised job texts hlcsui hands the graphics library at every document start (escape 122).
#include "entry/ui_strings.h"

#include "setup/job_texts.h"

namespace hlcs::ui {

namespace {
// Both sides name the rows alike: the string library's rows are the table's, in its order.
constexpr bool RowsAgree() {
  if (size_t(kJobTextCount) != core::kEscapeTextRowCount) return false;
  for (size_t i = 0; i < core::kEscapeTextRowCount; ++i) {
    if (kJobTextRows[i].key != core::kEscapeTextRows[i].key ||
        kJobTextRows[i].stringId != core::kEscapeTextRows[i].stringId)
      return false;
  }
  return true;
}
static_assert(RowsAgree() && kJobTextChars == core::kEscapeTextChars, "job text rows and escape rows differ");
}  // namespace

int FillUiStringTexts(HANDLE printer, core::EscapeTextTable& table) {
  char16_t* texts[kJobTextCount];
  for (int i = 0; i < kJobTextCount; ++i) texts[i] = table.rows[i].text;
  return LoadJobTexts(printer, texts) > 0 ? 1 : 0;
}

int SendUiStringsToGraphics(HANDLE printer, HDC dc) {
  if (!dc) return 0;
  // Each send has its own table: two documents started at once never share one.
  core::EscapeTextTable table;
  core::InitEscapeTextTable(table);
  FillUiStringTexts(printer, table);
  return ExtEscape(dc, int(core::kEscapeUiStrings), int(sizeof table), reinterpret_cast<LPCSTR>(&table), 0, nullptr);
}

}  // namespace hlcs::ui
