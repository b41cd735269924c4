// The administrator locks in the merge: the locked values come from printer data whatever the DEVMODE asks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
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
  SettingsSession* OpenSession() { return FullSession(printer_); }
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

// A DEVMODE's paper source, colour and duplex do not outlast the locks: the merge applies the locks once more after
// it has taken the DEVMODE's public fields, and the public duplex follows the locked duplex. Without a lock the
// DEVMODE's choices hold.
TEST_F(AdminLocks, ADevmodesPaperSourceColourAndDuplexDoNotOutlastTheLocks) {
  constexpr uint32_t kTray1 = 1, kTray3 = 2, kLongEdge = 3;
  SetValue(u"LockTrayData", kTray1);
  SetValue(u"LockColorData", DMCOLOR_MONOCHROME);
  SetValue(u"LockDuplexTypeData", kLongEdge);
  const struct Case {
    const char* name;
    bool locked;
    uint64_t source, color, duplexOn, publicDuplex;
  } cases[] = {
      {"locked", true, kTray1, DMCOLOR_MONOCHROME, 1, DMDUP_VERTICAL},
      {"no lock", false, kTray3, DMCOLOR_COLOR, 0, DMDUP_SIMPLEX},
  };
  SettingsSession* s = OpenSession();
  ASSERT_NE(s, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t bit : {Setting::pdmLock000InfoBitTray, Setting::pdmLock001InfoBitColor,
                         Setting::pdmLock000InfoBitDuplex})
      SetSetting(s, bit, c.locked ? 1 : 0);
    SavePrinterDataSettings(s, printer_);
    // The DEVMODE asks for tray 3, colour and one side, in its public fields.
    SetSetting(s, Setting::dmDefaultSource, kTray3);
    SetSetting(s, Setting::dmColor, DMCOLOR_COLOR);
    SetSetting(s, Setting::dmDuplex, DMDUP_SIMPLEX);
    SetSetting(s, Setting::dmFields, GetSetting(s, Setting::dmFields) | DM_DEFAULTSOURCE | DM_COLOR | DM_DUPLEX);
    std::vector<uint8_t> dm(s->record->bytes, s->record->bytes + kDevmodeSize);
    ASSERT_EQ(MergeSettings(s, dm.data(), kDevmodeSize, kMergeConversion | kMergeDevmode), 1);
    EXPECT_EQ(GetSetting(s, Setting::dmDefaultSource), c.source);
    EXPECT_EQ(GetSetting(s, Setting::dmColor), c.color);
    EXPECT_EQ(GetSetting(s, Setting::pdmFuncSelectDuplex), c.duplexOn);
    if (c.duplexOn) {
      EXPECT_EQ(GetSetting(s, Setting::pdmDuplexType), kLongEdge);
    }
    EXPECT_EQ(GetSetting(s, Setting::dmDuplex), c.publicDuplex);
  }
}

// A record handed back as a user's defaults takes the user's own values of the settings the locks that are set hold,
// with the public media type and duplex made from them as its page lies; the print type, which is the printer's, the
// setting of a lock not set, a setting no lock holds and the session stay as they were.
TEST_F(AdminLocks, TheUsersOwnValuesOfTheLockedSettingsGoIntoARecordHandedBack) {
  SettingsSession* s = OpenSession();
  ASSERT_NE(s, nullptr);
  for (uint32_t bit : {Setting::pdmLock000InfoBitTray, Setting::pdmLock000InfoBitMedia,
                       Setting::pdmLock000InfoBitNupKind, Setting::pdmLock000InfoBitDuplex,
                       Setting::pdmLock000InfoBitPrintType})
    SetSetting(s, bit, 1);
  SettingsRecord* const session = s->record;
  std::vector<SettingsRecord> records(2, *session);  // the user's own, the one handed back
  SettingsRecord *own = &records[0], *handed = &records[1];
  // Writes the values into a record, or reads them from it as a list.
  const std::vector<uint32_t> ids = {Setting::dmDefaultSource, Setting::pdmMediaType, Setting::pdmFuncSelectNup,
                                     Setting::pdmNUPPOSTKind, Setting::pdmNUPType, Setting::pdmFuncSelectDuplex,
                                     Setting::pdmDuplexType, Setting::pdmPrnMethod, Setting::dmColor,
                                     Setting::dmCopies, Setting::dmOrientation};
  const auto put = [&](SettingsRecord* r, const std::vector<uint64_t>& values) {
    s->record = r;
    for (size_t i = 0; i < ids.size(); ++i) SetSetting(s, ids[i], values[i]);
    s->record = session;
  };
  const auto read = [&](SettingsRecord* r, std::vector<uint32_t> which) {
    s->record = r;
    for (uint32_t& id : which) id = static_cast<uint32_t>(GetSetting(s, id));
    s->record = session;
    return which;
  };
  constexpr uint64_t kTray3 = 2, kAuto = 7, kRecycled = 260, kPlain = 1, kLongEdge = 3, kProof = 2, kNormal = 0;
  // Tray 3, recycled, 4 pages, duplex on the long edge, proof, mono and 3 copies, portrait; handed back, the locked
  // values on a landscape page.
  put(own, {kTray3, kRecycled, 0, 2, 33, 1, kLongEdge, kProof, DMCOLOR_MONOCHROME, 3, DMORIENT_PORTRAIT});
  put(handed, {kAuto, kPlain, 1, 1, 1, 0, 1, kNormal, DMCOLOR_COLOR, 1, DMORIENT_LANDSCAPE});
  const SettingsRecord before = *session;
  const uint32_t dirty = s->work->dirty, changes = s->work->changeWord;
  KeepOwnLockedValues(s, own, handed);
  EXPECT_EQ(read(handed, ids), (std::vector<uint32_t>{kTray3, kRecycled, 0, 2, 33, 1, kLongEdge, kNormal,
                                                      DMCOLOR_COLOR, 1, DMORIENT_LANDSCAPE}));
  EXPECT_EQ(read(handed, {Setting::dmMediaType, Setting::dmDuplex}),
            (std::vector<uint32_t>{kRecycled, DMDUP_HORIZONTAL}));  // the long edge of a landscape page
  EXPECT_EQ(s->record, session);
  EXPECT_EQ(std::memcmp(&before, session, sizeof before), 0);
  EXPECT_EQ(s->work->dirty, dirty);
  EXPECT_EQ(s->work->changeWord, changes);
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

// The N-up and duplex locks switch their function on before their values are read, so that a missing second
// N-up value leaves the function on with the kind set, and ends the walk before the duplex, resolution and module
// steps.
TEST_F(AdminLocks, TheNupAndDuplexLocksSwitchTheirFunctionOnFirst) {
  constexpr uint32_t kPostKind = 2, kNupType = 3, kDuplexType = 18, kBefore = 77, k1200 = 4;
  struct Case {
    const char* name;
    bool nupTypeStored;
    int loaded;
    uint64_t nupType, duplexOn, duplexType, lockInfo, resolution;
  } const cases[] = {
      {"every value stored", true, 1, kNupType, 1, kDuplexType, kPostKind, 1200},
      {"no N-up type", false, 0, kBefore, 0, kBefore, kBefore, 600},
  };
  SetValue(u"LockNUPPOSTKindData", kPostKind);
  SetValue(u"LockDuplexTypeData", kDuplexType);
  SettingsSession* s = OpenSession();
  ASSERT_NE(s, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.nupTypeStored) {
      SetValue(u"LockNUPTypeData", kNupType);
    } else {
      DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"LockNUPTypeData"));
    }
    SetSetting(s, Setting::pdmLock000InfoBitNupKind, 1);
    SetSetting(s, Setting::pdmLock000InfoBitDuplex, 1);
    SetSetting(s, Setting::pdmLock000InfoBitResolution, 1);
    SetSetting(s, Setting::pdmLockDstResolutionBoth, k1200);
    SetSetting(s, Setting::pdmDstResolutionW, 600);
    SetSetting(s, Setting::pdmFuncSelectNup, 0);
    SetSetting(s, Setting::pdmFuncSelectDuplex, 0);
    for (uint32_t id : {Setting::pdmNUPPOSTKind, Setting::pdmNUPType, Setting::pdmDuplexType, Setting::wdmLock003Info})
      SetSetting(s, id, kBefore);
    EXPECT_EQ(LoadAdminLocks(s, printer_), c.loaded);
    EXPECT_EQ(GetSetting(s, Setting::pdmFuncSelectNup), 1u);
    EXPECT_EQ(GetSetting(s, Setting::pdmNUPPOSTKind), kPostKind);
    EXPECT_EQ(GetSetting(s, Setting::pdmNUPType), c.nupType);
    EXPECT_EQ(GetSetting(s, Setting::pdmFuncSelectDuplex), c.duplexOn);
    EXPECT_EQ(GetSetting(s, Setting::pdmDuplexType), c.duplexType);
    EXPECT_EQ(GetSetting(s, Setting::pdmDstResolutionW), c.resolution);
    EXPECT_EQ(GetSetting(s, Setting::wdmLock003Info), c.lockInfo);  // the lock information follows the values
  }
}

// The resolution lock takes its code from the resolution table: a list item gets the code's resolutions, a numeric
// item the code itself as well; a code the table lacks, or a resolution item of neither form, ends the walk.
TEST_F(AdminLocks, TheResolutionLockByTheFormOfTheResolutionItem) {
  // The sample's resolution item is a list; a second printer's is a number.
  std::string model = ReadHostFile(SampleModel());
  const std::string list = "*OpenUI *KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION: PickOne\n";
  const size_t at = model.find(list);
  ASSERT_NE(at, std::string::npos);
  model.replace(at, model.find("*CloseUI", at) - at,
                "*OpenUI *KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION: Numeric\n*NumericValue: 0 \"600 600 300 1200 1 1 1 1\"\n");
  WriteHostFile(root_.Host("numeric.dat"), model);
  ASSERT_TRUE(InstallPrinter("Numeric", root_.Host("numeric.dat").c_str(), nullptr, ModuleDir().c_str()));
  HANDLE numeric = Open(u"Numeric");
  ASSERT_NE(numeric, nullptr);
  constexpr uint32_t k1200 = 4, kNoSuchCode = 99;
  struct Case {
    const char* name;
    bool numericItem;
    uint32_t code, resolutionBefore;
    int loaded;
    uint64_t horizontal, both;
  } const cases[] = {
      {"list", false, k1200, 600, 1, 1200, 0},
      {"list, unknown code", false, kNoSuchCode, 600, 0, 600, 0},
      {"number", true, k1200, 600, 1, 1200, k1200},
      {"number, unknown code", true, kNoSuchCode, 600, 0, 600, kNoSuchCode},
      {"number without a resolution", true, k1200, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE printer = c.numericItem ? numeric : printer_;
    auto* s = CreateSettingsSession(printer, printer, 0, 0, kKindApplication, 0, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    sessions_.push_back(s);
    SetSetting(s, Setting::pdmLock000InfoBitResolution, 1);
    SetSetting(s, Setting::pdmLockDstResolutionBoth, c.code);
    SetSetting(s, Setting::pdmDstResolutionW, c.resolutionBefore);
    SetSetting(s, Setting::pdmDstResolutionBoth, 0);
    EXPECT_EQ(LoadAdminLocks(s, printer), c.loaded);
    EXPECT_EQ(GetSetting(s, Setting::pdmDstResolutionW), c.horizontal);
    if (c.loaded) {
      EXPECT_EQ(GetSetting(s, Setting::pdmDstResolutionH), c.horizontal);
    }
    EXPECT_EQ(GetSetting(s, Setting::pdmDstResolutionBoth), c.both);
  }
  ClosePrinter(numeric);
  // In the merge the locked resolution wins over the DEVMODE's.
  SettingsSession* s = OpenSession();
  ASSERT_NE(s, nullptr);
  SetSetting(s, Setting::pdmLock000InfoBitResolution, 1);
  SetSetting(s, Setting::pdmLockDstResolutionBoth, k1200);
  SavePrinterDataSettings(s, printer_);
  SetSetting(s, Setting::pdmDstResolutionW, 600);
  MergeAsking(s, static_cast<uint32_t>(GetSetting(s, Setting::pdmPrnMethod)));
  EXPECT_EQ(GetSetting(s, Setting::pdmDstResolutionW), 1200u);
}

}  // namespace
}  // namespace hlcs::test
