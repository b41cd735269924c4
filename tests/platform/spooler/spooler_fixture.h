// Test support for the spooler: a machine with the sample printer installed, and buffer helpers.
#pragma once

#include <string>
#include <vector>

#include "hlcs/platform_test.h"
#include "hlcs/spooler_test.h"
#include "sysroot_fixture.h"

namespace hlcs::test {

inline constexpr char kSamplePrinter[] = "Office HLCS 1";

// SpoolerTest - a fresh machine with the sample model's printer installed.
class SpoolerTest : public SysRootTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallPrinter(kSamplePrinter, SampleModel().c_str(), nullptr, ModuleDir().c_str()))
        << GetLastError();
  }
  static std::string SampleModel() { return SourceDir() + "/samples/models/TV15C170.dat"; }

  // Opens a printer with the given access; null when it fails (the last error tells why).
  static HANDLE Open(const std::u16string& name, ACCESS_MASK access) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    std::u16string copy = name;
    return OpenPrinterW(copy.data(), &h, &defaults) ? h : nullptr;
  }
  static HANDLE OpenSample(ACCESS_MASK access = PRINTER_ALL_ACCESS) { return Open(W(kSamplePrinter), access); }
};

// Fetches an answer with the two-call size pattern through any Get function of the form
// f(buffer, size, &needed). The block is 8-byte aligned.
template <class F>
std::vector<uint64_t> TwoCall(F f) {
  DWORD needed = 0;
  EXPECT_FALSE(f(nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  std::vector<uint64_t> buf((needed + 7) / 8 + 1);
  DWORD again = 0;
  EXPECT_TRUE(f(reinterpret_cast<LPBYTE>(buf.data()), needed, &again)) << GetLastError();
  return buf;
}

}  // namespace hlcs::test
