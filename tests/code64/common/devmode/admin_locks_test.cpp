// The administrator locks in the merge: the locked values come from printer data whatever the DEVMODE asks.
#include <gtest/gtest.h>

#include <vector>

#include "devmode/admin_locks.h"
#include "devmode/record_merge.h"
#include "devmode/stored_settings.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "record/merge_flags.h"

namespace hlcs::test {
namespace {

using namespace core;

class AdminLocks : public PrinterTest {
 protected:
  SettingsSession* OpenSession() {
    auto* s = CreateSettingsSession(printer_, printer_, 0, 0, kKindApplication, 0, nullptr, nullptr);
    if (s) sessions_.push_back(s);
    return s;
  }
  void SetValue(const char16_t* name, uint32_t value, DWORD size = 4) {
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_BINARY,
                                             reinterpret_cast<LPBYTE>(&value), size));
  }
  // The session's DEVMODE asking for a print type, merged as a document-properties conversion does.
  static void MergeAsking(SettingsSession* s, uint32_t printType) {
    SetSetting(s, Setting::pdmPrnMethod, printType);
    std::vector<uint8_t> dm(s->record->bytes, s->record->bytes + kDevmodeSize);
    ASSERT_EQ(MergeSettings(s, dm.data(), kDevmodeSize, 0x4000008), 1);
  }
};

TEST_F(AdminLocks, LockedValuesComeFromPrinterDataInTheMerge) {
  SettingsSession* s = OpenSession();
  ASSERT_NE(s, nullptr);
  const uint32_t standard = static_cast<uint32_t>(GetSetting(s, Setting::pdmPrnMethod));
  const uint32_t other = standard == 1 ? 2 : 1;
  SetValue(u"LockPrnMethodData", other, 2);  // a shorter value is taken as far as it goes
  SetSetting(s, Setting::pdmLock000InfoBitPrintType, 1);
  SavePrinterDataSettings(s, printer_);  // the merge takes the lock bits the printer keeps
  MergeAsking(s, standard);
  EXPECT_EQ(GetSetting(s, Setting::pdmPrnMethod), other);
  // Without the lock the DEVMODE's choice holds.
  SetSetting(s, Setting::pdmLock000InfoBitPrintType, 0);
  SavePrinterDataSettings(s, printer_);
  MergeAsking(s, standard);
  EXPECT_EQ(GetSetting(s, Setting::pdmPrnMethod), standard);
}

TEST_F(AdminLocks, AValueThatCannotBeReadEndsTheWalk) {
  SettingsSession* s = OpenSession();
  ASSERT_NE(s, nullptr);
  SetSetting(s, Setting::pdmLock000InfoBitTray, 1);  // no "LockTrayData"
  SetSetting(s, Setting::pdmLock001InfoBitColor, 1);
  SetValue(u"LockColorData", 1);
  SetSetting(s, Setting::dmColor, 2);
  EXPECT_EQ(LoadAdminLocks(s, printer_), 0);
  EXPECT_EQ(GetSetting(s, Setting::dmColor), 2u);  // a later lock stays unapplied
  SetValue(u"LockTrayData", static_cast<uint32_t>(GetSetting(s, Setting::dmDefaultSource)));
  EXPECT_EQ(LoadAdminLocks(s, printer_), 1);
  EXPECT_EQ(GetSetting(s, Setting::dmColor), 1u);
  // A value larger than the setting's four bytes is not read.
  const uint8_t big[8] = {2};
  ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LockColorData"), REG_BINARY,
                                           const_cast<LPBYTE>(big), sizeof big));
  SetSetting(s, Setting::dmColor, 2);
  EXPECT_EQ(LoadAdminLocks(s, printer_), 0);
  EXPECT_EQ(GetSetting(s, Setting::dmColor), 2u);
}

}  // namespace
}  // namespace hlcs::test
