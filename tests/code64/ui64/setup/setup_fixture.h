// Test support for printer set-up: the sample printer installed as "Office HLCS 1" with the built modules, opened
// with all access, and a user-interface session on it with hlcsui's core variant attached.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core_variant.h"
#include "record/access.h"
#include "record/record.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "storage/identity.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {

// Whole files of the emulated machine, written and read as a program would.
inline void WriteWindowsFile(const std::u16string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

// ReadWindowsFile - the file's first 64 KiB; missing when it cannot be opened.
inline std::string ReadWindowsFile(const std::u16string& path, const char* missing = "") {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return missing;
  std::string out(1 << 16, '\0');
  DWORD read = 0;
  ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &read, nullptr);
  CloseHandle(h);
  out.resize(read);
  return out;
}

class SetupTest : public SysRootTest {
 protected:
  void SetUp() override {
    core::CoreProcessAttach(nullptr, &ui::kCoreVariant);
    ASSERT_TRUE(InstallPrinter("Office HLCS 1", (SourceDir() + "/samples/models/TV15C170.dat").c_str(), nullptr,
                               ModuleDir().c_str()));
    std::u16string name = u"Office HLCS 1";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
    ClearPrinterDriverData(printer_);  // what the driver's set-up stored when the printer was added
    s_ = core::CreateSettingsSession(printer_, printer_, 0, 4, core::kKindUserInterface, 0, nullptr, nullptr);
    ASSERT_NE(s_, nullptr);
    s_->record = core::AllocRecord();
    core::SetSetting(s_, core::Setting::pdmLanguageID, kUs);  // the model INI's lists are in English
  }
  void TearDown() override {
    if (s_) core::DestroySettingsSession(s_, 5);
    if (printer_) ClosePrinter(printer_);
    core::PurgeSessionCache(1);
    core::CoreProcessDetach();
  }
  // A printer-data value's type and bytes; false when it cannot be read.
  bool Value(const char16_t* name, DWORD& type, std::string& bytes) {
    DWORD needed = 0;
    type = 0;
    GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed);
    bytes.assign(needed, '\0');
    return GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(bytes.data()), needed,
                           &needed) == ERROR_SUCCESS;
  }
  void SetText(const char16_t* name, const std::u16string& text) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                              static_cast<DWORD>((text.size() + 1) * 2)),
              static_cast<DWORD>(ERROR_SUCCESS));
  }

  static constexpr uint64_t kUs = 1;  // the language index of "us"
  HANDLE printer_ = nullptr;
  core::SettingsSession* s_ = nullptr;
};

// The same printer with a session bound to its model (the page tables, the model's resource libraries).
// UserIniWithFolder - the session's user settings INI, with its folder made so that the INI can be written.
inline std::u16string UserIniWithFolder(core::SettingsSession* s) {
  std::u16string ini = core::GetUserIniPath(s);
  CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
  return ini;
}

class ModelSessionTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    core::DestroySettingsSession(s_, 5);
    s_ = core::CreateSettingsSession(printer_, printer_, 0, core::kFlagNoMutex, core::kKindUserInterface, 0, nullptr,
                                     nullptr);
    ASSERT_NE(s_, nullptr);
    ASSERT_NE(s_->modelImage, nullptr);
    core::SetSetting(s_, core::Setting::pdmLanguageID, kUs);
  }
  // UseModelFile - a printer "Added" whose model is this text, written to a file of this name, in place of the
  // sample printer; the session is made again on it. The process keeps the models it has read by their files, so
  // a file name stands for one text.
  void UseModelFile(const std::string& file, const std::string& model) {
    WriteHostFile(root_.Host(file), model);
    ASSERT_TRUE(InstallPrinter("Added", root_.Host(file).c_str(), nullptr, ModuleDir().c_str()));
    core::DestroySettingsSession(s_, 5);
    ClosePrinter(printer_);
    std::u16string name = u"Added";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
    s_ = core::CreateSettingsSession(printer_, printer_, 0, core::kFlagNoMutex, core::kKindUserInterface, 0, nullptr,
                                     nullptr);
    ASSERT_NE(s_, nullptr);
    core::SetSetting(s_, core::Setting::pdmLanguageID, kUs);
  }
};

}  // namespace hlcs::test
