// The settings summary: the current settings as lines of a label and a value, filtered by the settings in force,
// shown in the preset maintenance box, the settings status dialog and the limitation status dialog.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;
using core::UiControl;
using core::UiPage;

// A summary line: the label's string id (also the key of the filter rules), the model key of a switch and the
// model key of the setting shown while the switch is on (code 1); 0 = none.
struct SummaryRow {
  uint16_t label;
  uint16_t firstKey;
  uint16_t secondKey;
};
static_assert(sizeof(SummaryRow) == 6);
// Type 4 on a text box: its summary rows.
struct SummaryAttribute {
  uint16_t type;
  uint16_t count;
  const SummaryRow* rows;
};
extern const SummaryAttribute kMaintenanceSummary;  // the preset maintenance box, 81 rows
extern const SummaryAttribute kStatusSummary;       // the settings status dialog, 27 rows
extern const SummaryAttribute kLimitationSummary;   // the function limits' status dialog, 9 rows

// The text's room with summary rows and without; the "etc" mark ends the text once less than kSummaryReserve
// characters are left after a line break.
constexpr int kSummaryChars = 10240, kPlainChars = 1025, kSummaryReserve = 256;

// IsSummaryRowShown - whether the filter rules show a row of that label; counters holds the per-label occurrence
// counts of the current paint (kSummaryCounters of them, zero at its start).
constexpr int kSummaryCounters = 8;
bool IsSummaryRowShown(SettingsSession* s, uint16_t label, int counters[kSummaryCounters]);
// PaintSettingsSummary - the control's text: its summary rows, else its bound text or its own window text; with
// ES_MULTILINE each "\n" becomes a line break. The window text is replaced only when it differs.
void PaintSettingsSummary(SettingsSession* s, UiPage* page, UiControl* c);
// StatusPageProc - the settings status dialog's page procedure: paints the summary of control 2248 on WM_PAINT;
// always 0, so that the control's own update still runs.
int StatusPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void* data);

}  // namespace hlcs::ui
