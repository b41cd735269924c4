// The document and device property sheets and the entry points that lead to them.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;

LONG DoDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
LONG DoDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
BOOL DoPrinterProperties(HWND owner, HANDLE printer);
LONG DoDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in, DWORD mode);
LONG DoAdvancedDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in);
// RunDocumentProperties - the document sheet (DM_PROMPT) or the merge without a user interface.
int RunDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in, DWORD mode,
                          const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3);
// MergeDocumentDevmode - the merge without a user interface: pdmIn into the printer's settings, into pdmOut.
int MergeDocumentDevmode(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3,
                         int followRename);
// AddPropertyPages - a page for every page row of the mask whose key the model does not hide; the pages added.
int AddPropertyPages(SettingsSession* s, uint16_t mask);
// ShowCommonPropertySheet - runs the common property-sheet host; -1 when it cannot be loaded.
LONG ShowCommonPropertySheet(HWND owner, PFNPROPSHEETUI sheet, LPARAM lParam, DWORD* result);

}  // namespace hlcs::ui
