// Printer set-up services of the sheets: the locked default kept with the printer.
#include "setup/printer_setup.h"

#include <cstring>
#include <string>

#include "record/access.h"
#include "record/record.h"
#include "storage/user_information.h"
#include "setup_fixture.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

using PrinterSetup = ModelSessionTest;

// Locking the defaults makes the current record the default one, and the printer keeps it in printer data whole,
// where a later session takes it from.
TEST_F(PrinterSetup, LockedDefaultsAreKeptInPrinterDataWhole) {
  UserIniWithFolder(s_);
  SetSetting(s_, Setting::dmCopies, 7);
  CopyRecordToDefaults(s_);
  EXPECT_EQ(std::memcmp(s_->work->defaults, s_->record, kSettingsRecordSize), 0);
  DWORD type = 0;
  std::string bytes;
  ASSERT_TRUE(Value(u"LockDefaultData", type, bytes));
  EXPECT_EQ(type, DWORD(REG_BINARY));
  ASSERT_EQ(bytes.size(), size_t(kSettingsRecordSize));
  EXPECT_EQ(std::memcmp(bytes.data(), s_->record, kDevmodeSize), 0);

  SettingsSession* next = CreateSettingsSession(printer_, printer_, 0, kFlagNoMutex, kKindUserInterface, 0, nullptr,
                                                nullptr);
  ASSERT_NE(next, nullptr);
  ASSERT_EQ(LoadLockDefaultData(printer_, next), 1);
  // The record as locked; list pointers are the loading session's own.
  EXPECT_EQ(std::memcmp(next->work->defaults, s_->record, kDevmodeSize), 0);
  DestroySettingsSession(next, 5);
}

}  // namespace
}  // namespace hlcs::test
