// Test interface of the server-settings stand-in: the server of a printer, failures and the switch.
#include "standin_test/serversettings.h"

#include "serversettings/serversettings_script.h"
#include "standin_common.h"
#include "standin_test/call_log.h"
#include "win/registry.h"

namespace hlcs::standin::test {

// Writes the key files that describe an emulated print server, plus the registry switch. A local
// printer's file names its server and the printer's name there; the contents and files of that
// server are stored separately under the server's own groups. The server name must therefore match
// between these calls, while their order is free. Export failures sit in one file for the whole
// library.
static_assert(std::u16string_view(kServerSettingsLibrary) == serversettings::kLibrary, "one folder name");

bool ScriptServerOfPrinter(std::u16string_view localPrinter, const ServerOfPrinter& server) {
  using namespace serversettings;
  KeyFileWriter w;
  w.Section(kServerSection).Number(kTypeKey, server.type).Set(kServerKey, WideToUtf8(server.server));
  // Written only when the names differ; without the key the local name applies.
  if (!server.printer.empty()) w.Set(kPrinterKey, WideToUtf8(server.printer));
  w.Section(kOsSection)
      .Number(kMajorKey, server.osMajor)
      .Number(kMinorKey, server.osMinor)
      .Number(kBuildKey, server.osBuild)
      .Number(kPlatformKey, server.osPlatform);
  w.Section(kQuirksSection);
  // Each quirk is written only when set, so a stated size of 0 differs from no override.
  if (server.nameBytes) w.Bytes(kNameBytesKey, std::vector<BYTE>(server.nameBytes->begin(), server.nameBytes->end()));
  if (server.devmodeSize) w.Number(kDevmodeSizeKey, *server.devmodeSize);
  if (server.fileSize) w.Number(kFileSizeKey, *server.fileSize);
  return WriteWholeFile(EntryFilePath(kLibrary, kPrinters, localPrinter), w.Text());
}

bool ScriptServerPrinter(std::u16string_view server, std::u16string_view printer,
                         const ServerPrinterContents& contents) {
  using namespace serversettings;
  KeyFileWriter w;
  std::string section;
  for (const auto& [name, bytes] : contents.printerData) {
    // The map is sorted by key first, so values of one key are neighbours and its section is
    // opened once: (A,x), (A,y), (B,x) opens A, then B.
    if (name.first != section) w.Section(section = name.first);
    w.Bytes(name.second, std::vector<BYTE>(bytes.begin(), bytes.end()));
  }
  if (!contents.devmode.empty())
    w.Section(kDevmodeSection).Bytes(kBytesKey, std::vector<BYTE>(contents.devmode.begin(), contents.devmode.end()));
  return WriteWholeFile(EntryFilePath(kLibrary, ServerGroup(server), printer), w.Text());
}

bool ScriptServerFile(std::u16string_view server, std::u16string_view sourcePath, std::optional<std::string> bytes) {
  using namespace serversettings;
  std::u16string path = EntryFilePath(kLibrary, ServerFilesGroup(server), ServerFileKey(sourcePath));
  // Stops here when no path could be formed, before anything is written or deleted.
  if (path.empty()) return false;
  // An empty text still counts as a file to write; only an absent one removes it.
  return bytes ? WriteWholeFile(path, *bytes) : RemoveFile(path);
}

bool ScriptServerSettingsErrors(const std::map<std::string, DWORD>& errors) {
  KeyFileWriter w;
  w.Section(serversettings::kErrorsSection);
  for (const auto& [name, code] : errors) w.Number(name, code);
  return WriteWholeFile(LibraryScriptPath(serversettings::kLibrary), w.Text());
}

bool SetServerSettingsSwitch(std::optional<DWORD> value, bool olderBuild) {
  HKEY key = nullptr;
  // Opens the key or creates it, even when the value is only to be deleted.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kServerSettingsSwitchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const char16_t* name = olderBuild ? kServerSettingsSwitchValueOld : kServerSettingsSwitchValue;
  LSTATUS rc = value ? RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*value), sizeof(DWORD))
                     : RegDeleteValueW(key, name);
  RegCloseKey(key);
  // Deleting a value that is not there already gives the wanted state, so it counts as success;
  // the same code from setting a value does not.
  return rc == ERROR_SUCCESS || (!value && rc == ERROR_FILE_NOT_FOUND);
}

}  // namespace hlcs::standin::test
