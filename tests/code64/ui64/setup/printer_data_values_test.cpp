// The printer-data values hlcsui publishes: types and sizes, lock data, font tables and the registry defaults.
#include <cstring>

#include "base/memory.h"
#include "hlcs/platform_test.h"
#include "record/access.h"
#include "setup/printer_data_values.h"
#include "setup/printer_setup.h"
#include "devmode/font_lists.h"
#include "setup_fixture.h"
#include "storage/printer_data.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

class PrinterDataValues : public SetupTest {};

TEST_F(PrinterDataValues, DriverNamesHaveTheirTypesAndSizes) {
  ASSERT_EQ(WriteDriverFileNames(printer_, s_), 1);
  struct Case {
    const char16_t* name;
    std::u16string text;
    bool nul;
  } cases[] = {
      {u"SPLUserModePrinterDriver", u"TV15C124.DLL", false},  // without the terminating NUL
      {u"DriverIniFileName", u"TV15D170.ini", false},
      {u"DriverGRFileName", u"hlcsgr.dll", true},
  };
  for (const auto& c : cases) {
    DWORD type = 0;
    std::string bytes;
    ASSERT_TRUE(Value(c.name, type, bytes)) << U8(c.name);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    std::u16string expect = c.text + (c.nul ? std::u16string(1, u'\0') : u"");
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expect.data()), expect.size() * 2)) << U8(c.name);
  }
  DWORD type = 0;
  std::string ed;
  ASSERT_TRUE(Value(u"DriverEDFileName", type, ed));  // empty by default: its terminator alone
  EXPECT_EQ(ed, std::string(2, '\0'));
}

TEST_F(PrinterDataValues, LockDataFollowsTheLockBits) {
  EXPECT_EQ(WriteLockData(printer_, s_), 1);  // no bit set: nothing written
  DWORD type = 0;
  std::string bytes;
  EXPECT_FALSE(Value(u"LockTrayData", type, bytes));
  SetSetting(s_, Setting::pdmLock000InfoBitNupKind, 1);
  SetSetting(s_, Setting::pdmNUPPOSTKind, 2);
  SetSetting(s_, Setting::pdmNUPType, 3);
  SetSetting(s_, Setting::pdmLock001InfoBitColor, 1);
  SetSetting(s_, Setting::dmColor, 2);
  EXPECT_EQ(WriteLockData(printer_, s_), 1);
  struct Case {
    const char16_t* name;
    uint32_t value;
  } cases[] = {{u"LockNUPPOSTKindData", 2}, {u"LockNUPTypeData", 3}, {u"LockColorData", 2}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Value(c.name, type, bytes)) << U8(c.name);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    ASSERT_EQ(bytes.size(), 4u);
    uint32_t v = 0;
    std::memcpy(&v, bytes.data(), 4);
    EXPECT_EQ(v, c.value);
  }
  EXPECT_FALSE(Value(u"LockTrayData", type, bytes));
  uint8_t bits = 0x5a;
  EXPECT_EQ(ReadLockInfoBits(printer_, &bits, Setting::pdmLock000InfoBitTray), 0);  // not a lock-bit value
  EXPECT_EQ(bits, 0x5a);                                                             // and the byte untouched
}

TEST_F(PrinterDataValues, NamesFlagsAndTheirWrongSizes) {
  EXPECT_EQ(WriteHlcsPrinterName(printer_, nullptr), 1);  // the printer information is fetched
  char16_t name[261];
  ASSERT_EQ(ReadHlcsPrinterName(printer_, name, s_), 1);
  EXPECT_EQ(std::u16string(name), u"Office HLCS 1");
  EXPECT_EQ(ReadHlcsPrinterName(printer_, nullptr, s_), 1);  // into the work area
  EXPECT_EQ(std::u16string(s_->work->printerName), u"Office HLCS 1");
  EXPECT_EQ(ReadHlcsPrinterNameInto(printer_, nullptr), 0);
  // A value longer than the buffer is refused, not cut off without a terminator.
  SetText(u"HLCSPrinterName", std::u16string(300, u'x'));
  EXPECT_EQ(ReadHlcsPrinterNameInto(printer_, name), 0);
  EXPECT_EQ(name[260], 0);

  EXPECT_EQ(IsPrinterBidiExFlagBit0(printer_, s_), 0);  // missing
  EXPECT_EQ(WritePrinterBidiExFlag(printer_, 3, s_), 1);
  EXPECT_EQ(IsPrinterBidiExFlagBit0(printer_, s_), 1);
  uint16_t shortFlag = 1;
  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"BidiExFlag"), REG_BINARY, reinterpret_cast<LPBYTE>(&shortFlag), 2);
  uint32_t read = 0;
  EXPECT_EQ(ReadPrinterBidiExFlag(printer_, &read, s_), 1);  // two bytes read into a zeroed word
  EXPECT_EQ(read, 1u);

  char16_t section[] = u"A[1]";
  EXPECT_EQ(std::u16string(ReplaceBrackets(section)), u"A,1,");
  EXPECT_EQ(ReplaceBrackets(nullptr), nullptr);
}

TEST_F(PrinterDataValues, FontTablesLoadAndDelete) {
  // No default tables: the count stays 0 and the answer is 1.
  EXPECT_EQ(LoadDefaultFontTable(printer_, s_), 1);
  EXPECT_EQ(GetSetting(s_, Setting::pdmFontTableNum), 0u);
  uint8_t table[2 * 128] = {};
  std::memcpy(table, u"Arial", 12);
  std::memcpy(table + 64, u"Courier", 16);
  std::memcpy(table + 128, u"Times", 12);
  ASSERT_EQ(WriteFontSubstitutionTables(printer_, table, 2, kFontsDefaultForm), 1);
  EXPECT_EQ(SaveFontSubstitutionIfMissing(printer_, s_), 1);  // there: nothing written
  EXPECT_EQ(LoadDefaultFontTable(printer_, s_), 1);
  EXPECT_EQ(GetSetting(s_, Setting::pdmFontTableNum), 2u);
  const auto* loaded = reinterpret_cast<const char16_t*>(GetSetting(s_, Setting::pdmFontTable));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(std::u16string(loaded + 32), u"Courier");
  DWORD type = 0;

  const uint16_t last = 2;
  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LastFontTableNum"), REG_BINARY,
                  reinterpret_cast<LPBYTE>(const_cast<uint16_t*>(&last)), 2);
  for (const char16_t* n : {u"TTFontTable1", u"DevFontTable2"}) SetText(n, u"x");
  EXPECT_EQ(DeleteFontTableData(printer_), 1);
  std::string bytes;
  EXPECT_FALSE(Value(u"TTFontTable1", type, bytes));
  EXPECT_FALSE(Value(u"DevFontTable2", type, bytes));
}

// A count at its most (32,767 pairs) is read from one listing of the printer's data, not with a spooler call
// per value: each call reads the printer's store again, which made such a load take many seconds.
TEST_F(PrinterDataValues, AFontTableCountedAtItsMostIsReadInOnePass) {
  uint8_t pair[128] = {};
  std::memcpy(pair, u"Arial", 12);
  std::memcpy(pair + 64, u"Courier", 16);
  ASSERT_EQ(WriteFontSubstitutionTables(printer_, pair, 1, kFontsDefaultForm), 1);
  const uint16_t most = 0x7fff;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"DefFontTableNum"), REG_BINARY,
                            reinterpret_cast<LPBYTE>(const_cast<uint16_t*>(&most)), 2),
            static_cast<DWORD>(ERROR_SUCCESS));
  HLCS_STORE_CALLS calls{};
  HlcsGetStoreCalls(&calls, TRUE);
  EXPECT_EQ(LoadDefaultFontTable(printer_, s_), 0);  // pairs 2 on are missing: no table
  HlcsGetStoreCalls(&calls, FALSE);
  EXPECT_LT(calls.printerDataReads, 8u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmFontTableNum), 0u);
}

TEST_F(PrinterDataValues, PrintLogDefaultsAndTheLogFileName) {
  ASSERT_EQ(WriteLogFileName(1, s_), 1);
  DWORD type = 0;
  std::string bytes;
  ASSERT_TRUE(Value(u"LogFileName", type, bytes));
  const std::u16string expect = u"hlcsgr.log";
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expect.c_str()), (expect.size() + 1) * 2));
  char16_t dir[260] = {};
  ASSERT_EQ(ReadHklmValue(u"Software\\TALVO\\PrintLog", u"LogFileDirectory", dir, sizeof dir - 2), 1);
  EXPECT_EQ(std::u16string(dir).substr(1), u":\\Windows\\temp\\PrintLog");
  DWORD size = 0;
  ASSERT_EQ(ReadHklmValue(u"Software\\TALVO\\PrintLog", u"MaxLogFileSize", &size, sizeof size), 1);
  EXPECT_EQ(size, 64u);
  // Values already there are kept.
  const DWORD mine = 512;
  ASSERT_EQ(WriteHklmValue(u"Software\\TALVO\\PrintLog", u"MaxLogFileSize", &mine, sizeof mine, REG_DWORD), 1);
  EXPECT_EQ(WritePrintLogDefaults(s_), 1);
  ReadHklmValue(u"Software\\TALVO\\PrintLog", u"MaxLogFileSize", &size, sizeof size);
  EXPECT_EQ(size, 512u);
}

}  // namespace
}  // namespace hlcs::test
