// Printer initialisation steps that depend on the printer's settings: the default data folder goes only when the
// printer keeps its data elsewhere, and the job-code library held for installer presets is let go in time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hlcs/module_test.h"
#include "record/access.h"
#include "setup/driver_paths.h"
#include "setup/printer_init.h"
#include "setup_fixture.h"
#include "standin_test/call_log.h"
#include "storage/files.h"

namespace hlcs::test {
namespace {

using PrinterInit = SetupTest;

// The printer's stored DEVMODE asks for the default folder's removal (the hidden function 7), and the registry
// names the data folder.
void PrepareRemoval(HANDLE printer, const char16_t* dataFolder) {
  core::SettingsSession* s = core::CreateSettingsSession(printer, printer, 0, core::kFlagNoMutex | 3,
                                                         core::kKindUserInterface, 0, nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->record, nullptr);
  core::SetSetting(s, core::Setting::pdmHidden2Func7, 1);
  PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(s->record->bytes)};
  ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0));
  core::DestroySettingsSession(s, 5);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TALVO\\HlcsDrv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const DWORD bytes = static_cast<DWORD>((std::char_traits<char16_t>::length(dataFolder) + 1) * 2);
  ASSERT_EQ(RegSetValueExW(key, u"_HLCSDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(dataFolder), bytes),
            ERROR_SUCCESS);
  RegCloseKey(key);
  CreateDirectoryW(u"C:\\_hlcs", nullptr);
  HANDLE f = CreateFileW(u"C:\\_hlcs\\keep.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);
}

TEST_F(PrinterInit, TheDefaultDataFolderGoesOnlyWhenItIsNotTheLiveOne) {
  PrepareRemoval(printer_, u"C:\\_hlcs");
  ASSERT_EQ(ui::InitializePrinterSettings(printer_, nullptr, ui::kInitDriverDefault, nullptr, nullptr), 1);
  EXPECT_TRUE(core::FileExists(u"C:\\_hlcs\\keep.txt"));

  PrepareRemoval(printer_, u"C:\\Data");
  CreateDirectoryW(u"C:\\Data", nullptr);
  ASSERT_EQ(ui::InitializePrinterSettings(printer_, nullptr, ui::kInitDriverDefault, nullptr, nullptr), 1);
  EXPECT_FALSE(core::FileExists(u"C:\\_hlcs\\keep.txt"));
}

// The job-code library's calls logged up to the moment the set-up steps after the model database ask the
// print-notification library (a fake of it, whose entries the test holds).
std::vector<std::string> g_jobCodeCallsSeen;
DWORD WINAPI SeeJobCodeCalls(LPCSTR, LPDWORD flags) {
  g_jobCodeCallsSeen = standin::test::CallLog(standin::test::kJobCodeLibrary);
  *flags = 0;
  return ERROR_INVALID_PRINTER_NAME;
}

// Installer presets store their job-code items over a library opened for them; it is closed once the model
// database is registered, so the later steps run without it.
TEST_F(PrinterInit, TheJobCodeLibraryOpenedForInstallerPresetsIsClosedBeforeTheLaterSteps) {
  char16_t ini[core::kPathChars] = {};
  ASSERT_TRUE(ui::GetInstallerIniPathInto(ini, core::kPathChars));
  WriteWindowsFile(ini, "[Office HLCS 1]\r\nSetUserCode=12345678\r\n");
  const FARPROC see = reinterpret_cast<FARPROC>(&SeeJobCodeCalls);
  const HLCS_FAKE_EXPORT notification[] = {{"TMGetPrintNotificationCapability", see},
                                           {"TMGetPrintNotificationValue", see}};
  ASSERT_TRUE(HlcsRegisterFakeModule("TMPNInf.dll", notification, 2));
  ASSERT_TRUE(standin::test::StartCallLog(standin::test::kJobCodeLibrary));
  g_jobCodeCallsSeen = {"(not asked)"};
  const int done = ui::InitializePrinterSettings(printer_, nullptr, ui::kInitDriverDefault, nullptr, nullptr);
  HlcsUnregisterFakeModule("TMPNInf.dll");
  ASSERT_EQ(done, 1);
  auto count = [](const std::vector<std::string>& log, const char* prefix) {
    return std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  // The job-code items of the set-up, then the installer's user code over the library held open for the presets.
  const std::vector<std::string>& seen = g_jobCodeCallsSeen;
  EXPECT_EQ(count(seen, "JobCodeOpen "), 2) << ::testing::PrintToString(seen);
  EXPECT_EQ(count(seen, "JobCodeSetItem 1 "), 1) << ::testing::PrintToString(seen);
  EXPECT_EQ(count(seen, "JobCodeClose "), 2) << ::testing::PrintToString(seen);
  EXPECT_EQ(count(seen, "JCDisposeInterface "), 2) << ::testing::PrintToString(seen);
  EXPECT_EQ(standin::test::CallLog(standin::test::kJobCodeLibrary), seen);
}

}  // namespace
}  // namespace hlcs::test
