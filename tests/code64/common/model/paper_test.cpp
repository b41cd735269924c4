// Tests of the paper, command-group and font statements.
#include <gtest/gtest.h>
#include <string>

#include "model/model_parse.h"
#include "model_test_support.h"

namespace hlcs::test {
namespace {

using namespace core;

// Parses short model texts and checks what their paper, slot, font and command statements leave in
// the context. Good statements stand beside broken ones, so an expected count shows which of them
// were dropped as well as which were kept. Results are read by position, so the order of lines in
// a text is part of each test. The paper text below leaves its OpenUI block open: whoever appends
// statements to it must also supply the *CloseUI.
const std::string kPaperItem =
    "*OpenUI *KPD_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: \"A5\"\n";

// The A3 size has no option in this item, and the last PageValue stands after *CloseUI. Neither
// may disturb the two options that exist.
TEST(PaperStatements, PrintableAreasAndSizes) {
  auto ctx = Parse(kPaperItem +
                   "*PageMMValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"2100 2970\"\n"
                   "*PageMMValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: \"1480\"\n"
                   "*PageMMValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A3: \"2970 4200\"\n"
                   "*PageValue *P IDS_PAPERSIZE_A4: IDS_RESOLUTION_600 IDC_PRESET_RADIO_PORTRAIT \"1 2 3 4 5 6\"\n"
                   "*PageValue *P IDS_PAPERSIZE_A4: IDS_RESOLUTION_600 NOT_A_SYMBOL \"1 2 3 4 5 6\"\n"
                   "*PageValue *P IDS_PAPERSIZE_A4: IDS_RESOLUTION_600 IDC_PRESET_RADIO_PORTRAIT\n"
                   "*PageValue *P IDS_PAPERSIZE_A4: 600 IDC_PRESET_RADIO_LANDSCAPE KPD_IDC_EDIT_CHOICE_DUPLEX True\n"
                   "*PageValue *P IDS_PAPERSIZE_A4: 0 IDC_PRESET_RADIO_PORTRAIT \"1\"\n"
                   "*CloseUI\n"
                   "*PageValue *P IDS_PAPERSIZE_A4: 600 IDC_PRESET_RADIO_PORTRAIT \"9\"\n");
  ASSERT_TRUE(ctx);
  // A borrowed view: the options live in ctx, which must outlast this reference. A4 is options[0]
  // and A5 is options[1], as their lines stand in kPaperItem.
  const auto& options = ctx->items.at(0)->data->options;
  EXPECT_EQ(options[0].width, 2100);
  EXPECT_EQ(options[0].length, 2970);
  EXPECT_EQ(options[1].width, 1480);
  // The A5 text holds one number, "1480": it becomes the width and the length stays 0, so a short
  // list does not drop the statement.
  EXPECT_EQ(options[1].length, 0);
  // Six PageValue statements give two rows. Dropped are the one with an unknown orientation
  // symbol, the one with neither numbers nor a condition, the one with resolution 0 and the one
  // after *CloseUI.
  ASSERT_EQ(options[0].rows.size(), 2u);
  const PrintableAreaRow& a = options[0].rows[0];
  // A resolution symbol is stored as its symbol number, here 86, while a literal 600 is stored as
  // 600 in the next row. The two spellings are not converted into each other.
  EXPECT_EQ(a.resolution, 86);
  EXPECT_EQ(a.orientation, 2026);
  EXPECT_EQ(a.conditionKey, 0);
  EXPECT_EQ(a.n[5], 6);
  const PrintableAreaRow& b = options[0].rows[1];
  EXPECT_EQ(b.resolution, 600);
  // The words after the orientation are a setting and the value it must have: the duplex key is
  // 558 and True reads as 1. The first row has no such pair, so its key is 0.
  EXPECT_EQ(b.conditionKey, 558);
  EXPECT_EQ(b.conditionValue, 1);
  EXPECT_EQ(b.n[0], 0);  // a condition without a quoted list: numbers 0
}

// Lists in braces inside an item: the papers of a tray and the name pairs of a font table. Both
// are matched to an option by its symbol, not by the order of the statements.
TEST(PaperStatements, SlotPapersAndFontPairs) {
  auto ctx = Parse(
      "*OpenUI *KPD_IDC_PRESET_CHOICE_SOURCETRAY: PickSlot\n"
      "*KPD_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_TRAY1: \"T1\"\n"
      "*KPD_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_TRAY2: \"T2\"\n"
      "*SlotPaper *S IDS_SOURCE_TRAY1: { IDS_PAPERSIZE_A4 IDS_PAPERSIZE_A5 }\n"
      "*SlotPaper *S IDS_SOURCE_TRAY2: { IDS_PAPERSIZE_A4 }\n"
      "*SlotPaper *S IDS_SOURCE_TRAY2: { IDS_PAPERSIZE_A4 IDS_NOT_A_PAPER }\n"
      "*CloseUI\n"
      "*OpenUI *KPD_RADIOLIST_8: FontTbl\n"
      "*KPD_RADIOLIST_8: IDList { IDC_USER_TTF_RADIO_BEST IDC_USER_TTF_RADIO_TABLE }\n"
      "*TTFS *F IDC_USER_TTF_RADIO_TABLE: IDList { {\"A\" \"B\"} {\"C\" \"D\"} {\"E\"} }\n"
      "*TTFS *F IDC_USER_TTF_RADIO_BEST: IDList{ {\"A\" \"B\"} }\n"
      "*CloseUI\n");
  ASSERT_TRUE(ctx);
  const auto& trays = ctx->items.at(0)->data->options;
  EXPECT_EQ(trays[0].papers, (std::vector<uint16_t>{41, 42}));
  // The bad statement also costs the tray its earlier valid list: IDS_SOURCE_TRAY2 was first given
  // A4 alone and still ends up empty.
  EXPECT_TRUE(trays[1].papers.empty());  // one unknown symbol drops the list
  // The IDList line makes the options in its own order, so BEST is fonts[0] and TABLE is fonts[1],
  // although their TTFS lines come the other way round.
  const auto& fonts = ctx->items.at(1)->data->options;
  ASSERT_EQ(fonts[1].from.size(), 2u);  // the pair without its second name ends the list
  // The vectors from and to run in parallel: index 1 is the pair "C" to "D".
  EXPECT_EQ(*fonts[1].to[1], "D");
  EXPECT_TRUE(fonts[0].from.empty());  // "IDList{" is not a list
}

// The groups are found by fixed index, whatever their order in the text: JobStart is 0, DocReset 2
// and PageEnd 4. A group with an unknown name, such as Nowhere, is passed over without harming the
// next ones.
TEST(CommandStatements, GroupsBlocksAndStrings) {
  auto ctx = Parse(
      "*Judge 4=On: KPD_IDC_FINISH_CHOICE_STAPLE == 1\n"
      "*CommandString 1: \"<1B>%%-12345X\"\n"
      "*CommandString 2: \"\"\n"
      "*CommandGroup: Nowhere { Type : FontType }\n"
      "*CommandGroup: JobStart {\n"
      " Type : StringType 1\n"
      " Type : GroupType KPD_RADIOLIST_1 -2\n"
      " Type : GroupType KPD_NOPE\n"
      " Command : On {\n"
      "  Type : FontType\n"
      " } Else {\n"
      "  Type : StringType 1\n"
      " }\n"
      " Command : NotAJudge {\n"
      "  Type : FontType\n"
      " } Else {\n"
      "  Type : StringType 7\n"
      " }\n"
      "}\n"
      "*CommandGroup: PageEnd {\n"
      " Type: FontType\n"
      " Type : StringType 2\n"
      "}\n"
      "*CommandGroup: DocReset {\n"
      " Command : Judge4 {\n"
      "  Type : FontType\n"
      " } ElseIf : On {\n"
      "  Type : StringType 1\n"
      " }\n"
      "}\n");
  ASSERT_TRUE(ctx);
  ASSERT_EQ(ctx->commandStrings.size(), 1u);  // the empty string is refused
  // Both escapes are resolved while parsing: <1B> becomes the byte 0x1b and %% becomes a single
  // percent sign.
  EXPECT_EQ(ctx->commandStrings[0].text, "\x1b%-12345X");
  EXPECT_FALSE(ctx->commandGroups[1]);
  const CommandBlock* job = ctx->commandGroups[0].get();
  ASSERT_TRUE(job);
  // Five entries are written, four are kept: the GroupType with the unknown key KPD_NOPE leaves no
  // entry, so the two Command blocks stand at indexes 2 and 3.
  ASSERT_EQ(job->thenList.size(), 4u);
  EXPECT_EQ(job->thenList[0].kind, 2u);
  EXPECT_EQ(job->thenList[1].kind, 1u);
  EXPECT_EQ(job->thenList[1].key, 454);
  EXPECT_EQ(job->thenList[1].variant, -2);
  const CommandBlock* on = job->thenList[2].nested.get();
  EXPECT_EQ(on->judge, 4u);
  EXPECT_EQ(on->elseList.size(), 1u);
  // Without a Judge the Else part is not read, and its "Else" word ends the group.
  const CommandBlock* plain = job->thenList[3].nested.get();
  EXPECT_EQ(plain->judge, 0u);
  EXPECT_TRUE(plain->elseList.empty());
  // "Type:" takes the colon of the next line: the StringType line is read as the FontType entry's rest.
  const CommandBlock* pageEnd = ctx->commandGroups[4].get();
  ASSERT_TRUE(pageEnd);
  EXPECT_EQ(pageEnd->thenList.size(), 1u);
  const CommandBlock* reset = ctx->commandGroups[2].get();
  ASSERT_TRUE(reset);
  const CommandBlock* cond = reset->thenList.at(0).nested.get();
  // "Judge4" reaches the same Judge that the JobStart block names as "On".
  EXPECT_EQ(cond->judge, 4u);
  ASSERT_EQ(cond->elseList.size(), 1u);
  // ElseIf becomes one entry of kind 3 in the else list. Its StringType line, which would be kind
  // 2, is not put there directly.
  EXPECT_EQ(cond->elseList[0].kind, 3u);
}

// The entry {3} has a number but no name, so it ends the device font list and "Mono" after it is
// not read.
TEST(FontStatements, IdListsEndAtAnEntryWithoutName) {
  auto ctx = Parse(
      "*DeviceFonts: IDList { {\"Roman\" 1} {\"Sans\" 2} {3} {\"Mono\" 4} }\n"
      "*FontCartridge: IDList { {\"Cart\" 101} {\"Other\" 102 x} {\"Third\" 103} }\n");
  ASSERT_TRUE(ctx);
  ASSERT_EQ(ctx->deviceFonts.size(), 2u);
  EXPECT_EQ(ctx->deviceFonts[1].name, "Sans");
  EXPECT_EQ(ctx->deviceFonts[1].id, 2);
  // The extra word x in the second entry costs one of the three cartridges, not the whole
  // statement.
  ASSERT_EQ(ctx->fontCartridges.size(), 2u);
}

}  // namespace
}  // namespace hlcs::test
