// The list operations of the dialogs and the refresh: stamps move down on a delete, the font substitution answers,
// the quality list grows, presets keep their read-only mark through a refresh.
#include <cstring>

#include "base/memory.h"
#include "record/access.h"
#include "record/record.h"
#include "setup/driver_paths.h"
#include "setup/printer_setup.h"
#include "setup/user_list_ops.h"
#include "setup/user_list_seeding.h"
#include "setup_fixture.h"
#include "storage/identity.h"
#include "storage/ini.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

// Each test writes its entries into the user INI or the session's record, runs one list operation,
// and reads the result back as text. Stamps sit under the language section "us" and their own
// sections, while the preset and quality lists sit under the printer's section.
class UserListOps : public SetupTest {
 protected:
  void SetUp() override {
    // The base set-up must run first: it creates s_, from which both the INI path and the section
    // name are taken.
    SetupTest::SetUp();
    ini_ = UserIniWithFolder(s_);
    section_ = GetPrinterSectionOfInfo(s_);
  }
  std::u16string Get(const std::u16string& ini, const std::u16string& section, const char16_t* key) {
    char16_t text[260] = {};
    IniGetString(section.c_str(), key, u"<none>", text, 260, ini.c_str());
    return text;
  }
  std::u16string ini_, section_;
};

TEST_F(UserListOps, DeletingAStampMovesTheLaterOnesDown) {
  for (int i = 0; i < 5; ++i) {
    // The suffix "us" has to match the language index the fixture sets in the session.
    const std::u16string section = u"Stamp" + W(std::to_string(i)) + u"us";
    IniWriteString(section.c_str(), u"pdmWmKind", u"1", ini_.c_str());
    IniWriteString(section.c_str(), u"wdmWmChar", (u"S" + W(std::to_string(i))).c_str(), ini_.c_str());
  }
  IniWriteString(u"us", u"StampCount", u"5", ini_.c_str());
  // With 5 stamps, deleting index 2 copies stamp 3 into section 2 and stamp 4 into section 3.
  // Section 4 is not erased, so readers must go by StampCount, now 4.
  DeleteStamp(s_, 2);
  EXPECT_EQ(Get(ini_, u"us", u"StampCount"), u"4");
  const char16_t* expect[] = {u"S0", u"S1", u"S3", u"S4", u"S4"};  // the former last section stays
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Get(ini_, u"Stamp" + W(std::to_string(i)) + u"us", u"wdmWmChar"), expect[i]) << i;
  DeleteStamp(s_, 3);  // the last one: only the count goes down
  EXPECT_EQ(Get(ini_, u"us", u"StampCount"), u"3");
}

TEST_F(UserListOps, FontSubstitutionNames) {
  EXPECT_EQ(std::u16string(FindFontSubst(s_, u"Arial")), u"");  // no device and no option fonts
  // Two records of 68 bytes, each with its name at byte 4, so the second name starts at byte 72.
  // The copied lengths include the terminator: "Courier" is (7 + 1) * 2 = 16 bytes.
  auto* devices = static_cast<uint8_t*>(AllocZero(2 * 68));
  std::memcpy(devices + 4, u"Courier", 16);
  std::memcpy(devices + 68 + 4, u"Gothic", 14);
  // The slot's old block is freed before its pointer is replaced.
  FreeMem(LoadListSlot(s_->record, ListSlotIndex(Setting::pdmDeviceFont)));
  StoreListSlot(s_->record, ListSlotIndex(Setting::pdmDeviceFont), devices);
  SetSetting(s_, Setting::pdmDeviceFontNum, 2);
  SetSetting(s_, Setting::pdmOptionFontNum, 0);
  EXPECT_EQ(GetFontSubstCount(s_), 2);
  EXPECT_EQ(std::u16string(GetFontSubstName(s_, 1)), u"Gothic");
  EXPECT_EQ(std::u16string(GetFontSubstName(s_, 2)), u"");  // the sum of both counts
  // One substitution pair: the font asked for in the first 64 bytes, its replacement in the next
  // 64.
  auto* table = static_cast<uint8_t*>(AllocZero(128));
  std::memcpy(table, u"Arial", 12);
  std::memcpy(table + 64, u"Gothic", 14);
  SetFontSubstList(s_, 1, table);
  EXPECT_EQ(std::u16string(FindFontSubst(s_, u"Arial")), u"Gothic");
  EXPECT_EQ(std::u16string(FindFontSubst(s_, u"arial")), u"Courier");  // case counts: the first device font
}

TEST_F(UserListOps, QualityListAndPresetsThroughARefresh) {
  // A null name is stored as "NoName"; each append takes the next index and raises QualityCount.
  EXPECT_EQ(AppendQualityListEntry(0, u"C:\\q0.rsq", nullptr, 0, s_), 1);
  EXPECT_EQ(AppendQualityListEntry(0, u"C:\\q1.rsq", u"Fine", 0, s_), 1);
  EXPECT_EQ(Get(ini_, section_, u"QualityCount"), u"2");
  EXPECT_EQ(Get(ini_, section_, u"QualityList0Name"), u"NoName");
  EXPECT_EQ(Get(ini_, section_, u"QualityList1"), u"C:\\q1.rsq");
  ClearQualityList(s_);
  EXPECT_EQ(Get(ini_, section_, u"QualityCount"), u"0");

  const std::u16string preset = u"C:\\user0000.rst";
  IniWriteString(section_.c_str(), u"Count", u"1", ini_.c_str());
  IniWriteString(section_.c_str(), u"PresetList0", preset.c_str(), ini_.c_str());
  IniWriteString(section_.c_str(), u"PresetList0Name", u"Default", ini_.c_str());
  // The read-only mark lives in the preset's own file, under the printer's section name, not in
  // the user INI.
  IniWriteString(section_.c_str(), u"Readonly", u"1", preset.c_str());
  EXPECT_EQ(IsPresetWritable(s_, preset.c_str()), 0);
  EXPECT_EQ(RefreshUserLists(printer_, s_), 1);
  EXPECT_EQ(IsPresetWritable(s_, preset.c_str()), 0);  // the mark survives the rewrite
  EXPECT_EQ(Get(ini_, section_, u"PresetRefresh"), u"1");
  char16_t key[48];
  // A third argument of 1 gives the key of the entry's name, here for index 7.
  FormatQualityListKey(key, 7, 1);
  EXPECT_EQ(std::u16string(key), u"QualityList7Name");
}

}  // namespace
}  // namespace hlcs::test
