// Fuzz target: the input scripts the print server of a printer in per-user mode - its type, a failing export, a
// broken name or size answer - and gives the server's settings INI, bidirectional-state INI and preset file (each
// optionally behind a well-formed start); the printer downloads and merges them. Every file of the machine
// outside the data folder (which holds the download folders), the user's folder and the stand-in's own script
// must stay as it was.
#include <stdlib.h>

#include <map>
#include <string>

#include "core_variant.h"
#include "fuzz_printer.h"
#include "fuzz_files.h"
#include "record/access.h"
#include "session/process.h"
#include "session/session_open.h"
#include "setup/data_folder.h"
#include "setup/settings_download.h"
#include "standin_test/serversettings.h"
#include "storage/identity.h"
#include "storage/paths.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"

using namespace hlcs::core;
using namespace hlcs::standin::test;

using hlcs::fuzz::InputPart;

namespace {


constexpr char16_t kPrinter[] = u"Fuzz";
constexpr char16_t kServer[] = u"SRV";
constexpr char16_t kQueue[] = u"Queue";
constexpr char16_t kScriptFolder[] = u"C:\\ProgramData\\TALVO\\ServerSettings";
// The job-code library keeps its own store of the items the settings hand it.
constexpr char16_t kJobCodeStore[] = u"C:\\Users\\User\\AppData\\Roaming\\TALVO\\JobCode";
// The exports a run may make fail (the first entry: none).
constexpr const char* kFailing[] = {"",
                                    "TMRegFileGetSize",
                                    "TMGetPrinterData",
                                    "TMGetPrinterDataSize",
                                    "TMSetDevmode",
                                    "TMGetDataFile",
                                    "TMPrintConfigDisConnect",
                                    "TMPrintConfigConnectEx",
                                    "TMSaveInformationClear",
                                    "TMClientOSType"};
constexpr DWORD kTypes[] = {kServerTypeSettingsDevmode, kServerTypeSettings, kServerTypeSuppressed, 5};

SettingsSession* g_session = nullptr;
HANDLE g_printer = nullptr;
std::u16string g_dataFolder, g_userFolder;
hlcs::fuzz::FileSnapshot g_before;

void Setup() {
  if (g_session) return;
  HlcsSetMachineValue("terminal_server", "1");
  g_printer = hlcs::fuzz::MakeMachine(kPrinter);
  CoreProcessAttach(nullptr, &hlcs::ui::kCoreVariant);
  HlcsSetMachineValue("terminal_server", "1");
  ForgetPlatformAnswers();
  if (!SetServerSettingsSwitch(1)) abort();
  g_session = CreateSettingsSession(g_printer, g_printer, 0, kFlagNoMutex, kKindUserInterface, 0, nullptr, nullptr);
  if (!g_session || !g_session->record) abort();
  SetSetting(g_session, Setting::pdmLanguageID, 1);  // "us"
  char16_t folder[kPathChars] = {};
  GetDataFolder(g_session, folder, kPathChars);
  g_dataFolder = folder;
  folder[0] = 0;
  GetUserIniFolder(g_session, folder, kPathChars);
  g_userFolder = folder;
  if (g_dataFolder.empty() || g_userFolder.empty() || !hlcs::ui::IsServerDownloadEnabled(g_session)) abort();
  hlcs::ui::CreateDataFolderForSession(g_session);
  // The machine as it stands once the printer's state and the stand-in's files exist.
  ScriptServerOfPrinter(kPrinter, {.server = kServer, .printer = kQueue});
  ScriptServerPrinter(kServer, kQueue, {});
  const uint32_t none = 0;
  SetPrinterDataBinary(g_printer, &none, 4, u"TascomConnection");
  SetPrinterDataBinary(g_printer, &none, 4, u"TascomIni");
  SetPrinterDataBinary(g_printer, &none, 4, u"PresetRefresh");
  hlcs::fuzz::Snapshot(u"C:", {g_dataFolder, g_userFolder, kScriptFolder, kJobCodeStore}, g_before);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size < 6) return 0;
  const uint8_t mode = data[0], quirks = data[1];
  const size_t rest = size - 6;
  size_t a = 6 + (static_cast<size_t>(data[2]) << 8 | data[3]) % (rest + 1);
  size_t b = 6 + (static_cast<size_t>(data[4]) << 8 | data[5]) % (rest + 1);
  if (a > b) std::swap(a, b);

  ServerOfPrinter server{.type = kTypes[mode & 3], .server = kServer, .printer = kQueue};
  if (quirks & 1) server.nameBytes = std::string(reinterpret_cast<const char*>(data) + 6, std::min<size_t>(rest, 600));
  if (quirks & 2) server.devmodeSize = 1236 + (quirks >> 4) - 8;
  if (quirks & 4) server.fileSize = (static_cast<DWORD>(data[2]) << 8 | data[3]) % 4096;
  ScriptServerOfPrinter(kPrinter, server);
  ScriptServerSettingsErrors(kFailing[(mode >> 4) % (sizeof kFailing / sizeof kFailing[0])][0]
                                 ? std::map<std::string, DWORD>{{kFailing[(mode >> 4) % 10], 5}}
                                 : std::map<std::string, DWORD>{});
  ScriptServerPrinter(kServer, kQueue, {.devmode = InputPart(data, a, b, false, "")});
  ScriptServerFile(kServer, u"%SystemDrive%\\_hlcs\\TV15D170.ini",
                   InputPart(data, 6, a, mode & 4,
                             "[Queue]\r\nCount=2\r\nPresetList0=D:\\srv\\a.rsd\r\nQualityCount=1\r\n"
                             "QualityList0=D:\\srv\\"));
  ScriptServerFile(kServer, u"%SystemDrive%\\_hlcs\\TV00C171.ini",
                   InputPart(data, a, b, mode & 8, "[Queue]\r\nBidiFlag=1\r\n"));
  ScriptServerFile(kServer, u"D:\\srv\\a.rsd", InputPart(data, b, size, false, ""));

  const uint32_t none = 0;
  SetPrinterDataBinary(g_printer, &none, 4, u"TascomConnection");
  SetPrinterDataBinary(g_printer, &none, 4, u"TascomIni");
  hlcs::ui::SyncServerSettings(g_session);
  hlcs::ui::MergeServerSettingsOnOpen(g_session, nullptr, nullptr);

  hlcs::fuzz::FileSnapshot after;
  hlcs::fuzz::Snapshot(u"C:", {g_dataFolder, g_userFolder, kScriptFolder, kJobCodeStore}, after);
  if (after != g_before) abort();
  return 0;
}
