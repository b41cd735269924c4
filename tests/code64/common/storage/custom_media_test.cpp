// The custom media types in printer data: reset, save and load of the sixteen slots, and stored blocks that
// claim more than they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "printer_fixture.h"
#include "record/access.h"
#include "record/value_tables.h"
#include "storage/custom_media.h"

namespace hlcs::test {
namespace {

using namespace core;

class CustomMedia : public InstalledPrinterRecordTest {
 protected:
  const CustomMediaRow& Slot(int i) { return GetCustomMediaTable()[i]; }
  std::u16string Name(int i) {
    char16_t text[300] = {};
    ReadSettingString(s(), FindSettingById(s(), Slot(i).nameId), text);
    return text;
  }
  void SetData(const char16_t* name, const void* bytes, size_t size) {
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_BINARY,
                                             static_cast<LPBYTE>(const_cast<void*>(bytes)), static_cast<DWORD>(size)));
  }
  void StoreCount(uint16_t count) { SetData(u"CustomMediaDataNum", &count, sizeof count); }
};

TEST_F(CustomMedia, SlotsRoundTripThroughPrinterDataAndResetToTheirDefaults) {
  SetSetting(s(), Setting::wdmCustomMediaMaxNum, 16);
  ResetCustomMedia(s());
  EXPECT_EQ(GetSetting(s(), Setting::wdmCustomMediaDataNum), 16u);
  EXPECT_EQ(GetSetting(s(), Slot(15).quotaId), 1u);
  SetSetting(s(), Slot(0).quotaId, 7);
  SetSetting(s(), Slot(0).charsetId, 128);
  WriteSettingString(s(), FindSettingById(s(), Slot(0).nameId), u"Karton");
  WriteSettingString(s(), FindSettingById(s(), Slot(15).nameId), u"Folie");
  ASSERT_EQ(SaveCustomMedia(printer_, s()), 1);

  ResetCustomMedia(s());
  EXPECT_EQ(Name(0), u"");
  EXPECT_EQ(GetSetting(s(), Slot(0).quotaId), 1u);
  ASSERT_EQ(LoadCustomMedia(printer_, s()), 1);
  EXPECT_EQ(GetSetting(s(), Slot(0).quotaId), 7u);
  EXPECT_EQ(GetSetting(s(), Slot(0).charsetId), 128u);
  EXPECT_EQ(Name(0), u"Karton");
  EXPECT_EQ(Name(15), u"Folie");
}

TEST_F(CustomMedia, AStoredNumberBeyondTheRecordsOrSlotsTakesOnlyWhatWasRead) {
  SetSetting(s(), Setting::wdmCustomMediaMaxNum, 16);
  // Two whole records and a part of a third; the stored number claims 60.
  std::vector<CustomMediaRecord> records(3);
  for (uint32_t i = 0; i < 3; ++i) {
    records[i].quot = 10 + i;
    std::memset(records[i].name, 'a' + i, sizeof records[i].name);  // no terminator at all
  }
  SetData(u"CustomMediaData", records.data(), 2 * sizeof(CustomMediaRecord) + 100);
  StoreCount(60);
  ASSERT_EQ(LoadCustomMedia(printer_, s()), 1);
  EXPECT_EQ(GetSetting(s(), Slot(0).quotaId), 10u);
  EXPECT_EQ(GetSetting(s(), Slot(1).quotaId), 11u);
  EXPECT_EQ(GetSetting(s(), Slot(2).quotaId), 1u);  // the part record is not taken
  EXPECT_EQ(Name(1), std::u16string(256, u'b'));    // cut to the setting's 256 characters

  // Fewer records than wdmCustomMediaMaxNum allows: a stored block larger than that fails the read.
  SetSetting(s(), Setting::wdmCustomMediaMaxNum, 1);
  EXPECT_EQ(LoadCustomMedia(printer_, s()), 0);
  EXPECT_EQ(GetSetting(s(), Slot(0).quotaId), 1u);  // reset
  // A count of 0 or no count at all leaves the reset slots.
  SetSetting(s(), Setting::wdmCustomMediaMaxNum, 16);
  StoreCount(0);
  EXPECT_EQ(LoadCustomMedia(printer_, s()), 0);
  EXPECT_EQ(GetSetting(s(), Setting::wdmCustomMediaDataNum), 16u);
  EXPECT_EQ(Name(0), u"");
}

}  // namespace
}  // namespace hlcs::test
