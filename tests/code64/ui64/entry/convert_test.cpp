// DrvConvertDevMode as the spooler calls it: the driver's default, the conversion to the old layout, and the
// answers to sizes that do not fit.
#include <gtest/gtest.h>

#include "../ui_printer_fixture.h"

namespace hlcs::test {
namespace {

using ConvertFn = BOOL(WINAPI*)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);

class Convert : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    convert_ = Export<ConvertFn>("DrvConvertDevMode");
    ASSERT_NE(convert_, nullptr);
  }
  ConvertFn convert_ = nullptr;
};

TEST_F(Convert, TooSmallABufferAsksForTheNeededSize) {
  std::vector<uint8_t> out(kUiFullSize, 0);
  struct Case {
    DWORD mode;
    LONG size, needed;
  } cases[] = {{CDM_DRIVER_DEFAULT, 0, kUiFullSize}, {CDM_DRIVER_DEFAULT, kUiFullSize - 1, kUiFullSize},
               {CDM_CONVERT351, 0, 1204}};
  for (const Case& c : cases) {
    LONG size = c.size;
    SetLastError(0);
    EXPECT_FALSE(convert_(name_.data(), nullptr, Dm(out), &size, c.mode)) << c.mode;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER)) << c.mode;
    EXPECT_EQ(size, c.needed) << c.mode;
  }
  SetLastError(0);
  EXPECT_FALSE(convert_(name_.data(), nullptr, Dm(out), nullptr, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  LONG size = kUiFullSize;
  SetLastError(0);
  EXPECT_FALSE(convert_(name_.data(), nullptr, Dm(out), &size, 77));  // an unknown mode sets no error
  EXPECT_EQ(GetLastError(), 0u);
}

TEST_F(Convert, TheDefaultAndTheOldLayout) {
  std::vector<uint8_t> def(kUiFullSize, 0);
  LONG size = kUiFullSize;
  ASSERT_TRUE(convert_(name_.data(), nullptr, Dm(def), &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(size, kUiFullSize);
  EXPECT_EQ(Dm(def)->dmSize, sizeof(DEVMODEW));
  EXPECT_EQ(Dm(def)->dmDriverExtra, kUiFullSize - sizeof(DEVMODEW));

  std::vector<uint8_t> old(1204 + 16, 0xCD);
  size = 1204;
  ASSERT_TRUE(convert_(name_.data(), Dm(def), Dm(old), &size, CDM_CONVERT351));
  EXPECT_EQ(size, 1204);
  EXPECT_EQ(Dm(old)->dmSize, 188);
  EXPECT_EQ(Dm(old)->dmDriverExtra, 1016);
  EXPECT_EQ(Dm(old)->dmSpecVersion, 0x320);
  for (size_t i = 1204; i < old.size(); ++i) ASSERT_EQ(old[i], 0xCD) << i;
}

}  // namespace
}  // namespace hlcs::test
