// Filters on installer-supplied settings files: [condition] groups and expressions, [disable],
// the watermark rule, the settings-file version, the preset list entry and the section copy.
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "condition_fixture.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "rules/settings_file_filters.h"
#include "storage/ini.h"
#include "storage/platform_services.h"

using namespace hlcs::core;

namespace {

std::u16string Str(const char16_t* s) { return s ? s : u"(null)"; }

// Symbol answers of a fake model: 1 the option's hide condition holds, 0 not; others unknown.
int FakeTruth(void*, const char* symbol) {
  static const std::map<std::string, int> answers = {{"A", 1}, {"B", 0}, {"C", 1}, {"D", 0}};
  auto it = answers.find(symbol);
  return it == answers.end() ? -1 : it->second;
}

class FiltersTest : public hlcs::test::PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    s_ = Session(printer_);
    ASSERT_NE(nullptr, s_);
    s_->record = AllocRecord();
    SetSetting(s_, Setting::pdmLanguageID, 1);  // language "us"
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_hlcs", nullptr));
  }
  // Writes an INI file by its Windows path.
  static void WriteIni(const std::u16string& path, const std::string& text) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
  }
  int Conditions(const std::string& body) {
    WriteIni(kFile, "[condition]\r\n" + body);
    return EvalConditionOptionsWith(s_, kFile, &FakeTruth, nullptr);
  }
  static constexpr const char16_t* kFile = u"C:\\_hlcs\\p1.rsr";
  SettingsSession* s_ = nullptr;
};

TEST_F(FiltersTest, ConditionGroupsAndExpressions) {
  struct Case {
    const char* body;
    int expected;
  } cases[] = {
      {"", 1},
      {"ConditionOption1_0=A\r\n", 1},                          // group 0 missing: skipped
      {"ConditionOption1_0=B\r\n", 0},
      {"ConditionOption0_0=B\r\nConditionOption0_1=A\r\n", 1},  // a later alternative passes
      {"ConditionOption0_0=B\r\nConditionOption0_1=D\r\n", 0},
      {"ConditionOption0_0=A\r\nConditionOption1_0=B\r\n", 0},  // every group must hold
      {"ConditionOption0_1=B\r\n", 1},                          // alternative 0 missing: group left
      {"ConditionOption0_0=!Unknown\r\n", 0},                   // an unknown symbol is false, negated too
      {"ConditionOption0_0=Unknown | A\r\n", 1},
      {"ConditionOption0_0=!B\r\n", 1},
      {"ConditionOption0_0=A & C\r\n", 1},
      {"ConditionOption0_0=A&B\r\n", 0},
      {"ConditionOption0_0=B & A\r\n", 0},
      {"ConditionOption0_0=B | A\r\n", 1},
      {"ConditionOption0_0=A | B & C\r\n", 1},                   // left to right: (A | B) & C
      {"ConditionOption0_0=A | B & D\r\n", 0},
      {"ConditionOption0_0=B & A | C\r\n", 0},                   // a false token before "&" ends it
      {"ConditionOption0_0=  \t \r\n", 1},                       // no token: r as it was
      {"ConditionOption0_0=B\r\nConditionOption0_1= \r\n", 0},
      {"ConditionOption9_9=B\r\nConditionOption9_0=C\r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(c.expected, Conditions(c.body));
  }
  // A symbol longer than any model symbol can be names nothing, whatever follows.
  EXPECT_EQ(0, Conditions("ConditionOption0_0=!" + std::string(300, 'A') + "\r\n"));
  // Without the model's condition item every file passes.
  WriteIni(kFile, "[condition]\r\nConditionOption0_0=B\r\n");
  EXPECT_EQ(1, EvalConditionOptions(s_, kFile));
}

// The model's condition item: A4 is hidden while sorting, A5 while not sorting (and denied while sorting); A3 has no
// rule of its own.
const char kConditionModel[] =
    "*FileVersion: 9.00\n"
    "*OpenUI *KPD_ConditionOption: PickOne\n"
    "*KPD_ConditionOption IDS_PAPERSIZE_A4: \"A4\"\n"
    "*KPD_ConditionOption IDS_PAPERSIZE_A5: \"A5\"\n"
    "*KPD_ConditionOption IDS_PAPERSIZE_A3: \"A3\"\n"
    "*CloseUI: *KPD_ConditionOption\n"
    "*Judge 1=Sorting: KPD_IDC_FINISH_CHOICE_SORT == 1\n"
    "*Judge 2=NotSorting: KPD_IDC_FINISH_CHOICE_SORT == 0\n"
    "*Item 1=ConditionRules: {\n"
    "  IDS_PAPERSIZE_A4 Sorting NULL NULL\n"
    "  IDS_PAPERSIZE_A5 NotSorting Sorting NULL\n"
    "}\n"
    "*Exclusive: {\n"
    "  KPD_ConditionOption NULL NULL ConditionRules NULL NULL NULL NULL\n"
    "}\n";

// A symbol holds when the hide condition of that option of the model's condition item holds.
TEST_F(FiltersTest, ConditionSymbolsAskTheHideConditionsOfTheModelsConditionItem) {
  hlcs::test::ModelSession m(kConditionModel);
  ASSERT_TRUE(m.ok());
  const uint32_t sort = hlcs::test::SettingOf("KPD_IDC_FINISH_CHOICE_SORT");
  ASSERT_NE(sort, 0u);
  struct Case {
    uint64_t sorting;
    const char* expression;
    int passes;
  } cases[] = {
      {1, "IDS_PAPERSIZE_A4", 1}, {0, "IDS_PAPERSIZE_A4", 0},  {1, "IDS_PAPERSIZE_A5", 0},
      {0, "IDS_PAPERSIZE_A5", 1}, {1, "!IDS_PAPERSIZE_A5", 1}, {1, "IDS_PAPERSIZE_A3", 0},
      {0, "IDS_PAPERSIZE_A3", 0}, {1, "!IDS_PAPERSIZE_A3", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.expression << " sorting " << c.sorting);
    SetSetting(m.get(), sort, c.sorting);
    WriteIni(kFile, std::string("[condition]\r\nConditionOption0_0=") + c.expression + "\r\n");
    EXPECT_EQ(c.passes, EvalConditionOptions(m.get(), kFile));
  }
}

TEST_F(FiltersTest, DisableVersionAndWatermarkRules) {
  WriteIni(kFile, "[disable]\r\nHLCS TV15C170=1\r\nOther=0\r\n[Office HLCS 1]\r\nRstVersion=3\r\n");
  EXPECT_EQ(0, IsFileNotDisabled(s_, kFile));
  EXPECT_EQ(1, HasRstVersion(s_, kFile));
  WriteIni(kFile, "[disable]\r\nOther=1\r\n");
  EXPECT_EQ(1, IsFileNotDisabled(s_, kFile));
  EXPECT_EQ(0, HasRstVersion(s_, kFile));
  EXPECT_EQ(1, IsFileNotDisabled(s_, u"C:\\_hlcs\\missing.rst"));

  EXPECT_EQ(1, IsUserFileAllowed(s_, kFile));  // the tint-block switch off: every file
  SetSetting(s_, Setting::pdmFunc2SelectTintBlockUI, 1);
  EXPECT_EQ(0, IsUserFileAllowed(s_, nullptr));
  WriteIni(kFile, "[Office HLCS 1]\r\npdmFuncSelectWaterMark=1\r\n");
  EXPECT_EQ(0, IsUserFileAllowed(s_, kFile));
  WriteIni(kFile, "[Office HLCS 1]\r\npdmFuncSelectWaterMark=0\r\n[us]\r\npdmFuncSelectWaterMark=1\r\n");
  EXPECT_EQ(1, IsUserFileAllowed(s_, kFile));
  const std::u16string rsd = u"C:\\_hlcs\\p1.RSD";
  WriteIni(rsd, "[us]\r\npdmFuncSelectWaterMark=1\r\n");
  EXPECT_EQ(0, IsUserFileAllowed(s_, rsd.c_str()));
  EXPECT_EQ(0, IsUserFileAllowed(s_, u"C:\\_hlcs\\p1.rst"));  // other kinds are excluded
}

TEST_F(FiltersTest, ConditionFilterAddsPresetEntries) {
  const std::u16string ini = u"C:\\_hlcs\\TV15D170.ini";
  WriteIni(kFile, "[disable]\r\nHLCS TV15C170=1\r\n");
  EXPECT_EQ(1, ApplyConditionFilter(s_, nullptr, kFile, u"Draft", u"c", 0x40));
  EXPECT_EQ(0, IniGetInt(u"Office HLCS 1", u"Count", 0, ini.c_str()));  // disabled: nothing added
  EXPECT_EQ(1, ApplyConditionFilter(s_, nullptr, kFile, u"", nullptr, 0));
  EXPECT_EQ(1, ApplyConditionFilter(s_, nullptr, u"C:\\_hlcs\\q.rsr", u"Final", u"two-up", 0x40));
  char16_t buf[64];
  EXPECT_EQ(2, IniGetInt(u"Office HLCS 1", u"Count", 0, ini.c_str()));
  IniGetString(u"Office HLCS 1", u"PresetList0", u"", buf, 64, ini.c_str());
  EXPECT_EQ(std::u16string(kFile), Str(buf));
  IniGetString(u"Office HLCS 1", u"PresetList0Name", u"", buf, 64, ini.c_str());
  EXPECT_EQ(u"NoName", Str(buf));
  IniGetString(u"Office HLCS 1", u"PresetList1Comment", u"", buf, 64, ini.c_str());
  EXPECT_EQ(u"two-up", Str(buf));
  EXPECT_EQ(1, AcceptAnyFile(s_, nullptr));
}

TEST_F(FiltersTest, ConditionAndDisableSectionsAreCopied) {
  const std::u16string source = u"C:\\_hlcs\\src.rst", target = u"C:\\_hlcs\\src.rsr";
  WriteIni(source,
           "[condition]\r\nConditionOption0_0=A\r\n[disable]\r\nHLCS TV15C170=0\r\n[us]\r\nReadonly=1\r\n");
  WriteIni(target, "[condition]\r\nConditionOption5_5=old\r\n");
  CopyConditionSections(s_, target.c_str(), source.c_str(), 0);
  char16_t buf[32];
  IniGetString(u"condition", u"ConditionOption0_0", u"", buf, 32, target.c_str());
  EXPECT_EQ(u"A", Str(buf));
  IniGetString(u"condition", u"ConditionOption5_5", u"", buf, 32, target.c_str());
  EXPECT_EQ(u"", Str(buf));
  EXPECT_EQ(0, IniGetInt(u"disable", u"HLCS TV15C170", 7, target.c_str()));
  EXPECT_EQ(1, IniGetInt(u"Office HLCS 1", u"Readonly", 0, target.c_str()));
  // A source that is not there changes nothing.
  CopyConditionSections(s_, target.c_str(), u"C:\\_hlcs\\none.rst", 0);
  EXPECT_EQ(1, IniGetInt(u"Office HLCS 1", u"Readonly", 0, target.c_str()));
}

}  // namespace
