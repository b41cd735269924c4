// User paper sizes and units: the ten stored user sizes, the size input dialog and the display-unit dialog.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;
using core::UiControl;
using core::UiPage;

// PaperSizeModuleUiCommand - 200/201 bind the input dialog to the paper or print size, 202 puts each length
// not below its width, 203/204 apply the user-size slot of the paper or output size, 205 stores the edited
// slot; 1 for those, else 0.
int PaperSizeModuleUiCommand(SettingsSession* s, uint16_t command, void* data);
// PaperSizePageProc - UNIT here, FREESIZE to FreeSizeListProc, FREESIZE_INPUT to FreeSizeInputProc.
int PaperSizePageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void* data);
int FreeSizeListProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void* data);
int FreeSizeInputProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void* data);
// ApplyDisplayUnitChange - OK on UNIT: a changed unit carries the user paper size over to the new unit's fields.
void ApplyDisplayUnitChange(SettingsSession* s);
// IsDefaultFreeSize - 1 when the first usable length (length 1) or width edit of the input dialog has a numeric
// range whose default is the dots value.
int IsDefaultFreeSize(SettingsSession* s, uint32_t dots, int length);
// GetPaperLimitsOnPage - the page's tray and orientation limits (dots) of a size control; 1 when the table has them.
int GetPaperLimitsOnPage(SettingsSession* s, const UiPage* page, const UiControl* c, uint32_t* maximum,
                         uint32_t* minimum);
// GetSizeControlLimitsOnPage - a size control's limits in the display unit: from the paper-limit table, else
// from its item's numeric range moved inward to whole units; 0 (nothing written) without either.
int GetSizeControlLimitsOnPage(SettingsSession* s, const UiPage* page, const UiControl* c, uint32_t* minimum,
                               uint32_t* maximum);
// CurrentFreeSizeSlot - the user size the FREESIZE dialog edits.
int CurrentFreeSizeSlot(SettingsSession* s);

}  // namespace hlcs::ui
