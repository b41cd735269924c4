// Test support for the printer-facing core: a machine with the sample printer installed, a connection
// to an emulated print server, printer data and sessions opened on real printer handles.
#pragma once

#include <string>

#include "hlcs/platform_test.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "session_fixture.h"
#include "storage/identity.h"
#include "storage/printer_info.h"
#include "sysroot_fixture.h"
#include "win/spooler.h"

namespace hlcs::test {

inline constexpr char16_t kLocalPrinter[] = u"Office HLCS 1";
inline constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

class PrinterTest : public SysRootTest {
 protected:
  void SetUp() override {
    core::ForgetPlatformAnswers();
    core::CoreProcessAttach(nullptr, nullptr);
    ASSERT_TRUE(InstallPrinter("Office HLCS 1", SampleModel().c_str(), nullptr, ModuleDir().c_str()))
        << GetLastError();
    printer_ = Open(kLocalPrinter);
    ASSERT_NE(nullptr, printer_);
    // The core's tests start from a printer without a stored DEVMODE or printer data (the driver's default
    // and the stored settings its first session wrote when the printer was added are taken away); tests of
    // stored values store their own.
    PRINTER_INFO_8W none{nullptr};
    ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&none), 0)) << GetLastError();
    ClearPrinterDriverData(printer_);
  }
  void TearDown() override {
    for (auto* s : sessions_) core::DestroySettingsSession(s, 5);
    core::PurgeSessionCache(1);
    core::CoreProcessDetach();
    if (printer_) ClosePrinter(printer_);
    if (connection_) ClosePrinter(connection_);
    core::ForgetPlatformAnswers();
  }
  static std::string SampleModel() { return SourceDir() + "/samples/models/TV15C170.dat"; }

  static HANDLE Open(const std::u16string& name) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    std::u16string copy = name;
    return OpenPrinterW(copy.data(), &h, &defaults) ? h : nullptr;
  }

  // AddConnection - the queue "Queue" on the emulated server \\SRVLONGNAME, opened by its UNC name.
  HANDLE AddConnection() {
    EXPECT_TRUE(hlcs::test::AddServerQueue(u"\\\\SRVLONGNAME", u"Queue")) << GetLastError();
    connection_ = Open(u"\\\\SRVLONGNAME\\Queue");
    EXPECT_NE(nullptr, connection_);
    return connection_;
  }

  // A session in open mode 4 on a printer handle, freed at the end of the test.
  core::SettingsSession* Session(HANDLE printer, uint32_t kind = core::kKindConstraint,
                                 const PRINTER_INFO_2W* info = nullptr, const DRIVER_INFO_3W* driver = nullptr) {
    auto* s = core::CreateSettingsSession(printer, printer, 0, 4, kind, 0, info, driver);
    if (s) sessions_.push_back(s);
    return s;
  }

  // A full session (open mode 0) of an application on a printer handle, freed at the end of the test.
  core::SettingsSession* FullSession(HANDLE printer) {
    auto* s = core::CreateSettingsSession(printer, printer, 0, 0, core::kKindApplication, 0, nullptr, nullptr);
    if (s) sessions_.push_back(s);
    return s;
  }
  // MakeDataFolder - the data folder, as the first set-up of the printer makes it.
  static void MakeDataFolder() { CreateDirectoryW(u"C:\\_hlcs", nullptr); }

  static bool SetString(HANDLE printer, const char16_t* name, const std::u16string& value) {
    return SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_SZ,
                           reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value.c_str())),
                           static_cast<DWORD>((value.size() + 1) * 2)) == ERROR_SUCCESS;
  }
  static bool SetDsString(HANDLE printer, const char16_t* name, const std::u16string& value) {
    return SetPrinterDataExW(printer, u"DsSpooler", name, REG_SZ,
                             reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value.c_str())),
                             static_cast<DWORD>((value.size() + 1) * 2)) == ERROR_SUCCESS;
  }
  static void SetOs(int major, int minor, int productType = 1) {
    HlcsSetMachineValue("os.major", std::to_string(major).c_str());
    HlcsSetMachineValue("os.minor", std::to_string(minor).c_str());
    HlcsSetMachineValue("os.product_type", std::to_string(productType).c_str());
    core::ForgetPlatformAnswers();
  }

  HANDLE printer_ = nullptr;
  HANDLE connection_ = nullptr;
  std::vector<core::SettingsSession*> sessions_;
};

// A full session of an application on the sample printer (s_), whose data folder exists.
class StorageSessionTest : public PrinterTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrinterTest::SetUp());
    MakeDataFolder();
    s_ = FullSession(printer_);
    ASSERT_NE(s_, nullptr);
  }
  core::SettingsSession* s_ = nullptr;
};

// A record session on the sample printer installed as "Office" and opened with all access, whose settings
// INI (ini_) has its folder (folder_), as the first set-up of the printer makes it.
class InstalledPrinterRecordTest : public SysRootTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallPrinter("Office", (SourceDir() + "/samples/models/TV15C170.dat").c_str(), nullptr,
                               ModuleDir().c_str()));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    char16_t name[] = u"Office";
    ASSERT_TRUE(OpenPrinterW(name, &printer_, &defaults));
    ClearPrinterDriverData(printer_);  // what the driver's first session stored when the printer was added
    session_->printer = printer_;
    // The settings INI of the installed printer, as the printer-identity rules place it.
    const char16_t* ini = core::GetUserIniPath(session_.get());
    ASSERT_NE(ini, nullptr);
    ASSERT_EQ(ini[1], u':') << "an absolute settings-INI path";
    ini_ = ini;
    folder_ = ini_.substr(0, ini_.rfind(u'\\'));
    CreateDirectoryW(folder_.c_str(), nullptr);
  }
  void TearDown() override {
    ClosePrinter(printer_);
    core::PurgeSessionCache(1);
  }
  core::SettingsSession* s() { return session_.get(); }

  HANDLE printer_ = nullptr;
  RecordSession session_;
  std::u16string ini_, folder_;
};

}  // namespace hlcs::test
