// Test interface of the authentication plug-in's user-interface stand-in: its script, registration and listing.
#include "standin_test/pluginui.h"

#include "pluginui/pluginui_script.h"
#include "pluginui_abi.h"
#include "standin_common.h"
#include "standin_test/call_log.h"
#include "win/spooler.h"

namespace hlcs::standin::test {

// Prepares three separate things: a key file with the library's refusals, a registry entry with
// the install path, and the printer's plug-in list. The install path can be derived from the
// printer's driver, so registering by printer handle needs an installed driver. No step calls for
// another, and a test may leave one out.
static_assert(std::u16string_view(kPluginUiLibrary) == pluginui::kLibrary, "one folder name");

bool ScriptPluginUi(const PluginUiScript& script) {
  using namespace pluginui;
  KeyFileWriter w;
  w.Section(kErrorsSection)
      .Number(kPluginUiGetInterfaceExport, script.getInterface)
      .Number(kCreateInstanceKey, script.createInstance)
      .Number(kCreatePageKey, script.createPage)
      .Number(kNoPageKey, script.noPage ? 1 : 0);
  return WriteWholeFile(LibraryScriptPath(kLibrary), w.Text());
}

std::u16string PluginUiPath(HANDLE printer) {
  DWORD needed = 0;
  // Asks only for the size: without a buffer the call fails but sets needed, which stays 0 if the
  // printer cannot be queried at all.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::string info(needed, '\0');
  if (!needed || !GetPrinterDriverW(printer, nullptr, 2, reinterpret_cast<LPBYTE>(info.data()), needed, &needed))
    return {};
  const std::u16string config = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pConfigFile;
  const size_t slash = config.find_last_of(u'\\');
  return slash == std::u16string::npos ? std::u16string() : config.substr(0, slash + 1) + kPluginUiFile;
}

bool RegisterPluginUi(const std::u16string& installPath) {
  const std::u16string key = u"Software\\TALVO\\HlcsPlugins\\" + AnsiToWide(kPluginUiCategory) + u"\\" +
                             AnsiToWide(kPluginUiId);
  HKEY h = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<LPCWSTR>(key.c_str()), 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &h, nullptr) != ERROR_SUCCESS)
    return false;
  // Stays at success when there is no path to store, as creating the key was then the whole job.
  LSTATUS rc = ERROR_SUCCESS;
  if (!installPath.empty())
    rc = RegSetValueExW(h, reinterpret_cast<LPCWSTR>(u"InstallPath"), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(installPath.c_str()),
                        static_cast<DWORD>((installPath.size() + 1) * sizeof(char16_t)));
  RegCloseKey(h);
  return rc == ERROR_SUCCESS;
}

bool RegisterPluginUi(HANDLE printer) {
  const std::u16string path = PluginUiPath(printer);
  return !path.empty() && RegisterPluginUi(path);
}

bool ListPluginUiForPrinter(HANDLE printer) {
  const std::u16string id = AnsiToWide(kPluginUiId);
  DWORD count = 1;
  // The count goes first, as four raw bytes; the id, with its terminating zero, is written only if
  // that succeeded.
  return SetPrinterDataW(printer, const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(u"PluginIDCount")), REG_BINARY,
                         reinterpret_cast<LPBYTE>(&count), sizeof count) == ERROR_SUCCESS &&
         SetPrinterDataW(printer, const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(u"PluginID0")), REG_BINARY,
                         reinterpret_cast<LPBYTE>(const_cast<char16_t*>(id.c_str())),
                         static_cast<DWORD>((id.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
}

}  // namespace hlcs::standin::test
