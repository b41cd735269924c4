// Sub-dialogs: modal dialogs, nested sheets and file dialogs opened from a page, each inside a history step.
#pragma once

#include "engine/page_tables.h"

namespace hlcs::ui {

// OpenSubDialog - opens the page as a sub-dialog of the parent window; the dialog's result, 0 when the page does not
// exist, -1 without the resource library. What the user changed in it is kept after OK and undone otherwise.
int OpenSubDialog(SettingsSession* s, uint32_t openMode, uint16_t pageId, HWND parent);
// GetFileDialogFilter - the file pattern of a page's file dialog ("*.rst", "*.bmp", "*.rpo" ...).
const char16_t* GetFileDialogFilter(const UiPage* page);
// MatchFileExtension - 1 when the last four characters of a name are "." and the pattern's extension (any case);
// always 1 for the pattern "*".
int MatchFileExtension(const UiPage* page, const char16_t* lastFour);
// MarksParentSheetChanged - a sub-dialog whose OK marks its parent's sheet changed (all but the status and version
// dialogs).
bool MarksParentSheetChanged(uint16_t pageId);

}  // namespace hlcs::ui
