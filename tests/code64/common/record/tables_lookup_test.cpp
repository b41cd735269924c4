// Lookups of the symbol tables, the fixed fields, the shared tables and the derived predicates.
#include <gtest/gtest.h>
#include <cstring>

#include "hlcs/platform_test.h"
#include "record/access.h"
#include "record/fixed_fields.h"
#include "rules/predicates.h"
#include "session_fixture.h"

using namespace hlcs::core;
using hlcs::test::RecordSession;

namespace {
// Looks up keys, value names, messages, pages, controls and allowed values in the symbol and
// shared tables, and compares derived answers such as the standard paper or the scale with fixed
// numbers. The symbol lookups run without a session and pass null where one could be given. The
// other tests use this fixture, which Google Test builds anew for each test, so settings do not
// carry over through `s`. Inside a test the settings build up, so the order of its statements
// matters.
class SharedTables : public hlcs::test::SysRootTest {
 protected:
  RecordSession s;
};
}  // namespace

TEST(SymbolLookups, KeysValuesMessagesAndPages) {
  const KeyName* k = FindKeyEntryByKey(10);
  ASSERT_NE(k, nullptr);
  EXPECT_STREQ(k->symbol, "KPD_pdmGatherDesk");
  EXPECT_EQ(k->settingId, Setting::pdmGatherDesk);
  // Keys run from 1 to 1771, so 0 and 1772 are the values just outside the table at either end.
  EXPECT_EQ(FindKeyEntryByKey(0), nullptr);
  EXPECT_EQ(FindKeyEntryByKey(1772), nullptr);
  EXPECT_EQ(FindKeyEntryByName("KPD_pdmGatherDesk"), k);
  EXPECT_EQ(FindKeyEntryByName("kpd_pdmgatherdesk"), nullptr);  // case-sensitive

  EXPECT_STREQ(FindValueNameByCode(Setting::pdmGatherDesk, 2)->symbol, "PDMGATHERDESK_GATHERDESK");
  // (8, 48): the first match is the dmPaperSize group of key 448, in the value-name table.
  const ValueName* letter = FindValueNameByCode(Setting::dmPaperSize, 48);
  EXPECT_STREQ(letter->symbol, "IDS_PAPERSIZE_LETTER");
  // Code 48 found the row, yet the value it stores is 1: a code and a stored value are different
  // numbers and must not be swapped.
  EXPECT_EQ(letter->stored, 1);
  EXPECT_EQ(letter->key, 448);
  EXPECT_EQ(FindValueNameBySymbol("PDMGATHERDESK_ZE4PASS")->stored, 11);

  const MessageRow* m = FindMessageById(nullptr, 316);
  EXPECT_EQ(m->stringId, 235);
  EXPECT_STREQ(m->symbol, "KPD_ScaleIllegalMessage");
  EXPECT_EQ(FindMessageByName(nullptr, "KPD_PostcardMessage")->messageId, 355);

  const UiPage* first = FindUiPageByName(nullptr, "KPD_IDD_PRESET");  // the template without a session
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->pageId, 1001);
  // Index 41 still answers and 42 is past the end; the accessor gives null there, as it does for a
  // null page.
  EXPECT_NE(GetUiPageControl(first, 41), nullptr);
  EXPECT_EQ(GetUiPageControl(first, 42), nullptr);
  EXPECT_EQ(GetUiPageControl(nullptr, 0), nullptr);
}

// Control 2039 occurs on more than one page, so the checks compare addresses: equal ids alone
// would not show which page answered.
TEST_F(SharedTables, ControlSearchesWalkThePagesInOrder) {
  const UiPage* basic = FindUiPage(s.get(), 1002);
  ASSERT_NE(basic, nullptr);
  EXPECT_EQ(basic->controls[0].controlId, 2036);
  // Control 2039 (the preview) is on several pages; without a page the first page that has it answers.
  EXPECT_EQ(FindUiControlById(s.get(), nullptr, 2039), &basic->controls[3]);
  EXPECT_EQ(FindUiControlById(s.get(), FindUiPage(s.get(), 1004), 2039), &FindUiPage(s.get(), 1004)->controls[3]);
  EXPECT_EQ(FindUiControlByName(s.get(), basic, "KPD_IDC_BASIC_CHOICE_PRESETNAME"), &basic->controls[0]);
  EXPECT_EQ(GetMessageCount(s.get()), 40);
  EXPECT_EQ(GetMessageRow(s.get(), 40), nullptr);
}

TEST_F(SharedTables, StateBytesAndHeaderWordsAtFixedOffsets) {
  SettingsRecord* r = s->record;
  SetRecordPdmTse(r, 1);
  SetPdmBidiFunc(s.get(), 7);
  EXPECT_EQ(r->bytes[1233], 1);
  EXPECT_EQ(r->bytes[1235], 7);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmBidiFunc), 7u);  // the same byte through its descriptor
  EXPECT_EQ(GetPdmTse(s.get()), 1);
  // Both flags are set and then the second is cleared. The 2 that remains is the first flag, so
  // clearing one must leave the other bit alone.
  SetSupportFunc2SelectJobErr(r, 1);
  SetSupportFunc2SelectJobComplete(r, 1);
  SetSupportFunc2SelectJobComplete(r, 0);
  EXPECT_EQ(GetRecordSupportFunc2Select(r), 2u);
  EXPECT_EQ(GetRecordPdmCallSrc(nullptr), 0);
}

TEST_F(SharedTables, AllowedValuesAndValueLists) {
  EXPECT_EQ(IsAllowedValue(Setting::pdmDuplexType, 4), 0);
  EXPECT_EQ(IsAllowedValue(Setting::pdmDuplexType, 17), 1);
  EXPECT_EQ(IsAllowedValue(Setting::pdmScaleH, 12345), 1);  // no row
  // A row not reproduced answers from the setting's value-code list (its not-offered values too).
  EXPECT_EQ(IsAllowedValue(Setting::dmPaperSize, 2), 1);
  EXPECT_EQ(IsAllowedValue(Setting::dmPaperSize, 3000), 0);
  EXPECT_EQ(IsAllowedValue(Setting::dmMediaType, -7), 1);  // no list: accepted
  EXPECT_EQ(GetValueListByIndex(13), nullptr);
  EXPECT_EQ(IsAllowedValueByIndex(2, 10007), 1);
  EXPECT_EQ(IsAllowedValueByIndex(7, 10353), 1);
  // An index without a list refuses the value, the opposite of a setting without a row or list,
  // which accepts it.
  EXPECT_EQ(IsAllowedValueByIndex(13, 1), 0);
  EXPECT_EQ(IsSpecialTrayCode(145), 1);
  EXPECT_EQ(IsSpecialTrayCode(146), 0);
  EXPECT_EQ(IsPaperSizeInModelList(s.get(), 9), 0);
  // Command pairs: 1,976 rows ending with 11976 -> 1543, and no 11922.
  const CommandSettingPair* pairs = GetCommandSettingPairs();
  // A zero command ends the table, so n stops at the number of real rows and n - 1 is the last of
  // them.
  int n = 0;
  while (pairs[n].command) EXPECT_NE(pairs[n++].command, 11922);
  EXPECT_EQ(n, 1976);
  EXPECT_EQ(pairs[n - 1].settingId, Setting::wdmMedia16NameCharSet);
  EXPECT_EQ(GetCustomMediaTable()[15].nameId, 1527);
  EXPECT_EQ(FindSettingPageControl(Setting::pdmPresetNo)->controlId, 2001);
}

TEST_F(SharedTables, PrintMacroOneStepOptionAndDriverType) {
  SetDefaultPrintMacro(s.get(), 1200);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmBalanceMacro), 18u);
  SetDefaultPrintMacro(s.get(), 600);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmBalanceMacro), 17u);
  // With the user macro on, the default must not be written. The 17 from the 600 call shows it: a
  // write for 1200 would have left 18.
  SetSetting(s.get(), Setting::pdmUseUserMacro, 1);
  SetDefaultPrintMacro(s.get(), 1200);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmBalanceMacro), 17u);

  struct Case { int a, b, expect; } cases[] = {{106, 105, 2}, {105, 106, 2}, {30, 0, 1}};
  for (const auto& c : cases) {
    SetSetting(s.get(), Setting::pdm1StepOptionNum, 0);
    // The state is handed to both calls, so it starts at 0 for each case, like the setting itself.
    int state = 0;
    SetOneStepOptionNum(s.get(), Setting::pdmSourceOptionType1Step, c.a, &state);
    SetOneStepOptionNum(s.get(), Setting::pdmSourceOptionType1Step, c.b, &state);
    EXPECT_EQ(GetSetting(s.get(), Setting::pdm1StepOptionNum), uint64_t(c.expect)) << c.a << "," << c.b;
  }
  SetDriverTypeText(s.get());
  char16_t buf[40];
  ReadSettingString(s.get(), FindSettingById(s.get(), Setting::pdmOther), buf);
  EXPECT_EQ(std::u16string(buf), u"8203050207d014");
}

TEST_F(SharedTables, PaperPredicates) {
  EXPECT_EQ(GetStandardPaperSize(s.get()), 9);  // the separation-sheet row answers yes: A4 in the metric family
  SetSetting(s.get(), Setting::pdmDriverType, 1);
  SetSetting(s.get(), Setting::pdmLocaleID, 1);
  EXPECT_EQ(IsInchPaperFamily(s.get()), 1);
  EXPECT_EQ(GetStandardPaperSize(s.get()), 1);
  // This setting overrides the family while the driver type and locale still stand at 1.
  SetSetting(s.get(), Setting::pdmHiddenFunc16, 1);
  EXPECT_EQ(IsInchPaperFamily(s.get()), 0);
  // Out sizes 1024 and 1026 are not returned as they are but give 9, the value put in dmPaperSize;
  // 12 comes back unchanged.
  struct Case { int out, expect; } cases[] = {{1024, 9}, {1026, 9}, {12, 12}};
  SetSetting(s.get(), Setting::dmPaperSize, 9);
  for (const auto& c : cases) {
    SetSetting(s.get(), Setting::pdmOutPaperSize, static_cast<uint64_t>(c.out));
    EXPECT_EQ(GetEffectiveOutPaperSize(s.get()), c.expect) << c.out;
  }
  // The scale follows the smaller ratio of the papers, across or down.
  struct Ratio { uint64_t srcWidth, dstWidth, srcLength, dstLength, scale; } ratios[] = {
      {4000, 2000, 6000, 4000, 50},  // the width ratio is the smaller
      {4000, 3000, 6000, 3000, 50},  // the length ratio is the smaller
  };
  // First row: 2000 / 4000 is 50 percent and 4000 / 6000 about 67, so the width decides. Second
  // row: 3000 / 4000 is 75 and 3000 / 6000 is 50, so the length decides. Both scales take the one
  // smaller figure, which keeps the proportions and fits the page both ways.
  SetSetting(s.get(), Setting::pdmOutPaperSize, 1025);
  for (const auto& r : ratios) {
    SetSetting(s.get(), Setting::pdmSrcPaperWidthDot, r.srcWidth);
    SetSetting(s.get(), Setting::pdmDstPaperWidthDot, r.dstWidth);
    SetSetting(s.get(), Setting::pdmSrcPaperLengthDot, r.srcLength);
    SetSetting(s.get(), Setting::pdmDstPaperLengthDot, r.dstLength);
    SyncPaperSettings(s.get(), 1);
    EXPECT_EQ(GetSetting(s.get(), Setting::pdmScaleH), r.scale) << r.dstWidth << "x" << r.dstLength;
    EXPECT_EQ(GetSetting(s.get(), Setting::pdmScaleV), r.scale) << r.dstWidth << "x" << r.dstLength;
  }
}

TEST_F(SharedTables, NameCharactersLocksAndCharsets) {
  // Kind 2 lets a colon through where kind 1 refuses it. Of the control codes, 8 (backspace)
  // passes under kind 1, while 0x1a and 0x7f fail under kind 2. Kind 3 refuses even a plain
  // letter.
  struct Case { uint32_t c; int kind, expect; } cases[] = {
      {':', 1, 0}, {':', 2, 1}, {'"', 1, 0}, {0x7f, 2, 0}, {8, 1, 1}, {'a', 3, 0}, {0x1a, 2, 0}};
  for (const auto& c : cases) EXPECT_EQ(IsValidNameChar(c.c, c.kind), c.expect) << c.c << "/" << c.kind;
  EXPECT_EQ(IsAnyAdminLockSet(s.get()), 0);
  SetSetting(s.get(), Setting::pdmLock001InfoBit7, 1);
  EXPECT_EQ(IsAnyAdminLockSet(s.get()), 1);
  EXPECT_EQ(IsColorLocked(s.get()), 0);
  SetSetting(s.get(), Setting::pdmLock001InfoBitColor, 1);
  EXPECT_EQ(IsColorLocked(s.get()), 1);
  SetSetting(s.get(), Setting::pdmLanguageID, 15);
  EXPECT_EQ(IsEuropeanLanguage(s.get()), 1);
  SetSetting(s.get(), Setting::pdmLanguageID, 16);
  EXPECT_EQ(IsEuropeanLanguage(s.get()), 0);

  HlcsSetMachineValue("acp", "932");
  EXPECT_EQ(GetAcpCharsetValue(), 1);
  HlcsSetMachineValue("acp", "1252");
  EXPECT_EQ(GetAcpCharsetValue(), 2);
  ApplyAuthCharsets(s.get(), 2);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmAuthPasswordCharSet), 2u);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmAuthUserNameCharSet), 0u);
}

TEST_F(SharedTables, DriverIdComesOnlyFromAnAbsoluteModelIni) {
  std::u16string path = u"C:\\Windows\\model.ini";
  // The file must be in place before the first load, or a 0 there would prove nothing about the
  // path.
  ASSERT_TRUE(WritePrivateProfileStringW(reinterpret_cast<LPCWSTR>(u"TALVO Corvex A10 HLCS"),
                                         reinterpret_cast<LPCWSTR>(u"DriverID"), reinterpret_cast<LPCWSTR>(u"42"),
                                         reinterpret_cast<LPCWSTR>(path.c_str())));
  std::char_traits<char16_t>::copy(s->work->modelIniPath, u"model.ini", 10);
  LoadDriverId(s.get());
  // Windows looks for a bare profile name in its own directory, where this file lies, so a plain
  // read could have found 42. The 0 shows that the loader turns away a path that is not absolute.
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmDriverID), 0u);
  std::char_traits<char16_t>::copy(s->work->modelIniPath, path.c_str(), path.size() + 1);
  LoadDriverId(s.get());
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmDriverID), 42u);
}
