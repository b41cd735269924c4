// Test interface of the server-settings stand-in (TMBIDISS.dll, TASCOMSV.dll): which emulated print
// server feeds a printer, failures of its exports, and the registry switch that enables it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "serversettings_abi.h"

namespace hlcs::standin::test {

// The server of a local printer: the type TMGetServerType answers, the emulated server (without
// backslashes) and the printer's name there (empty: the local name), the server's system.
struct ServerOfPrinter {
  DWORD type = kServerTypeSettingsDevmode;
  std::u16string server{};
  std::u16string printer{};
  DWORD osMajor = 10, osMinor = 0, osBuild = 19045, osPlatform = 2;
  // Answers of a broken server product: the raw bytes of the name TMGetServerType gives (cut to
  // the buffer, no zero added), and sizes TMDevmodeSize and TMRegFileGetSize give in place of the
  // true ones.
  std::optional<std::string> nameBytes{};
  std::optional<DWORD> devmodeSize{}, fileSize{};
};

// What a printer of an emulated server holds: printer-data values (key, value name -> bytes) and
// its DEVMODE (empty: none).
struct ServerPrinterContents {
  std::map<std::pair<std::string, std::string>, std::string> printerData{};
  std::string devmode{};
};

// ScriptServerPrinter - the printer of that name on the emulated server (replaces what it held).
bool ScriptServerPrinter(std::u16string_view server, std::u16string_view printer, const ServerPrinterContents& contents);
// ScriptServerFile - the server's file that a source path (as the driver names it to the library,
// e.g. "%SystemDrive%\_hlcs\TV00C171.ini") reaches; none removes it.
bool ScriptServerFile(std::u16string_view server, std::u16string_view sourcePath, std::optional<std::string> bytes);

// ScriptServerOfPrinter - the library answers for the local printer from this server.
bool ScriptServerOfPrinter(std::u16string_view localPrinter, const ServerOfPrinter& server);
// ScriptServerSettingsErrors - each named export answers its code instead of working (replaces
// the earlier failures; an empty map clears them).
bool ScriptServerSettingsErrors(const std::map<std::string, DWORD>& errors);
// SetServerSettingsSwitch - the HKLM switch value of the communication-service build (or of the
// older server build); none deletes it.
bool SetServerSettingsSwitch(std::optional<DWORD> value, bool olderBuild = false);

}  // namespace hlcs::standin::test
