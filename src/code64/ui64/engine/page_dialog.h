// The dialog procedures of every page: routing of page and control messages, modal OK/Cancel, the sheet's apply.
#pragma once

#include "engine/page_tables.h"

namespace hlcs::ui {

// PageDlgProc - the dialog procedure of every page and sub-dialog; the session is the WM_INITDIALOG lParam.
INT_PTR CALLBACK PageDlgProc(HWND window, UINT message, WPARAM w, LPARAM l);
// PropPageDlgProc - the procedure of a property-sheet page: its WM_INITDIALOG lParam is the PROPSHEETPAGEW.
INT_PTR CALLBACK PropPageDlgProc(HWND window, UINT message, WPARAM w, LPARAM l);
// ScaleChildWindows - lays a created page out and shows it.
void ScaleChildWindows(SettingsSession* s, HWND window);
// RestoreClassProcsForHosts - while a host application that cannot live with subclassed children is running
// (a top-level window of one of the titles in tables/host_titles.def), every child of the window gets its class's
// window procedure back.
void RestoreClassProcsForHosts(SettingsSession* s, HWND window);

}  // namespace hlcs::ui
