// The settings summary painter: each shown row a label and a value, rows filtered by the settings in force, the
// text cut with an "etc" mark when it runs out of room.
#include "engine/settings_summary.h"

#include <iterator>
#include <memory>
#include <new>
#include <string_view>

#include "engine/page_tables.h"
#include "record/access.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "rules/model_lookup.h"
#include "setup/control_values.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Builds the text of a summary control and writes it to its window. PaintSettingsSummary takes the
// text from one of three sources: a row table attached to the control, the control's bound
// setting, or the text already in the window. For a row table, AppendRows walks the rows in order
// and asks IsSummaryRowShown about each, passing one counter array that lives as long as the walk.
// Each piece goes through SummaryText, which keeps the text terminated and inside its buffer.
constexpr SummaryRow kMaintenanceRows[] = {
#define SUMMARY_ROW(label, first, second) {label, first, second},
#include "engine/tables/summary_maintenance.def"
#undef SUMMARY_ROW
};
constexpr SummaryRow kStatusRows[] = {
#define SUMMARY_ROW(label, first, second) {label, first, second},
#include "engine/tables/summary_status.def"
#undef SUMMARY_ROW
};
constexpr SummaryRow kLimitationRows[] = {
#define SUMMARY_ROW(label, first, second) {label, first, second},
#include "engine/tables/summary_limitation.def"
#undef SUMMARY_ROW
};
// Adding or removing a line in one of the .def files stops the build here until the number is
// changed too; the header's comments quote the same three numbers.
static_assert(std::size(kMaintenanceRows) == 81 && std::size(kStatusRows) == 27 && std::size(kLimitationRows) == 9);

// One condition that a label's row has to meet. A row with several matching rules is shown only if
// all of them hold, and a label without rules passes. The occurrence is compared only in table 3,
// where it counts from 0.
struct SummaryFilter {
  int table;
  uint16_t label;
  int occurrence;  // -1: every occurrence
  uint16_t setting;
  uint32_t value;
  uint16_t second;  // 0: no second condition
  uint32_t secondValue, otherSecondValue;
};
constexpr SummaryFilter kFilters[] = {
#define SUMMARY_FILTER(table, label, occurrence, setting, value, second, a, b) \
  {table, label, occurrence, setting, value, second, a, b},
#include "engine/tables/summary_filters.def"
#undef SUMMARY_FILTER
};
constexpr int kFilterTables = 5, kOccurrenceTable = 3;
constexpr uint16_t kEmulationLabel = 1058;

// The labels the occurrence table counts, each with its own counter.
constexpr uint16_t kCountedLabels[kSummaryCounters] = {1021, 1030, 1031, 1032, 1033, 1043, 1044, 1201};
// IsSummaryRowShown passes over table 3 for a label that has no counter, so a rule for such a
// label would silently do nothing. This check makes that a build error.
constexpr bool EveryOccurrenceLabelCounted() {
  for (const SummaryFilter& f : kFilters) {
    if (f.table != kOccurrenceTable) continue;
    bool found = false;
    for (uint16_t l : kCountedLabels) found = found || l == f.label;
    if (!found) return false;
  }
  return true;
}
static_assert(EveryOccurrenceLabelCounted());

bool Holds(SettingsSession* s, const SummaryFilter& f) {
  if (GetSetting(s, f.setting) != f.value) return false;
  if (!f.second) return true;
  const uint64_t v = GetSetting(s, f.second);
  return v == f.secondValue || v == f.otherSecondValue;
}

// The text being built, never past its room (one character is kept for the terminator).
struct SummaryText {
  char16_t* text;
  int size;
  int length;
  // Counts the terminator's place as well: size 10 and length 9 give 1, which means no further
  // character fits.
  int Room() const { return size - length; }
  void Append(std::u16string_view part) {
    for (char16_t ch : part) {
      if (length >= size - 1) break;
      text[length++] = ch;
    }
    text[length] = 0;
  }
  // Lets a filler write into the room left, then takes what it wrote.
  template <class F>
  void Fill(F fill) {
    if (Room() <= 1) return;
    fill(text + length, Room());
    // The length is measured from the buffer, so a filler must end its text inside the room it was
    // given. One that writes nothing adds nothing, because a terminator already stands at this
    // position.
    length += static_cast<int>(std::char_traits<char16_t>::length(text + length));
  }
};

void AppendRows(SettingsSession* s, const SummaryAttribute& rows, SummaryText& out) {
  int counters[kSummaryCounters] = {};
  for (int v = 0; v < rows.count; ++v) {
    const SummaryRow& row = rows.rows[v];
    if (!IsSummaryRowShown(s, row.label, counters)) continue;
    out.Fill([&](char16_t* at, int room) { LoadDisplayString(s, row.label, at, room); });
    // A row without a first key counts as switched on. With both keys, code 1 shows the second
    // setting's value and another code shows the first's; with neither key the row is only its
    // label.
    const uint32_t code = row.firstKey ? GetSettingCodeByKey(s, row.firstKey) : 1;
    const uint16_t shown = code == 1 && row.secondKey ? row.secondKey : row.firstKey;
    if (shown) out.Fill([&](char16_t* at, int room) { FormatSettingValue(s, shown, at, room); });
    if (v == rows.count - 1) break;
    out.Append(u"\r\n");
    // With 10240 characters this happens once the length passes 9984; the remaining rows are then
    // dropped.
    if (out.Room() < kSummaryReserve) {
      out.Append(u"\u30FB\u30FB\u30FB\u30FB\u30FBetc");
      break;
    }
  }
}

std::u16string WindowText(HWND window, int limit) {
  std::u16string text(static_cast<size_t>(limit), u'\0');
  const int got = GetWindowTextW(window, reinterpret_cast<LPWSTR>(text.data()), limit);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

}  // namespace

const SummaryAttribute kMaintenanceSummary{kAttrSummaryRows, static_cast<uint16_t>(std::size(kMaintenanceRows)),
                                           kMaintenanceRows};
const SummaryAttribute kStatusSummary{kAttrSummaryRows, static_cast<uint16_t>(std::size(kStatusRows)), kStatusRows};
const SummaryAttribute kLimitationSummary{kAttrSummaryRows, static_cast<uint16_t>(std::size(kLimitationRows)),
                                          kLimitationRows};

// Tables are tried in ascending order and the first rule that fails hides the row. Table 3
// advances the label's counter, so a row already hidden by table 1 or 2 is not counted, while one
// hidden by table 3, 4 or 5 is. Changing the table order would therefore shift which row a
// numbered rule applies to.
bool IsSummaryRowShown(SettingsSession* s, uint16_t label, int counters[kSummaryCounters]) {
  for (int table = 1; table <= kFilterTables; ++table) {
    if (table == kOccurrenceTable) {
      int* counter = nullptr;
      for (int i = 0; i < kSummaryCounters; ++i)
        if (kCountedLabels[i] == label) counter = &counters[i];
      if (!counter) continue;
      const int occurrence = (*counter)++;
      for (const SummaryFilter& f : kFilters)
        if (f.table == table && f.label == label && f.occurrence == occurrence && !Holds(s, f)) return false;
      continue;
    }
    for (const SummaryFilter& f : kFilters)
      if (f.table == table && f.label == label && !Holds(s, f)) return false;
  }
  if (label == kEmulationLabel) return !IsItemOptionHidden(s, GetEffectiveItemNode(s, Setting::pdmEmulation), 0);
  return true;
}

void PaintSettingsSummary(SettingsSession* s, UiPage*, UiControl* c) {
  if (!c || !c->window) return;
  const auto* rows = static_cast<const SummaryAttribute*>(FindControlAttribute(c, kAttrSummaryRows));
  const int size = rows ? kSummaryChars : kPlainChars;
  std::unique_ptr<char16_t[]> buffer(new (std::nothrow) char16_t[static_cast<size_t>(size)]);
  if (!buffer) return;
  SummaryText out{buffer.get(), size, 0};
  out.text[0] = 0;
  if (rows) {
    AppendRows(s, *rows, out);
  } else if (c->setting && c->setting->Block() != RecordBlock::None) {
    // The bound text may be longer than the box holds: it is read whole, then cut.
    std::unique_ptr<char16_t[]> whole(new (std::nothrow) char16_t[c->setting->Size() + kPlainChars]());
    if (!whole) return;
    if (ReadSettingString(s, c->setting, whole.get())) out.Append(whole.get());
  } else {
    out.Append(WindowText(c->window, kPlainChars));
  }
  std::u16string text(out.text, static_cast<size_t>(out.length));
  // Looks for a backslash followed by the letter n, two characters, and puts carriage return and
  // line feed in their place. The length stays the same, and the search resumes behind the
  // inserted pair.
  if (GetWindowLongW(c->window, GWL_STYLE) & ES_MULTILINE)
    for (size_t at = text.find(u"\\n"); at != std::u16string::npos; at = text.find(u"\\n", at + 2))
      text.replace(at, 2, u"\r\n");
  // The limit leaves room for one character more than the new text. For a text of 5 characters up
  // to 6 are read, so a longer window text with the same beginning still counts as different.
  // Skipping an equal text keeps a paint from causing the next one.
  if (WindowText(c->window, static_cast<int>(text.size()) + 2) != text)
    SetWindowTextW(c->window, reinterpret_cast<LPCWSTR>(text.c_str()));
}

int StatusPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM, LPARAM, void*) {
  constexpr uint16_t kStatusPage = 1020, kStatusList = 2248;
  if (page && page->pageId == kStatusPage && c && c->controlId == kStatusList && message == WM_PAINT)
    PaintSettingsSummary(s, page, c);
  return 0;
}

}  // namespace hlcs::ui
