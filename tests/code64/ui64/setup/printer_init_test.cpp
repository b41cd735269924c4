// Printer initialisation steps that depend on the printer's settings: the default data folder goes only when the
// printer keeps its data elsewhere.
#include <gtest/gtest.h>

#include <string>

#include "record/access.h"
#include "setup/printer_init.h"
#include "setup_fixture.h"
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

}  // namespace
}  // namespace hlcs::test
