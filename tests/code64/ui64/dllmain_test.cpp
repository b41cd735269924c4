// Process detach of hlcsui: what the library keeps for the process goes with it.
#include <gtest/gtest.h>

#include <vector>

#include "ui_printer_fixture.h"

namespace hlcs::test {
namespace {

constexpr char16_t kGlobalMutex[] = u"Global\\HlcsMutexTse";

using LibraryDetach = UiPrinterTest;

// The spooler's calls leave the library loaded by the fixture holding its handle to the global mutex; freeing the
// library closes it, so that with no other holder the named mutex is gone.
TEST_F(LibraryDetach, ClosesItsHandleToTheGlobalMutex) {
  std::vector<uint8_t> out(kUiFullSize);
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name_.data(), Dm(out), nullptr, DM_OUT_BUFFER), IDOK);
  HANDLE held = OpenMutexW(SYNCHRONIZE, FALSE, kGlobalMutex);
  ASSERT_NE(held, nullptr);
  CloseHandle(held);
  ASSERT_TRUE(FreeLibrary(ui_));
  ui_ = nullptr;
  SetLastError(0);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, kGlobalMutex), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace hlcs::test
