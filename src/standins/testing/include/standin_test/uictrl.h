// Test interface of the control plug-in stand-in (UICtrlPlugin.dll): what each copy of it takes over.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "win/types.h"

namespace hlcs::standin::test {

// The plug-in's file name in the driver's directory, where printer installation puts it.
inline constexpr char16_t kUiControlPluginFile[] = u"UICtrlPlugin.dll";

// What a plug-in answers: the values of query items 1 (copy guard) and 2 (watermark), and calls
// that fail with a last error ("GetInterface", "Open", "Close", "Query", "Query:<item>").
struct UiControlPlugin {
  bool copyGuard = false;
  bool waterMark = false;
  std::map<std::string, DWORD> errors{};
};

// ScriptUiControlPlugin - the plug-in of that file name answers so from its next session on.
bool ScriptUiControlPlugin(std::u16string_view fileName, const UiControlPlugin& answers);
// CopyUiControlPlugin - copies the installed plug-in to another Windows path (a second plug-in,
// scripted by its own file name); creates the folders.
bool CopyUiControlPlugin(const std::u16string& windowsPath);

}  // namespace hlcs::standin::test
