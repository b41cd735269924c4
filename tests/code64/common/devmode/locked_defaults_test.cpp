// The locked default record: printer data "LockDefaultData", the ".DefaultSection" of the settings INI.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

#include "base/memory.h"
#include "devmode/locked_defaults.h"
#include "hlcs/platform_test.h"
#include "modules/rule_modules.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "session/session_cache.h"
#include "session_fixture.h"

using namespace hlcs::core;

namespace {

// Checks how the session's default copy is filled from printer data and written back, and when the
// default section of the settings INI counts as present. StoredDefaults reads the printer value
// directly, so a test can compare it with the copy in the session. Several tests make allocations
// fail for a single call and switch that off again before they check the result. The last test
// uses the same switch on the rule module list, with a session of its own.
class LockedDefaults : public hlcs::test::InstalledPrinterRecordTest {
 protected:
  std::vector<uint8_t> StoredDefaults() {
    // The 16 spare bytes let a value larger than a record be read too, so its wrong size shows up
    // in the comparison. A failed read returns an empty vector.
    std::vector<uint8_t> bytes(kSettingsRecordSize + 16);
    DWORD type = 0, needed = 0;
    char16_t name[] = u"LockDefaultData";
    if (GetPrinterDataW(printer_, name, &type, bytes.data(), static_cast<DWORD>(bytes.size()), &needed) !=
        ERROR_SUCCESS)
      return {};
    bytes.resize(needed);
    return bytes;
  }
};

}  // namespace

TEST_F(LockedDefaults, PrinterDataBecomesTheDefaultCopyAndTheCurrentRecordStays) {
  SettingsSession* s = session_.get();
  SettingsRecord* stored = AllocRecord();
  stored->bytes[kOffMachineId] = 5;
  char16_t name[] = u"LockDefaultData";
  ASSERT_EQ(SetPrinterDataW(printer_, name, REG_BINARY, stored->bytes, kSettingsRecordSize), 0u);
  // The stored record says 5 and the current one 9, so the checks can tell which of the two was
  // replaced.
  SetSetting(s, Setting::pdmMachineID, 9);

  EXPECT_EQ(RefreshLockedDefaults(s), 1);
  EXPECT_EQ(GetSetting(s, Setting::pdmMachineID), 9u);
  EXPECT_EQ(s->work->defaults->bytes[kOffMachineId], 5);
  std::vector<uint8_t> written = StoredDefaults();
  ASSERT_EQ(written.size(), kSettingsRecordSize);
  EXPECT_EQ(std::memcmp(written.data(), s->work->defaults->bytes, kSettingsRecordSize), 0);
  FreeMem(stored);
}

TEST_F(LockedDefaults, AShortPrinterValueIsNotTakenAsARecord) {
  SettingsSession* s = session_.get();
  uint8_t shortValue[16] = {0xff, 0xff, 0xff, 0xff};
  char16_t name[] = u"LockDefaultData";
  ASSERT_EQ(SetPrinterDataW(printer_, name, REG_BINARY, shortValue, sizeof shortValue), 0u);
  // The short value begins with 0xff, so a first byte that stays 0 shows that none of it was
  // copied.
  s->work->defaults->bytes[0] = 0;
  EXPECT_EQ(RefreshLockedDefaults(s), 1);
  EXPECT_EQ(s->work->defaults->bytes[0], 0);
  EXPECT_EQ(StoredDefaults().size(), kSettingsRecordSize);  // the whole default copy is written back
}

TEST_F(LockedDefaults, TheSectionCountsWhenItNamesTheMachine) {
  SettingsSession* s = session_.get();
  EXPECT_EQ(LoadDefaultSection(s), 0);
  ASSERT_TRUE(WritePrivateProfileStringW(u"Office.DefaultSection", u"pdmMachineID", u"3", s->work->settingsIniPath))
      << GetLastError();
  EXPECT_EQ(LoadDefaultSection(s), 1);
  EXPECT_EQ(std::u16string(s->work->printerName), u"Office");  // the printer name is put back
  ASSERT_TRUE(WritePrivateProfileStringW(u"Office.DefaultSection", u"pdmMachineID", u"", s->work->settingsIniPath));
  EXPECT_EQ(LoadDefaultSection(s), 0);  // an empty value is no section
  EXPECT_EQ(SaveDefaultSection(s), 1);
  EXPECT_EQ(LoadDefaultSection(nullptr), 0);
  // A section name that would not fit 261 characters is neither read nor written.
  std::u16string longName(250, u'P');
  lstrcpyW(s->work->printerName, longName.c_str());
  // The section is really written under the long name, so the 0 from loading comes from its length
  // and not from a missing section.
  ASSERT_TRUE(WritePrivateProfileStringW((longName + u".DefaultSection").c_str(), u"pdmMachineID", u"3",
                                         s->work->settingsIniPath));
  EXPECT_EQ(LoadDefaultSection(s), 0);
  EXPECT_EQ(SaveDefaultSection(s), 0);
}

TEST_F(LockedDefaults, WithoutMemoryNothingChanges) {
  SettingsSession* s = session_.get();
  s->work->defaults->bytes[kOffMachineId] = 4;
  HlcsFailAllocations(0, 1);
  EXPECT_EQ(RefreshLockedDefaults(s), 0);
  // Switched off before the checks, so the refusal hits only the call under test.
  HlcsFailAllocations(0, 0);
  EXPECT_EQ(s->work->defaults->bytes[kOffMachineId], 4);
  EXPECT_TRUE(StoredDefaults().empty());  // nothing written
  HlcsFailAllocations(0, 1);
  EXPECT_EQ(SaveDefaultSection(s), 0);  // its buffers refused
  HlcsFailAllocations(0, 0);
}

TEST(RuleModuleList, AFailedAllocationLeavesNoListAndSilentWalks) {
  hlcs::test::TempSysRoot root;
  HlcsFailAllocations(0, 0);
  hlcs::test::RecordSession s;
  // The session may already have a list. Freeing it first makes the pointer checked below the
  // result of this InitRuleModules call.
  FreeRuleModules(s.get());
  HlcsFailAllocations(1, 1);  // the list itself is allocated, its rows are refused
  InitRuleModules(s.get());
  HlcsFailAllocations(0, 0);
  // A half-built list is not kept. The calls below then have nothing to walk and return 0.
  EXPECT_EQ(s->work->ruleModules, nullptr);
  EXPECT_EQ(NotifyModules(s.get(), 11, nullptr), 0);
  EXPECT_EQ(SendModuleCommand(s.get(), 124), 0);
  PurgeSessionCache(1);
}
