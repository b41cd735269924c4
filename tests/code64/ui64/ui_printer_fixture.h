// Test support for hlcsui's entry points: the sample printer installed as "Office" with the built modules, a
// handle to it with all access, and the printer's configuration library loaded as the spooler loads it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hlcs/user_test.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {

inline constexpr char16_t kUiDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
inline constexpr LONG kUiFullSize = 1236;  // the driver's DEVMODE: public part and private part

class UiPrinterTest : public SysRootTest {
 protected:
  void SetUp() override {
    HlcsSetUserAgent(nullptr, nullptr);
    HlcsClearMessageBoxCalls();
    ASSERT_TRUE(InstallPrinter("Office", (SourceDir() + "/samples/models/TV15C170.dat").c_str(), nullptr,
                               ModuleDir().c_str()));
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name_.data(), &printer_, &all));
    ui_ = LoadLibraryW((std::u16string(kUiDriverDir) + u"hlcsui.dll").c_str());
    ASSERT_NE(ui_, nullptr);
  }
  void TearDown() override {
    HlcsSetUserAgent(nullptr, nullptr);
    if (ui_) FreeLibrary(ui_);
    if (printer_) ClosePrinter(printer_);
  }
  // An export of the printer's configuration library.
  template <typename F>
  F Export(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(ui_, name));
  }
  static DEVMODEW* Dm(std::vector<uint8_t>& b) { return reinterpret_cast<DEVMODEW*>(b.data()); }
  // Stores a DEVMODE as the printer's (none with an empty one).
  bool StoreDevmode(std::vector<uint8_t> dm) {
    PRINTER_INFO_8W info{dm.empty() ? nullptr : Dm(dm)};
    return SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&info), 0);
  }
  // The printer's stored DEVMODE, empty without one.
  std::vector<uint8_t> Stored() {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<uint64_t> info(needed / 8 + 1);
    if (!GetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(info.data()), needed, &needed)) return {};
    const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
    if (!dm) return {};
    const auto* p = reinterpret_cast<const uint8_t*>(dm);
    return {p, p + dm->dmSize + dm->dmDriverExtra};
  }

  std::u16string name_ = u"Office";
  HANDLE printer_ = nullptr;
  HMODULE ui_ = nullptr;
};

}  // namespace hlcs::test
