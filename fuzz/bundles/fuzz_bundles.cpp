// Fuzz target: the input split into the model's default bundle, the bundle's source file and the list file beside
// a user's settings file (each optionally behind a well-formed start); the bundle is distributed and the list's
// bundle deleted. Every file of the machine outside the data folder and the driver directory must stay as it was.
#include <stdlib.h>

#include <map>
#include <string>

#include "core_variant.h"
#include "fuzz_files.h"
#include "fuzz_printer.h"
#include "record/access.h"
#include "session/process.h"
#include "session/session_open.h"
#include "setup/bundles.h"
#include "setup/data_folder.h"
#include "setup/driver_paths.h"
#include "storage/ini.h"
#include "storage/paths.h"

using namespace hlcs::core;
using hlcs::fuzz::ReadWindowsFile;
using hlcs::fuzz::WriteWindowsFile;

using hlcs::fuzz::InputPart;

namespace {

SettingsSession* g_session = nullptr;
std::u16string g_driverDir, g_dataFolder, g_model;
std::string g_modelBytes;
hlcs::fuzz::FileSnapshot g_before;
constexpr char16_t kList[] = u"C:\\user\\name.lst";
constexpr char16_t kBundleFolder[] = u"C:\\_hlcs\\hlcs\\20261212230531name";

// Every file of the machine but those of the data folder, the driver directory and the list file.
void Snapshot(const std::u16string& folder, hlcs::fuzz::FileSnapshot& out) {
  hlcs::fuzz::Snapshot(folder, {g_dataFolder, g_driverDir, kList}, out);
}

void Setup() {
  if (g_session) return;
  CoreProcessAttach(nullptr, &hlcs::ui::kCoreVariant);
  HANDLE printer = hlcs::fuzz::MakeMachine(u"Fuzz");
  g_session = CreateSettingsSession(printer, printer, 0, kFlagNoMutex, kKindUserInterface, 0, nullptr, nullptr);
  if (!g_session || !g_session->record) abort();
  SetSetting(g_session, Setting::pdmLanguageID, 1);  // "us"
  g_driverDir = hlcs::ui::GetDriverDirOfInfo(g_session, nullptr);
  while (!g_driverDir.empty() && g_driverDir.back() == u'\\') g_driverDir.pop_back();
  char16_t data[kPathChars] = {};
  GetDataFolder(g_session, data, kPathChars);
  g_dataFolder = data;
  if (g_driverDir.empty() || g_dataFolder.empty()) abort();
  hlcs::ui::CreateDataFolderForSession(g_session);
  g_model = hlcs::ui::GetModelIniPathEx(g_session, nullptr);
  IniWriteString(u"us", u"DefaultRst", u"fuzz.rsb", g_model.c_str());
  g_modelBytes = ReadWindowsFile(g_model);
  CreateDirectoryW(u"C:\\user", nullptr);
  CreateDirectoryW(u"C:\\outside", nullptr);
  for (const char16_t* keep : {u"C:\\user\\name.rst", u"C:\\user\\keep.rsd", u"C:\\outside\\T0000001.rsb",
                               u"C:\\outside\\keep.rsd"})
    WriteWindowsFile(keep, "[us]\r\nkeep=1\r\n");
  Snapshot(u"C:", g_before);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size < 5) return 0;
  const uint8_t mode = data[0];
  const size_t rest = size - 5;
  size_t a = 5 + (static_cast<size_t>(data[1]) << 8 | data[2]) % (rest + 1);
  size_t b = 5 + (static_cast<size_t>(data[3]) << 8 | data[4]) % (rest + 1);
  if (a > b) std::swap(a, b);
  WriteWindowsFile(g_model, g_modelBytes);
  hlcs::ui::DeleteFolderContents(g_dataFolder.c_str());
  WriteWindowsFile(g_driverDir + u"\\fuzz.rsb",
                   InputPart(data, 5, a, mode & 1,
                             "[us]\r\nDeficonfiles0=source.rsd\r\nDefqualityfiles0=source.rsd\r\n"));
  WriteWindowsFile(g_driverDir + u"\\source.rsd", InputPart(data, a, b, mode & 2, "[conditiontarget.rsd]\r\n"));
  WriteWindowsFile(kList, InputPart(data, b, size, mode & 4,
                               "[ScenarioInstallData]\r\nTALVOHLCSDriverFileList=1\r\nDefaultRst=C:\\_hlcs\\hlcs\\"));
  if (mode & 8) {
    CreateDirectoryW(u"C:\\_hlcs\\hlcs", nullptr);
    CreateDirectoryW(kBundleFolder, nullptr);
    WriteWindowsFile(std::u16string(kBundleFolder) + u"\\T0000001.rsb", "[us]\r\n");
    WriteWindowsFile(std::u16string(kBundleFolder) + u"\\T0000000.rsd", "[us]\r\n");
  }
  hlcs::ui::DistributeBundleSections(g_session);
  hlcs::ui::DeleteBundle(u"C:\\user\\name.rst", g_session);
  hlcs::fuzz::FileSnapshot after;
  Snapshot(u"C:", after);
  if (after != g_before) abort();
  return 0;
}
