// Fuzz target: the input as the installer INI of the system directory (optionally behind the printer's section
// header), applied as printer initialisation applies it: the presets, the default settings file, the folders and
// the shared default bundle. No file outside the data folder, the user's folder, the driver directory and the
// installer INI itself may change.
#include <stdlib.h>

#include <string>

#include "core_variant.h"
#include "fuzz_files.h"
#include "fuzz_printer.h"
#include "record/access.h"
#include "session/process.h"
#include "session/session_open.h"
#include "setup/data_folder.h"
#include "setup/driver_paths.h"
#include "setup/installer_presets.h"
#include "storage/paths.h"

using namespace hlcs::core;

namespace {

HANDLE g_printer = nullptr;
SettingsSession* g_session = nullptr;
std::u16string g_installerIni, g_dataFolder, g_driverDir, g_userFolder, g_model;
std::string g_modelBytes;
hlcs::fuzz::FileSnapshot g_before;

void Snapshot(hlcs::fuzz::FileSnapshot& out) {
  hlcs::fuzz::Snapshot(u"C:", {g_dataFolder, g_driverDir, g_userFolder, g_installerIni}, out);
}

// The folders an input named for the data and spool folders are forgotten before the next input.
void ForgetFolders() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TALVO\\HlcsDrv", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, u"_HLCSDirectory");
    RegDeleteValueW(key, u"SpoolDirectory");
    RegCloseKey(key);
  }
  DeletePrinterDataW(g_printer, const_cast<LPWSTR>(u"_HLCSDirectoryClient"));
}

void Setup() {
  if (g_session) return;
  CoreProcessAttach(nullptr, &hlcs::ui::kCoreVariant);
  g_printer = hlcs::fuzz::MakeMachine(u"Fuzz");
  g_session = CreateSettingsSession(g_printer, g_printer, 0, kFlagNoMutex, kKindUserInterface, 0, nullptr, nullptr);
  if (!g_session || !g_session->record) abort();
  SetSetting(g_session, Setting::pdmLanguageID, 1);  // "us"
  char16_t path[kPathChars] = {};
  if (!hlcs::ui::GetInstallerIniPathInto(path, kPathChars)) abort();
  g_installerIni = path;
  GetDataFolder(g_session, path, kPathChars);
  g_dataFolder = path;
  g_driverDir = hlcs::ui::GetDriverDirOfInfo(g_session, nullptr);
  while (!g_driverDir.empty() && g_driverDir.back() == u'\\') g_driverDir.pop_back();
  path[0] = 0;
  hlcs::ui::GetPrinterSettingsIniPath(path, 0, 1, g_printer, nullptr);
  g_userFolder = path;
  g_userFolder = g_userFolder.substr(0, g_userFolder.rfind(u'\\'));
  if (g_dataFolder.empty() || g_driverDir.empty() || g_userFolder.empty()) abort();
  hlcs::ui::CreateDataFolderForSession(g_session);
  g_model = hlcs::ui::GetModelIniPathEx(g_session, nullptr);
  g_modelBytes = hlcs::fuzz::ReadWindowsFile(g_model);
  CreateDirectoryW(u"C:\\outside", nullptr);
  hlcs::fuzz::WriteWindowsFile(u"C:\\outside\\keep.rst", "[us]\r\nRstVersion=322\r\nNumDefqualityfiles=1\r\n");
  CreateDirectoryW(u"C:\\Spool", nullptr);
  Snapshot(g_before);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size < 1) return 0;
  ForgetFolders();
  hlcs::fuzz::WriteWindowsFile(g_model, g_modelBytes);
  hlcs::ui::DeleteFolderContents(g_dataFolder.c_str());
  std::string ini = data[0] & 1 ? "[Fuzz]\r\n" : "";
  ini.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  hlcs::fuzz::WriteWindowsFile(g_installerIni, ini);
  const int applied = hlcs::ui::ApplyInstallerPresets(g_session);
  if (!applied || !hlcs::ui::ApplyDefaultRstFile(0, g_session, data[0] & 2))
    hlcs::ui::ApplyInstallerPresetsShared(0, 0, g_session);
  hlcs::ui::PrepareFoldersFromInstallerIni(g_printer, u"Fuzz", nullptr);
  hlcs::ui::PrepareFoldersFromDriverIni(g_printer, u"Fuzz", nullptr);
  hlcs::fuzz::FileSnapshot after;
  Snapshot(after);
  if (after != g_before) abort();
  return 0;
}
