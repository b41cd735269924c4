// DeviceCapabilitiesW on the sample printer: the sizes of the driver's DEVMODE and the N-up list, whose count is
// the number of entries written.
#include <gtest/gtest.h>

#include <cstring>

#include "record/descriptor.h"
#include "record/symbols.h"
#include "../ui_printer_fixture.h"

namespace hlcs::test {
namespace {

using Capabilities = UiPrinterTest;

TEST_F(Capabilities, TheDevmodeSizesAndUnknownQuestions) {
  EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_SIZE, nullptr, nullptr), int(sizeof(DEVMODEW)));
  EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_EXTRA, nullptr, nullptr),
            kUiFullSize - int(sizeof(DEVMODEW)));
  EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, 0, nullptr, nullptr), -1);
  EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, 999, nullptr, nullptr), -1);
}

TEST_F(Capabilities, TheNupListAnswersTheNumberOfEntriesItWrites) {
  const core::SettingDescriptor* kind = core::FindStaticSetting(core::Setting::pdmNUPPOSTKind);
  ASSERT_NE(kind, nullptr);
  // Lock bits: 0x8 limits N-up to the stored DEVMODE's kind, 0x10 lifts the limit again.
  struct Case {
    uint8_t locks, kind;
    std::vector<LONG> expect;
  } cases[] = {{0, 0, {1, 2, 4, 9, 16}},   {0x8, 0, {1}},      {0x8, 1, {1, 2}},
               {0x8, 4, {1, 16}},          {0x18, 2, {1, 2, 4, 9, 16}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> dm(kUiFullSize, 0);
    DocumentPropertiesW(nullptr, printer_, name_.data(), Dm(dm), nullptr, DM_OUT_BUFFER);
    dm[kind->offset] = c.kind;
    ASSERT_TRUE(StoreDevmode(dm));
    char16_t value[] = u"pdmLock000InfoBit";
    BYTE locks = c.locks;
    ASSERT_EQ(SetPrinterDataW(printer_, value, REG_BINARY, &locks, 1), DWORD(ERROR_SUCCESS));
    const int count = DeviceCapabilitiesW(name_.c_str(), nullptr, DC_NUP, nullptr, nullptr);
    std::vector<LONG> written(8, -7);
    EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_NUP, reinterpret_cast<LPWSTR>(written.data()), nullptr),
              count);
    ASSERT_EQ(count, int(c.expect.size())) << int(c.locks) << "/" << int(c.kind);
    EXPECT_EQ(std::vector<LONG>(written.begin(), written.begin() + count), c.expect);
    EXPECT_EQ(written[count], -7);
  }
  // A stored DEVMODE without a private part is read no further than it goes: the kind counts as 0.
  std::vector<uint8_t> shortDm(sizeof(DEVMODEW), 0);
  Dm(shortDm)->dmSize = sizeof(DEVMODEW);
  Dm(shortDm)->dmSpecVersion = 0x401;
  Dm(shortDm)->dmDriverExtra = 0;
  ASSERT_TRUE(StoreDevmode(shortDm));
  ASSERT_EQ(Stored().size(), sizeof(DEVMODEW));
  char16_t value[] = u"pdmLock000InfoBit";
  BYTE limited = 0x8;
  ASSERT_EQ(SetPrinterDataW(printer_, value, REG_BINARY, &limited, 1), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_NUP, nullptr, nullptr), 1);
}

}  // namespace
}  // namespace hlcs::test
