// Interface of a user-interface control plug-in: which driver functions (copy guard, watermark) it takes over.
#pragma once

#include <cstddef>

#include "win/types.h"

// Entry points of a control plug-in, which is loaded by the install path of its registration.
inline constexpr char kUiCtrlGetInterfaceExport[] = "UICTRLGetInterface";
inline constexpr char kUiCtrlDisposeInterfaceExport[] = "UICTRLDisposeInterface";
inline constexpr DWORD kUiCtrlInterfaceVersion = 256;

// Query items; a non-zero value means the plug-in provides the function.
inline constexpr DWORD kUiCtrlItemCopyGuard = 1;
inline constexpr DWORD kUiCtrlItemWaterMark = 2;

// A plug-in session for one printer.
typedef HANDLE UICTRL_HANDLE;

// Operations. BOOL results are non-zero on success (the last error tells why not).
//   UiCtrlOpen   a session for the spooler's printer handle
//   UiCtrlClose  the session
//   UiCtrlQuery  the value of a query item into *value
typedef BOOL(WINAPI* PFN_UiCtrlOpen)(HANDLE printer, UICTRL_HANDLE* handle);
typedef BOOL(WINAPI* PFN_UiCtrlClose)(UICTRL_HANDLE handle);
typedef BOOL(WINAPI* PFN_UiCtrlQuery)(UICTRL_HANDLE handle, DWORD item, LPDWORD value);

// The operation table of interface version 256; slots 0 and 1 are reserved (null).
struct UiCtrlTable {
  void* reserved0;              // 0
  void* reserved1;              // 1
  PFN_UiCtrlOpen UiCtrlOpen;    // 2
  PFN_UiCtrlClose UiCtrlClose;  // 3
  PFN_UiCtrlQuery UiCtrlQuery;  // 4
};
static_assert(sizeof(UiCtrlTable) == 5 * sizeof(void*), "UiCtrlTable layout");
static_assert(offsetof(UiCtrlTable, UiCtrlOpen) == 2 * sizeof(void*), "UiCtrlTable slot 2");
static_assert(offsetof(UiCtrlTable, UiCtrlQuery) == 4 * sizeof(void*), "UiCtrlTable slot 4");

// UICTRLGetInterface - the table of an interface version into *table; non-zero on success.
// UICTRLDisposeInterface - gives a table back; non-zero on success.
typedef BOOL(WINAPI* PFN_UICTRLGetInterface)(DWORD version, const UiCtrlTable** table);
typedef BOOL(WINAPI* PFN_UICTRLDisposeInterface)(const UiCtrlTable* table);
