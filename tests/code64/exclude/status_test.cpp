// hlcsexc's status items through HLCSDrvGetStatus and HLCSDrvSetStatus: record versions, the single-value
// items, refusals with their rollback, and the changed-items bitmap.
#include <cstring>
#include <filesystem>

#include "exc_fixture.h"
#include "hlcs/platform_test.h"
#include "record/setting_ids.h"

namespace hlcs::test {
namespace {

class StatusTest : public ExcTest {
 protected:
  uint32_t Get(uint32_t id, uint32_t item) {
    ValueRecord r{1, 0xffffffff, {}};
    EXPECT_EQ(api_.GetStatus(id, item, &r, 1), 32) << item;
    return r.value;
  }
};

TEST_F(StatusTest, SingleValueItemsReadAndSet) {
  uint32_t id = Open(16);
  EXPECT_EQ(api_.GetStatus(id, 9, nullptr, 1), 32);
  ValueRecord copies{1, 3, {}};
  std::memset(copies.rest, 0x5a, sizeof copies.rest);
  uint8_t changed[64];
  std::memset(changed, 0xff, sizeof changed);
  EXPECT_EQ(api_.SetStatus(id, 9, &copies, changed, 0), 0);
  EXPECT_EQ(Get(id, 9), 3u);
  std::vector<uint8_t> dm = Devmode(id);
  EXPECT_EQ(Public(dm)->dmCopies, 3);
  EXPECT_TRUE(Public(dm)->dmFields & DM_COPIES);
  // The set item's own bit is not raised for a plain value; the rest of the bitmap was rewritten.
  EXPECT_EQ(changed[1] & 0x80, 0);
  // GET leaves the rest of the record as the caller put it.
  ValueRecord read{1, 0, {}};
  std::memset(read.rest, 0x77, sizeof read.rest);
  EXPECT_EQ(api_.GetStatus(id, 9, &read, 1), 32);
  EXPECT_EQ(read.rest[23], 0x77);
}

// The printer's stored settings, which a session opens with as they are, leave some settings the model has no item
// for unrepaired (the covers' and slip sheets' trays, the user-macro choices): the first set's propagation merges the
// record, whose repair gives them their values, and their items are reported as changed. Nothing is left for a
// second set to report beside what it changed itself.
TEST_F(StatusTest, ASecondSetReportsOnlyWhatItChanged) {
  uint32_t id = Open(16);
  ValueRecord copies{1, 3, {}};
  uint8_t first[64] = {}, second[64];
  ASSERT_EQ(api_.SetStatus(id, 9, &copies, first, 0), 0) << api_.GetLastError(id);
  copies.value = 4;
  std::memset(second, 0xff, sizeof second);
  ASSERT_EQ(api_.SetStatus(id, 9, &copies, second, 0), 0) << api_.GetLastError(id);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(second[i], 0) << "byte " << i;
}

TEST_F(StatusTest, RecordVersionsAreStampedAndChecked) {
  uint32_t id = Open(16);
  ValueRecord r{};
  // Version 0 asks for the latest; the record comes back stamped with it.
  EXPECT_EQ(api_.GetStatus(id, 9, &r, 0), 32);
  EXPECT_EQ(r.version, 1u);
  EXPECT_EQ(api_.GetStatus(id, 9, &r, 2), -1);
  EXPECT_EQ(api_.GetLastError(id), 6);
  EXPECT_EQ(api_.GetStatus(id, 9, &r, -4), -1);
  EXPECT_EQ(api_.GetLastError(id), 6);
  // A newer record with mode 2 answers the latest version and changes nothing.
  const uint32_t before = Get(id, 9);
  ValueRecord newer{9, before + 1, {}};
  EXPECT_EQ(api_.SetStatus(id, 9, &newer, nullptr, 2), 1);
  EXPECT_EQ(Get(id, 9), before);
  // Any other mode reads it as the latest and answers that version on success.
  EXPECT_EQ(api_.SetStatus(id, 9, &newer, nullptr, 1), 1);
  EXPECT_EQ(Get(id, 9), before + 1);
}

TEST_F(StatusTest, RefusedValueRollsBackAndZeroesTheBitmap) {
  uint32_t id = Open(16);
  const std::vector<uint8_t> before = Devmode(id);
  ValueRecord source{1, 0x7777, {}};
  uint8_t changed[64];
  std::memset(changed, 0xff, sizeof changed);
  EXPECT_EQ(api_.SetStatus(id, 2, &source, changed, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
  for (uint8_t b : changed) EXPECT_EQ(b, 0);
  const std::vector<uint8_t> after = Devmode(id);
  EXPECT_EQ(Public(after)->dmDefaultSource, Public(before)->dmDefaultSource);
  EXPECT_EQ(std::memcmp(before.data() + 220, after.data() + 220, 1016), 0);
}

TEST_F(StatusTest, RowsWithoutHandlersAndMissingRecords) {
  uint32_t id = Open(16);
  ValueRecord r{1, 0, {}};
  EXPECT_EQ(api_.SetStatus(id, 36, &r, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 100);
  // A get without a handler keeps the last error.
  EXPECT_EQ(api_.GetStatus(id, 36, &r, 1), -1);
  EXPECT_EQ(api_.GetLastError(id), 100);
  EXPECT_EQ(api_.SetStatus(id, 9, nullptr, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 5);
  // Item 44 exists in no build.
  EXPECT_EQ(api_.SetStatus(id, 44, &r, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 2);
}

TEST_F(StatusTest, SuccessfulSetLeavesNoPreset) {
  uint32_t id = Open(16);
  ValueRecord orientation{1, 2, {}};
  EXPECT_EQ(api_.SetStatus(id, 6, &orientation, nullptr, 0), 0);
  EXPECT_EQ(Get(id, 6), 2u);
  std::vector<uint8_t> dm = Devmode(id);
  EXPECT_EQ(Public(dm)->dmOrientation, 2);
  EXPECT_TRUE(Public(dm)->dmFields & DM_ORIENTATION);
}

// Each snapshot taken before a set is an allocation; when one is refused the set ends before it changes anything.
TEST_F(StatusTest, RefusedSnapshotEndsTheSetUntouched) {
  uint32_t id = Open(16);
  const std::vector<uint8_t> before = Devmode(id);
  const uint32_t copies = Get(id, 9);
  for (unsigned after : {0u, 1u, 2u}) {  // the record, the device-configuration block, the chapter list
    ValueRecord r{1, copies + 1, {}};
    uint8_t changed[64];
    std::memset(changed, 0xff, sizeof changed);
    HlcsFailAllocations(after, 1);
    EXPECT_EQ(api_.SetStatus(id, 9, &r, changed, 0), -1) << after;
    EXPECT_EQ(HlcsRefusedAllocations(), 1u) << after;
    HlcsFailAllocations(0, 0);
    EXPECT_EQ(api_.GetLastError(id), 100) << after;
    EXPECT_EQ(changed[0], 0xff) << "the bitmap is untouched when nothing ran";
    EXPECT_EQ(Get(id, 9), copies) << after;
    EXPECT_EQ(Devmode(id), before) << after;
  }
  ValueRecord r{1, copies + 1, {}};
  EXPECT_EQ(api_.SetStatus(id, 9, &r, nullptr, 0), 0);
  EXPECT_EQ(Get(id, 9), copies + 1);
}

// A rule that turns thick paper into a proof job on plain paper: the set of thick paper changes the job type
// through the rules and stores it outside the session, then fails its check; the rollback puts the job type
// back, in the session and in the store a new session reads.
TEST_F(StatusTest, FailedSetPutsBackWhatItStoredOutsideTheSession) {
  std::string model = ReadHostFile(SourceDir() + "/samples/models/TV15C170.dat");
  const char kMediaRow[] = "KPD_IDC_PRESET_CHOICE_MEDIATYPE NULL MediaLocked MediaRules DuplexMediaAlert NULL";
  const size_t row = model.find(kMediaRow), rules = model.find("*Exclusive:");
  ASSERT_TRUE(row != std::string::npos && rules != std::string::npos && rules < row);
  model.replace(row, sizeof kMediaRow - 1,
                "KPD_IDC_PRESET_CHOICE_MEDIATYPE NULL MediaLocked MediaRules DuplexMediaAlert ProofForThick");
  model.insert(rules,
               "*Judge 150=ThickPaper: KPD_IDC_PRESET_CHOICE_MEDIATYPE == IDS_MEDIATYPE_THICK\n"
               "*Action 150=ProofOnPlain: { KPD_IDC_PRESET_CHOICE_PRINTTYPE IDS_PRINTTYPE_PROOF "
               "KPD_IDC_PRESET_CHOICE_MEDIATYPE IDS_MEDIATYPE_NORMAL }\n"
               "*Transact 150=ProofForThick: { ThickPaper ProofOnPlain }\n");
  WriteHostFile(root_.Host("ruled.dat"), model);
  ASSERT_TRUE(InstallPrinter("Ruled", root_.Host("ruled.dat").c_str(), nullptr, ModuleDir().c_str()));
  MakeDataFolder();
  constexpr size_t kPrnMethod = 732;  // the job type's byte in the record
  uint32_t id = Open(16, "Ruled");
  const uint8_t jobType = Devmode(id)[kPrnMethod];
  const uint32_t media = Get(id, 3);
  ValueRecord thick{1, 257, {}};
  EXPECT_EQ(api_.SetStatus(id, 3, &thick, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
  EXPECT_EQ(Get(id, 3), media);
  EXPECT_EQ(Devmode(id)[kPrnMethod], jobType);
  // A new session reads the stored settings afresh.
  uint32_t fresh = Open(16, "Ruled");
  EXPECT_EQ(Devmode(fresh)[kPrnMethod], jobType);
}

// A two-up order the rules do not keep: the sample's N-up orders with the landscape two-up order added, which the
// first-order rule of a two-up count turns into the portrait one. The set item's own bit tells the caller that the
// value it asked for was changed; a value the rules keep raises no bit.
TEST_F(StatusTest, AnNupTypeTheRulesTurnedRaisesTheItemsOwnBit) {
  std::string model = ReadHostFile(SourceDir() + "/samples/models/TV15C170.dat");
  const char kLastTwoUpOrder[] = "*KPD_IDC_EDIT_CHOICE_NUP_TYPE IDB_E_LAY_2B_P: \"RIGHTTOLEFT\"\n";
  const size_t at = model.find(kLastTwoUpOrder);
  ASSERT_NE(at, std::string::npos);
  model.insert(at + sizeof kLastTwoUpOrder - 1, "*KPD_IDC_EDIT_CHOICE_NUP_TYPE IDB_E_LAY_2A_L: \"LEFTTORIGHT\"\n");
  WriteHostFile(root_.Host("turned.dat"), model);
  ASSERT_TRUE(InstallPrinter("Turned", root_.Host("turned.dat").c_str(), nullptr, ModuleDir().c_str()));
  MakeDataFolder();
  constexpr uint32_t kNupItem = 14, kTwoUpLeft = 1, kTwoUpRight = 2, kTwoUpLeftLandscape = 3;
  constexpr size_t kSwitchByte = 28 - 8;  // the record's switch word, within the bytes after the value
  constexpr uint8_t kOwnBit = 0x80 >> ((kNupItem - 1) % 8);
  struct Case { uint32_t asked, now; bool ownBit; } const cases[] = {
      {kTwoUpLeftLandscape, kTwoUpLeft, true},
      {kTwoUpRight, kTwoUpRight, false},
  };
  uint32_t id = Open(16, "Turned");
  for (const Case& c : cases) {
    ValueRecord nup{1, c.asked, {}};
    nup.rest[kSwitchByte] = 1;
    uint8_t changed[64] = {};
    ASSERT_EQ(api_.SetStatus(id, kNupItem, &nup, changed, 0), 0) << c.asked << ": " << api_.GetLastError(id);
    EXPECT_EQ(Field(Devmode(id), core::Setting::pdmNUPType), c.now) << c.asked;
    EXPECT_EQ((changed[(kNupItem - 1) / 8] & kOwnBit) != 0, c.ownBit) << c.asked;
  }
}

// A set stores the job type in the settings INI of the data folder it finds: a folder moved between two sets
// (by another program, in the registry) takes the second set's store.
TEST_F(StatusTest, EachSetStoresInTheDataFolderItFinds) {
  MakeDataFolder();
  uint32_t id = Open(16);
  ValueRecord copies{1, 2, {}};
  ASSERT_EQ(api_.SetStatus(id, 9, &copies, nullptr, 0), 0);
  EXPECT_TRUE(std::filesystem::exists(root_.Host("c/_hlcs/TV15D170.ini")));
  std::filesystem::create_directories(root_.Host("c/moved"));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TALVO\\HlcsDrv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const char16_t folder[] = u"C:\\moved";
  ASSERT_EQ(RegSetValueExW(key, u"_HLCSDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof folder),
            ERROR_SUCCESS);
  RegCloseKey(key);
  copies.value = 3;
  ASSERT_EQ(api_.SetStatus(id, 9, &copies, nullptr, 0), 0);
  EXPECT_EQ(Get(id, 9), 3u);
  EXPECT_FALSE(ReadHostFile(root_.Host("c/moved/TV15D170.ini")).empty());
}

}  // namespace
}  // namespace hlcs::test
