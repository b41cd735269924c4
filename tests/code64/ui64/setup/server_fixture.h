// Test support for the settings a print server gives: the sample printer in per-user mode with the server-settings
// library switched on, fed by the emulated server "SRV" whose printer "Queue" has a DEVMODE, a settings INI naming
// one preset and one quality set, and their files.
#pragma once

#include <string>

#include "hlcs/platform_test.h"
#include "setup/server_settings.h"
#include "setup/settings_download.h"
#include "setup_fixture.h"
#include "standin_test/call_log.h"
#include "standin_test/serversettings.h"
#include "storage/identity.h"
#include "storage/printer_info.h"
#include "storage/printer_name_loan.h"
#include "storage/settings_files.h"

namespace hlcs::test {

using namespace hlcs::standin::test;

class ServerPrinterTest : public SetupTest {
 protected:
  static constexpr char16_t kPrinter[] = u"Office HLCS 1";
  static constexpr char16_t kServer[] = u"SRV";
  static constexpr char16_t kQueue[] = u"Queue";
  static constexpr char16_t kBidiSource[] = u"%SystemDrive%\\_hlcs\\TV00C171.ini";
  static constexpr char16_t kIniSource[] = u"%SystemDrive%\\_hlcs\\TV15D170.ini";
  static constexpr char16_t kPresetSource[] = u"D:\\srv\\draft.rsd";
  static constexpr char16_t kQualitySource[] = u"D:\\srv\\fine.rsq";

  void SetUp() override {
    HlcsSetMachineValue("terminal_server", "1");
    core::ForgetPlatformAnswers();
    ASSERT_NO_FATAL_FAILURE(SetupTest::SetUp());
    ASSERT_TRUE(SetServerSettingsSwitch(1));
    // The user's folder, as the user's first use makes it.
    std::u16string user = core::GetUserIniPath(s_);
    for (size_t i = 3; (i = user.find(u'\\', i)) != std::u16string::npos; ++i)
      CreateDirectoryW(user.substr(0, i).c_str(), nullptr);
    ASSERT_TRUE(StartCallLog(kServerSettingsLibrary));
    ASSERT_TRUE(Serve(kServerTypeSettingsDevmode));
    std::string dm(1236, '\0');
    dm[0] = 'Q';  // the device name's first character tells the server's DEVMODE apart
    ASSERT_TRUE(ScriptServerPrinter(kServer, kQueue, {.devmode = dm}));
    ASSERT_TRUE(ScriptServerFile(kServer, kBidiSource, "[Queue]\r\nBidiFlag=1\r\nBidiFunc=3\r\n"));
    ASSERT_TRUE(ScriptServerFile(kServer, kIniSource, ServerIni()));
    // The preset and quality files as the server printer's: settings files of its section.
    {
      core::PrinterNameLoan loan(s_, kQueue);
      ASSERT_EQ(core::SaveSettingsFile(s_, printer_, u"C:\\srvpreset.rsd", core::FileFlag::Preset), 1);
      ASSERT_EQ(core::SaveSettingsFile(s_, printer_, u"C:\\srvquality.rsq", core::FileFlag::Quality), 1);
    }
    ASSERT_TRUE(ScriptServerFile(kServer, kPresetSource, ReadHostFile(root_.Host("c/srvpreset.rsd"))));
    ASSERT_TRUE(ScriptServerFile(kServer, kQualitySource, ReadHostFile(root_.Host("c/srvquality.rsq"))));
  }
  void TearDown() override {
    SetupTest::TearDown();
    HlcsSetMachineValue("terminal_server", nullptr);
    core::ForgetPlatformAnswers();
  }
  bool Serve(DWORD type) {
    return ScriptServerOfPrinter(kPrinter, {.type = type, .server = kServer, .printer = kQueue});
  }
  // ConnectToServer - binds the library to the session and connects to the printer's server as type 18.
  void ConnectToServer(ui::ServerSettingsLibrary* lib) {
    ASSERT_EQ(ui::BindServerLibraryEx(lib, s_), 1);
    ASSERT_EQ(ui::AskServerType(lib, kPrinter), 18);
    DWORD scratch = 0;
    ASSERT_EQ(lib->x.TMPrintConfigConnectEx(18, &lib->connection, lib->connectionData, lib->serverData, &scratch), 0u);
  }
  // The server's settings INI: one custom size and one stamp in the language section, one preset and one quality
  // set in the server printer's section.
  static std::string ServerIni(const std::string& preset = "D:\\srv\\draft.rsd") {
    return "[us]\r\nFreeSizeCount=1\r\nStampCount=1\r\n"
           "[FreeSize0us]\r\nRstVersion=7\r\nwdmFreeSizeName=Card\r\nwdmFreeSizeWidth=1000\r\n"
           "[Stamp0us]\r\npdmWmKind=1\r\nwdmWmChar=SECRET\r\n"
           "[Queue]\r\nCount=1\r\nPresetList0=" + preset + "\r\nPresetList0Name=Draft\r\nPresetList0Comment=Fast\r\n"
           "QualityCount=1\r\nQualityList0=D:\\srv\\fine.rsq\r\nQualityList0Name=Fine\r\n";
  }
  std::u16string DownloadFolder() {
    char16_t folder[260] = {};
    ui::GetPrinterDownloadFolder(s_, folder, 260);
    return folder;
  }
  std::u16string CopyPath() {
    char16_t path[260] = {};
    ui::GetServerSettingsIniCopy(s_, path, 260);
    return path;
  }
  static bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  uint32_t PrinterValue(const char16_t* name) {
    uint32_t v = 0;
    DWORD type = 0, needed = 0;
    return GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&v), 4, &needed) ==
                   ERROR_SUCCESS
               ? v
               : 0xffffffffu;
  }
};

}  // namespace hlcs::test
