// The PJL template interpreter over models compiled from text: groups, conditions, formatters, the font lines
// and the writing pass's bound.
#include <cstring>

#include "base/memory.h"
#include "condition_fixture.h"
#include "pjl.h"
#include "pjl_fixture.h"
#include "record/access.h"
#include "record/value_codes.h"
#include "rules/model_queries.h"

namespace hlcs::test {
namespace {

using namespace gr;

// Checks the PJL a JobStart group produces by comparing it, byte for byte, with literal expected
// text. Except for the last test, which calls the text writers directly on a local buffer, every
// test compiles this shared head plus its own group lines into a session, changes settings on that
// session and then runs the group. JobStartText does the run in two passes, measuring and then
// writing, so most expectations also cover that both passes agree. The font tests additionally
// swap whole lists inside the session's record before running the group.
const char kModelHead[] =
    "*FileVersion: 9.00\n"
    "*CommandString 1: \"A<0D0A>\"\n"
    "*CommandString 2: \"B<0D0A>\"\n"
    "*CommandString 3: \"\"\n"
    "*OpenUI *KPD_IDC_EDIT_CHOICE_DUPLEX: Boolean\n"
    "*OptionCommand: {\"@PJL SET DUPLEX = \" \"<0D0A>\"}\n"
    "*KPD_IDC_EDIT_CHOICE_DUPLEX True: \"ON\"\n"
    "*KPD_IDC_EDIT_CHOICE_DUPLEX False: \"OFF\"\n"
    "*DefaultKPD_IDC_EDIT_CHOICE_DUPLEX: False\n"
    "*CloseUI: *KPD_IDC_EDIT_CHOICE_DUPLEX\n"
    "*OpenUI *KPD_IDC_PRESET_EDIT_COPIES: Numeric\n"
    "*NumericValue: 0 \"1 1 -999 999 1 1 1 2\"\n"
    "*OptionCommand: {\"@PJL SET QTY = \" \"<0D0A>\"}\n"
    "*CloseUI: *KPD_IDC_PRESET_EDIT_COPIES\n"
    "*OpenUI *KPD_IDC_PRINTTYPE_EDIT_USERID: String\n"
    "*StringValue: 8 ASCII\n"
    "*OptionCommand: {\"@PJL SET USERID = %\"\" \"%\"<0D0A>\"}\n"
    "*CloseUI: *KPD_IDC_PRINTTYPE_EDIT_USERID\n"
    "*OpenUI *KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION: PickOne\n"
    "*OptionCommand: {\"@PJL SET RESOLUTION = \" \"<0D0A>\"}\n"
    "*KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_600: \"600\"\n"
    "*KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_1200: \"1200\"\n"
    "*DefaultKPD_IDC_USER_QUALITY_CHOICE_RESOLUTION: IDS_RESOLUTION_600\n"
    "*CloseUI: *KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION\n"
    "*OpenUI *KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION 1: PickOne\n"
    "*OptionCommand: {\"@PJL COMMENT RESOLUTION = \" \"<0D0A>\"}\n"
    "*CloseUI: *KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION\n"
    "*OpenUI *KPD_IDC_PRESET_CHOICE_COLOR: PickOne\n"
    "*OptionCommand: {\"@PJL SET RENDERMODE = \" \"<0D0A>\"}\n"
    "*KPD_IDC_PRESET_CHOICE_COLOR IDS_COLOR: \"COLOR\"\n"
    "*KPD_IDC_PRESET_CHOICE_COLOR IDS_MONO: \"GRAYSCALE\"\n"
    "*CloseUI: *KPD_IDC_PRESET_CHOICE_COLOR\n"
    "*OpenUI *KPD_IDC_BASIC_CHOICE_COLOR: Identity *KPD_IDC_PRESET_CHOICE_COLOR\n"
    "*CloseUI: *KPD_IDC_BASIC_CHOICE_COLOR\n"
    "*OpenUI *KPD_RADIOLIST_8: FontTbl\n"
    "*KPD_RADIOLIST_8: IDList { IDC_USER_TTF_RADIO_BEST IDC_USER_TTF_RADIO_TABLE }\n"
    "*TTFS *KPD_RADIOLIST_8 IDC_USER_TTF_RADIO_TABLE: IDList { {\"Arial\" \"Sans12\"} }\n"
    "*CloseUI: *KPD_RADIOLIST_8\n"
    "*OpenUI *KPD_RADIOLIST_7: PickMany\n"
    "*KPD_RADIOLIST_7: IDList { IDC_SORT_RADIO_STANDARD IDC_SORT_RADIO_SHIFT }\n"
    "*CloseUI: *KPD_RADIOLIST_7\n"
    "*Judge 1=Never: KPD_IDC_EDIT_CHOICE_DUPLEX == 5\n";

// A model with the items above and one JobStart group of the given lines.
std::string ModelWith(const std::string& group) {
  // The group goes last, so its lines can refer to any command string, item or Judge condition of
  // the head.
  return std::string(kModelHead) + "*CommandGroup: JobStart {\n" + group + "}\n";
}

TEST(PjlTemplates, ItemsConditionsAndLiteralsInOrder) {
  TempSysRoot root;
  // String 3 is empty and leaves no trace in the output. Never compares the duplex value with 5,
  // which neither False nor True gives, so the Else branch runs and B is written instead of a
  // second A.
  ModelSession m{ModelWith(" Type : StringType 1\n Type : StringType 3\n Type : GroupType KPD_IDC_EDIT_CHOICE_DUPLEX\n"
                           " Command : Never {\n  Type : StringType 1\n } Else {\n  Type : StringType 2\n }\n")};
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(JobStartText(m.get()), "A\r\n@PJL SET DUPLEX = OFF\r\nB\r\n");
  core::SetSettingCode(m.get(), SettingOf("KPD_IDC_EDIT_CHOICE_DUPLEX"), 1);
  EXPECT_EQ(JobStartText(m.get()), "A\r\n@PJL SET DUPLEX = ON\r\nB\r\n");
  // A missing group gives no text and no failure.
  uint32_t length = 7;
  // The length starts at 7 so that the zero expected below proves the call stored it. The model
  // has no PageEnd group, and the result is 0, where a group that has text returns 1.
  EXPECT_EQ(RunPjlTemplate(m.get(), GetCommandGroup(m.get(), kGroupPageEnd), 0, nullptr, &length), 0);
  EXPECT_EQ(length, 0u);
}

TEST(PjlTemplates, FormattersOfEachType) {
  TempSysRoot root;
  ModelSession m{ModelWith(" Type : GroupType KPD_IDC_PRESET_EDIT_COPIES\n"
                           " Type : GroupType KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION\n"
                           " Type : GroupType KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION 1\n"
                           " Type : GroupType KPD_RADIOLIST_7\n")};
  ASSERT_TRUE(m.ok());
  core::SettingsSession* s = m.get();
  // The last two numbers of the item's NumericValue, 1 and 2, scale the output. An odd negative
  // value shows the rounding: -7 x 1 / 2 is -3.5 and goes out as -3, cut toward zero and not down
  // to -4.
  struct Case {
    int32_t copies;
    const char* qty;  // copies x 1 / 2, signed
  } cases[] = {{600, "300"}, {-600, "-300"}, {-7, "-3"}};
  // The model lists the option texts only under the plain resolution item, yet the variant 1 line
  // also ends in 1200; only the command text around the value differs between the two.
  core::SetSettingCode(s, SettingOf("KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION"), CodeOf("IDS_RESOLUTION_1200"));
  for (const auto& c : cases) {
    // A negative count is stored as its 32-bit pattern, so the formatter has to read it back as
    // signed to print -300.
    core::SetSetting(s, SettingOf("KPD_IDC_PRESET_EDIT_COPIES"), uint32_t(c.copies));
    // The variant copy has its own texts; PickMany writes nothing.
    EXPECT_EQ(JobStartText(s), std::string("@PJL SET QTY = ") + c.qty +
                                   "\r\n@PJL SET RESOLUTION = 1200\r\n@PJL COMMENT RESOLUTION = 1200\r\n");
  }
  // An item of its own variant, or an Identity item for any variant; the first in model order.
  EXPECT_EQ(core::ItemVariant(FindOutputCommand(s, uint16_t(KeyOf("KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION")), 1)), 1);
  // Variant 2 is not in the model and the item is no Identity item, so nothing stands in for it,
  // not even the plain item.
  EXPECT_EQ(FindOutputCommand(s, uint16_t(KeyOf("KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION")), 2), nullptr);
  core::ModelItemRef identity = FindOutputCommand(s, uint16_t(KeyOf("KPD_IDC_BASIC_CHOICE_COLOR")), 7);
  ASSERT_NE(identity, nullptr);
  EXPECT_TRUE(core::ItemTypeFlags(identity) & kItemIdentity);
  // The item the Identity item refers to is an ordinary PickOne, so variant 7 does not find it.
  EXPECT_EQ(FindOutputCommand(s, uint16_t(KeyOf("KPD_IDC_PRESET_CHOICE_COLOR")), 7), nullptr);
}

TEST(PjlTemplates, AnOutputScaleWithoutDenominatorWritesNoValue) {
  TempSysRoot root;
  std::string text = ModelWith(" Type : GroupType KPD_IDC_PRESET_EDIT_COPIES\n");
  // Turns the output scale from 1/2 into 1/0. The pattern is exactly 20 characters and has to
  // match the head's NumericValue text; if that text changes, find returns npos and replace
  // throws.
  text.replace(text.find("1 1 -999 999 1 1 1 2"), 20, "1 1 -999 999 1 1 1 0");
  ModelSession m{text};
  ASSERT_TRUE(m.ok());
  core::SetSetting(m.get(), SettingOf("KPD_IDC_PRESET_EDIT_COPIES"), 5);
  // The whole line is dropped, command text included, and the empty result instead of FAIL shows
  // that both passes succeeded.
  EXPECT_EQ(JobStartText(m.get()), "");
}

TEST(PjlTemplates, AStoredTextStaysInsideItsQuotes) {
  TempSysRoot root;
  ModelSession m{ModelWith(" Type : GroupType KPD_IDC_PRINTTYPE_EDIT_USERID\n")};
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(JobStartText(m.get()), "") << "an empty text writes nothing";
  char id[64] = "a\"b\r\nc";  // the setting takes a whole field from it
  // A text setting takes its value as a pointer passed through the integer argument.
  core::SetSetting(m.get(), SettingOf("KPD_IDC_PRINTTYPE_EDIT_USERID"), reinterpret_cast<uintptr_t>(id));
  // The inner double quote becomes a single one, and CR and LF become one space each, hence two
  // spaces before c. Otherwise the value could end its quoted string or its PJL line early.
  EXPECT_EQ(JobStartText(m.get()), "@PJL SET USERID = \"a'b  c\"\r\n");
}

TEST(PjlTemplates, AnUnknownKeyFailsTheGroupAndTheWritingPassKeepsToItsBuffer) {
  TempSysRoot root;
  {
    // The staple key has no item in the model. String 1 before it is valid, but the failure covers
    // the whole group and not just that entry.
    ModelSession m{ModelWith(" Type : StringType 1\n Type : GroupType KPD_IDC_FINISH_CHOICE_STAPLE\n")};
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(JobStartText(m.get()), "FAIL");
  }
  ModelSession m{ModelWith(" Type : StringType 1\n Type : GroupType KPD_IDC_EDIT_CHOICE_DUPLEX\n")};
  ASSERT_TRUE(m.ok());
  const uint8_t* block = GetCommandGroup(m.get(), kGroupJobStart);
  uint32_t measured = 0;
  ASSERT_EQ(RunPjlTemplate(m.get(), block, 0, nullptr, &measured), 1);
  // 3 bytes for A and its line end, 18 for "@PJL SET DUPLEX = ", 3 for OFF and 2 for the line end.
  ASSERT_EQ(measured, 26u);
  // A buffer too small for the text: the pass fails and writes nothing past it.
  for (uint32_t size : {1u, 10u, 26u}) {
    // The last 8 bytes lie beyond the size given to the pass and must keep their filler.
    std::string buf(size + 8, '#');
    uint32_t written = 0;
    EXPECT_EQ(RunPjlTemplate(m.get(), block, size, buf.data(), &written), -1) << size;
    EXPECT_EQ(buf.substr(size), std::string(8, '#')) << size;
  }
}

// The device-font and font-substitution lines, from the lists the session's record holds.
class PjlFontLines : public ::testing::Test {
 protected:
  TempSysRoot root_;
  // Both font entries share one group, so each test must leave the other entry's list or option
  // without output.
  ModelSession m_{ModelWith(" Type : FontType\n Type : GroupType KPD_RADIOLIST_8\n")};

  void DeviceFonts(std::initializer_list<std::pair<int32_t, const char16_t*>> fonts) {
    auto* list = static_cast<core::DeviceFontRecord*>(core::AllocZero(fonts.size() * sizeof(core::DeviceFontRecord)));
    size_t i = 0;
    for (auto& f : fonts) {
      list[i].id = f.first;
      // Copies the characters without a terminator; the zeroed allocation supplies it, provided
      // the name is shorter than its field.
      std::memcpy(list[i].name, f.second, std::char_traits<char16_t>::length(f.second) * 2);
      ++i;
    }
    Replace(core::Setting::pdmDeviceFont, core::Setting::pdmDeviceFontNum, list, int16_t(fonts.size()));
  }
  // Hands the list over to the record: the old one is freed here, and the new one is freed the
  // same way by the next call, so it must come from the core allocator. List and count have to
  // change together.
  void Replace(uint32_t listId, uint32_t countId, void* list, int16_t count) {
    core::SettingsRecord* r = m_->record;
    core::FreeMem(core::LoadListSlot(r, core::ListSlotIndex(listId)));
    core::StoreListSlot(r, core::ListSlotIndex(listId), list);
    core::SetSetting(m_.get(), countId, uint16_t(count));
  }
};

TEST_F(PjlFontLines, DeviceFontsOfId0xFFFFAreLeftOut) {
  ASSERT_TRUE(m_.ok());
  EXPECT_EQ(JobStartText(m_.get()), "");
  // The left-out font sits in the middle to show that no empty entry or doubled slash remains.
  DeviceFonts({{5, u"Roman10"}, {0xFFFF, u"Hidden"}, {9, u"Sans12"}});
  EXPECT_EQ(JobStartText(m_.get()), "@PJL SET DEVFONTID = \"5+Roman10/9+Sans12\" \r\n");
  DeviceFonts({{0xFFFF, u"Hidden"}});
  EXPECT_EQ(JobStartText(m_.get()), "") << "a list of only left-out fonts gives no line";
}

TEST_F(PjlFontLines, AFontTableOptionWithPairsWritesTheSubstitutionLine) {
  ASSERT_TRUE(m_.ok());
  auto* table = static_cast<core::FontSubstitutionRecord*>(core::AllocZero(2 * sizeof(core::FontSubstitutionRecord)));
  // The sizes are in bytes, two per UTF-16 character, so the 5 characters of Arial take 10.
  std::memcpy(table[0].from, u"Arial", 10);
  std::memcpy(table[0].to, u"Sans12", 12);
  std::memcpy(table[1].from, u"Times New Roman", 30);
  std::memcpy(table[1].to, u"Roman10", 14);
  Replace(core::Setting::pdmFontTable, core::Setting::pdmFontTableNum, table, 2);
  uint32_t id = SettingOf("KPD_RADIOLIST_8");
  core::SetSettingCode(m_.get(), id, CodeOf("IDC_USER_TTF_RADIO_BEST"));
  EXPECT_EQ(JobStartText(m_.get()), "") << "an option without pairs";
  core::SetSettingCode(m_.get(), id, CodeOf("IDC_USER_TTF_RADIO_TABLE"));
  // The model's table option lists only the Arial pair, while the line also carries Times New
  // Roman: the pairs written come from the record's list, not from the model.
  EXPECT_EQ(JobStartText(m_.get()), "@PJL SET SUBFONTTABLE = \"Arial+Sans12/Times New Roman+Roman10\" \r\n");
}

TEST(PjlTexts, SetLinesAndSafeTexts) {
  TempSysRoot root;
  char buf[64];
  PjlOutput out{0, buf, sizeof buf, false};
  WritePjlSetLine("CHAPTERPAGE", "BREAK", &out);
  // Without a name nothing is written, so the position still marks the end of the first line.
  WritePjlSetLine(nullptr, "X", &out);
  EXPECT_EQ(std::string(buf, out.position), "@PJL SET CHAPTERPAGE = BREAK \r\n");
  FormatNameNumber(buf, sizeof buf, "CHAPTERPRINTTRAY", 3);
  EXPECT_STREQ(buf, "CHAPTERPRINTTRAY3");
  WideToQuotedPjlText(buf, u"Office \"A\"\n", 40);
  EXPECT_STREQ(buf, "\"Office 'A' \"");
  // The buffer still holds the previous result, so this also shows that an empty text resets it,
  // and to nothing at all, not to a pair of quotes.
  WideToQuotedPjlText(buf, u"", 40);
  EXPECT_STREQ(buf, "");
}

}  // namespace
}  // namespace hlcs::test
