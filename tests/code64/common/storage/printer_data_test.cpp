// Printer-data utilities: typed printer data, the help file name, the record compatibility test and
// the printer's stored DEVMODE.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

#include "printer_fixture.h"
#include "storage/printer_data.h"

using namespace hlcs::core;

namespace {

// A settings record of this model family: public part 220 + private part 1016.
std::vector<uint8_t> ModelDevmode(uint16_t driverExtra = kPrivateDevmodeSize) {
  std::vector<uint8_t> dm(kPublicDevmodeSize + driverExtra + 64, 0);
  DEVMODEW* pub = reinterpret_cast<DEVMODEW*>(dm.data());
  pub->dmSpecVersion = 0x0401;
  pub->dmDriverVersion = 0x0400;
  pub->dmSize = kPublicDevmodeSize;
  pub->dmDriverExtra = driverExtra;
  pub->dmFields = 0x7F03;
  std::memcpy(dm.data() + kOffModelMark, "priv", 4);
  uint32_t priv = kPrivateDevmodeSize;
  std::memcpy(dm.data() + kOffPrivateSize, &priv, 4);
  dm[kOffMachineId] = 138;
  dm[500] = 0x5a;  // a marker inside the private part
  return dm;
}

class PrinterDataTest : public hlcs::test::PrinterTest {};

TEST_F(PrinterDataTest, TypedValuesRoundTrip) {
  uint32_t v = 0x11223344;
  EXPECT_TRUE(SetPrinterDataValue(printer_, &v, 4, REG_DWORD, u"Logging"));
  uint8_t blob[3] = {1, 2, 3};
  EXPECT_TRUE(SetPrinterDataBinary(printer_, blob, 3, u"BidiFunc"));
  uint32_t back = 0;
  EXPECT_TRUE(GetPrinterDataValue(printer_, &back, 4, u"Logging"));
  EXPECT_EQ(v, back);
  DWORD type = 0, needed = 0;
  uint8_t raw[8];
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            GetPrinterDataW(printer_, const_cast<LPWSTR>(u"BidiFunc"), &type, raw, 8, &needed));
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
  // A value read whatever its type; refusals for missing inputs, a short buffer or a missing value.
  EXPECT_TRUE(GetPrinterDataValue(printer_, raw, 8, u"BidiFunc"));
  EXPECT_FALSE(GetPrinterDataValue(printer_, &back, 0, u"Logging"));
  EXPECT_FALSE(GetPrinterDataValue(printer_, &back, 2, u"Logging"));
  EXPECT_FALSE(GetPrinterDataValue(printer_, nullptr, 4, u"Logging"));
  EXPECT_FALSE(GetPrinterDataValue(printer_, &back, 4, nullptr));
  EXPECT_FALSE(GetPrinterDataValue(printer_, &back, 4, u"Missing"));
  EXPECT_FALSE(SetPrinterDataValue(nullptr, &v, 4, REG_DWORD, u"Logging"));
  EXPECT_FALSE(SetPrinterDataBinary(printer_, nullptr, 4, u"Logging"));
}

TEST_F(PrinterDataTest, HelpFileNameIsAlwaysTerminated) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  char16_t buffer[16];
  EXPECT_EQ(0, GetHelpFileName(s, buffer, sizeof buffer));
  EXPECT_EQ(0, buffer[0]);
  // A binary value without terminator reads as text that ends where the value ends.
  const char16_t raw[3] = {u'a', u'b', u'c'};
  ASSERT_TRUE(SetPrinterDataBinary(printer_, raw, sizeof raw, u"HelpFileName"));
  for (auto& c : buffer) c = u'#';
  EXPECT_EQ(1, GetHelpFileName(s, buffer, sizeof buffer));
  EXPECT_EQ(std::u16string(u"abc"), std::u16string(buffer));
  // A name that does not fit is no name; the buffer is left empty.
  ASSERT_TRUE(SetString(printer_, u"HelpFileName", std::u16string(40, u'h') + u"us.chm"));
  EXPECT_EQ(0, GetHelpFileName(s, buffer, sizeof buffer));
  EXPECT_EQ(0, buffer[0]);
  EXPECT_EQ(0, GetHelpFileName(s, buffer, 0));
  EXPECT_EQ(0, GetHelpFileName(s, nullptr, 32));
}

TEST_F(PrinterDataTest, CompanionToolsOfUnknownSelectorsAreNotInstalled) {
  for (int selector : {0, 1, 3, 7, 9}) EXPECT_EQ(0, IsCompanionToolInstalled(nullptr, selector)) << selector;
}

TEST_F(PrinterDataTest, RecordCompatibility) {
  auto dm = ModelDevmode();
  SettingsRecord r{};
  std::memcpy(r.bytes, dm.data(), kDevmodeSize);
  EXPECT_EQ(1, IsSettingsRecordCompatible(&r));
  r.bytes[kOffMachineId] = 139;
  EXPECT_EQ(0, IsSettingsRecordCompatible(&r));
  r.bytes[kOffMachineId] = 138;
  r.bytes[kOffDriverType] = 1;
  EXPECT_EQ(0, IsSettingsRecordCompatible(&r));
  r.bytes[kOffDriverType] = 0;
  StoreU32(&r, kOffPrivateSize, 1000);
  EXPECT_EQ(0, IsSettingsRecordCompatible(&r));
  EXPECT_EQ(0, IsSettingsRecordCompatible(nullptr));
}

TEST_F(PrinterDataTest, StoredDevmodeIsTakenOnlyWithItsWholePrivatePart) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  s->record = AllocRecord();
  EXPECT_FALSE(LoadDevmodeFromPrinterInfo(s));  // the printer keeps no DEVMODE yet

  auto other = ModelDevmode(500);
  PRINTER_INFO_8W level8{reinterpret_cast<DEVMODEW*>(other.data())};
  ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&level8), 0)) << GetLastError();
  EXPECT_FALSE(LoadDevmodeFromPrinterInfo(s));
  EXPECT_EQ(0, s->record->bytes[500]);  // unchanged

  auto dm = ModelDevmode();
  uint16_t hostileBase = 60000;
  std::memcpy(dm.data() + kOffBase2, &hostileBase, 2);
  level8.pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
  ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&level8), 0)) << GetLastError();
  EXPECT_TRUE(LoadDevmodeFromPrinterInfo(s));
  EXPECT_EQ(0x5a, s->record->bytes[500]);
  EXPECT_EQ(kBlockBase[2], LoadU16(s->record, kOffBase2));  // block bases are the core's own

  dm[kOffMachineId] = 7;  // copied, but not of this model
  ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&level8), 0));
  EXPECT_FALSE(LoadDevmodeFromPrinterInfo(s));
}

}  // namespace
