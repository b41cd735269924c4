// Test interface of the authentication plug-in's user-interface stand-in (OmbexUI.dll): its refusals, its
// registration as the "OmbexUI" plug-in and its place in a printer's plug-in list.
#pragma once

#include <string>

#include "win/windows.h"

namespace hlcs::standin::test {

// The library's file name in the driver's directory, where printer installation puts it.
inline constexpr char16_t kPluginUiFile[] = u"OmbexUI.dll";

// What the library refuses: a non-zero answer of TBUIGetInterface, of slot 1 (CreateInstance) and of slot 3
// (CreatePage); noPage: slot 3 answers 0 without a page.
struct PluginUiScript {
  DWORD getInterface = 0;
  DWORD createInstance = 0;
  DWORD createPage = 0;
  bool noPage = false;
};

// ScriptPluginUi - the library answers so from its next call.
bool ScriptPluginUi(const PluginUiScript& script);
// RegisterPluginUi - the plug-in registered in HKLM under its id with the install path (none: the key without
// "InstallPath"; the default: the stand-in in the printer's driver directory).
bool RegisterPluginUi(const std::u16string& installPath);
bool RegisterPluginUi(HANDLE printer);
// ListPluginUiForPrinter - the printer's plug-in list ("PluginIDCount", "PluginID0") names the plug-in.
bool ListPluginUiForPrinter(HANDLE printer);
// PluginUiPath - the stand-in's path in the printer's driver directory.
std::u16string PluginUiPath(HANDLE printer);

}  // namespace hlcs::standin::test
