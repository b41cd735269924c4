// Tests of the item statements: OpenUI blocks, options, defaults, value records and command texts.
#include <gtest/gtest.h>

#include "model/model_items.h"
#include "model_test_support.h"
#include "record/setting_ids.h"

namespace hlcs::test {
namespace {

using namespace core;

// Each test parses a short model text in memory and checks the items that come out of it, without
// compiling an image. Parse gives a context that owns the items, ItemOf picks one by keyword and
// variant, and the checks read its type flags, default index and shared data. The last two tests
// go one step further and ask for the header default of a setting, which depends on which item
// holds the setting's slot.
constexpr uint16_t kOrientationKey = 454, kColorKey = 464, kBasicColorKey = 484;

ModelItem* ItemOf(ModelParseContext& ctx, uint16_t key, uint16_t variant = 0) {
  return FindItemByKeyVariant(ctx, key, variant);
}

TEST(ModelStatements, ListItemsOptionsAndDefaults) {
  auto ctx = Parse(
      "*OpenUI *KPD_RADIOLIST_1: PickOne\n"
      "*KPD_RADIOLIST_1 IDC_PRESET_RADIO_PORTRAIT: \"P1\"\n"
      "*KPD_RADIOLIST_1 IDC_PRESET_RADIO_PORTRAIT: \"P2\"\n"
      "*KPD_RADIOLIST_1 IDS_NO_SUCH_VALUE: \"X\"\n"
      "*KPD_RADIOLIST_1 IDC_PRESET_RADIO_LANDSCAPE: \"L\"\n"
      "*DefaultKPD_RADIOLIST_1: IDC_PRESET_RADIO_LANDSCAPE\n"
      "*CloseUI\n"
      "*OpenUI *KPD_IDC_PRESET_CHOICE_COLOR: SomethingElse\n"
      "*KPD_IDC_PRESET_CHOICE_COLOR: IDList { IDS_COLOR {IDS_MONO \"GRAY\"} }\n"
      "*DefaultKPD_IDC_PRESET_CHOICE_COLOR: IDS_PAPERSIZE_A4\n"
      "*CloseUI\n");
  ASSERT_TRUE(ctx);
  ModelItem* o = ItemOf(*ctx, kOrientationKey);
  ASSERT_TRUE(o);
  // Four option lines leave two options: the second portrait line repeats a value and
  // IDS_NO_SUCH_VALUE names none, so both are dropped.
  ASSERT_EQ(o->data->options.size(), 2u);
  EXPECT_EQ(*o->data->options[0].command, "P1");  // the first of two equal options stays
  // The default is kept as an index into the options, not as a value. Dropped lines take no place,
  // so landscape, the fourth line, is index 1.
  EXPECT_EQ(o->def, 1);
  ModelItem* c = ItemOf(*ctx, kColorKey);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->typeFlags, kTypePickOne);  // an unknown type word is PickOne
  ASSERT_EQ(c->data->options.size(), 2u);
  // In an IDList a bare name gives an option without a command, while a name in braces brings its
  // own text.
  EXPECT_FALSE(c->data->options[0].command);
  EXPECT_EQ(*c->data->options[1].command, "GRAY");
  EXPECT_EQ(c->def, 0);  // a default that is no option gives index 0
}

TEST(ModelStatements, RefusedOpenUiLeavesItsStatementsWithoutEffect) {
  auto ctx = Parse(
      "*OpenUI *KPD_NO_SUCH_KEY: PickOne\n"
      "*KPD_NO_SUCH_KEY IDS_COLOR: \"C\"\n"
      "*CloseUI\n"
      "*OpenUI *KPD_RADIOLIST_1: PickOne\n"
      "*OpenUI *KPD_IDC_PRESET_CHOICE_COLOR: PickOne\n"
      "*KPD_RADIOLIST_1 IDC_PRESET_RADIO_PORTRAIT: \"P\"\n"
      "*CloseUI\n");
  ASSERT_TRUE(ctx);
  ASSERT_EQ(ctx->items.size(), 1u);  // the unknown key and the nested OpenUI are refused
  EXPECT_EQ(ctx->items[0]->keyword, kOrientationKey);
  // The option line after the nested OpenUI still reaches the orientation item, so the refusal
  // does not close the block already open.
  EXPECT_EQ(ctx->items[0]->data->options.size(), 1u);
  EXPECT_EQ(ctx->stats.skipped, 3u);
}

TEST(ModelStatements, ValueRecordsAndTypeFlags) {
  auto ctx = Parse(
      "*OpenUI *KPD_IDC_PRESET_EDIT_COPIES: Numeric\n"
      "*NumericValue: \"5 7\"\n"
      "*CloseUI\n"
      "*OpenUI *KPD_IDC_PRINTTYPE_EDIT_USERID: String\n"
      "*StringValue: 12\n"
      "*CloseUI\n"
      "*OpenUI *KPD_IDC_PRINTTYPE_EDIT_PASSWORD: String\n"
      "*StringValue: 8 Numeric | Password\n"
      "*OptionCommand: {\"pre\" \"post\"}\n"
      "*CloseUI\n"
      "*OpenUI *KPD_IDC_EDIT_CHOICE_DUPLEX: Boolean\n"
      "*KPD_IDC_EDIT_CHOICE_DUPLEX True: \"on\"\n"
      "*DefaultKPD_IDC_EDIT_CHOICE_DUPLEX: True\n"
      "*CloseUI\n"
      "*OpenUI *KPD_RADIOLIST_1: PickOne | TypeUnknown\n"
      "*CloseUI\n"
      "*OpenUI *KPD_IDC_PRESET_CHOICE_COLOR: AVeryLongTypeWordOfTwentyFiveB\n"
      "*CloseUI\n");
  ASSERT_TRUE(ctx);
  const NumericItemRecord& n = ItemOf(*ctx, 457)->data->numeric;
  // The quoted pair "5 7" fills first and def in that order; the limits were not given and stay 0.
  EXPECT_EQ(n.first, 5);
  EXPECT_EQ(n.def, 7);
  EXPECT_EQ(n.minimum, 0);
  EXPECT_EQ(n.maximum, 0);
  const StringItemRecord& s = ItemOf(*ctx, 723)->data->string;
  EXPECT_EQ(s.maxLength, 12);
  EXPECT_EQ(s.charsetFlags, 0);
  EXPECT_EQ(s.displayFlags, 0);
  ModelItem* pw = ItemOf(*ctx, 896);
  // The words joined by a bar end up in two separate fields, 4 among the charset flags and 0x100
  // among the display flags.
  EXPECT_EQ(pw->data->string.charsetFlags, 4);
  EXPECT_EQ(pw->data->string.displayFlags, 0x100);
  EXPECT_EQ(*pw->commandTexts->prefix, "pre");
  EXPECT_EQ(*pw->commandTexts->suffix, "post");
  ModelItem* d = ItemOf(*ctx, 558);
  EXPECT_EQ(d->data->boolean.def, 1);
  EXPECT_EQ(*d->data->boolean.trueCommand, "on");
  // Only the True line was given, so the false command stays absent rather than becoming an empty
  // text.
  EXPECT_FALSE(d->data->boolean.falseCommand);
  EXPECT_EQ(ItemOf(*ctx, kOrientationKey)->typeFlags, 0x2001);
  // A type word of 30 characters falls back to PickOne just as a short unknown one does.
  EXPECT_EQ(ItemOf(*ctx, kColorKey)->typeFlags, kTypePickOne);
}

TEST(ModelStatements, IdentityAndVariantItemsShareTheirBaseOptions) {
  auto ctx = Parse(
      "*OpenUI *KPD_IDC_PRESET_CHOICE_COLOR: PickOne\n"
      "*KPD_IDC_PRESET_CHOICE_COLOR IDS_COLOR: \"C\"\n"
      "*KPD_IDC_PRESET_CHOICE_COLOR IDS_MONO: \"M\"\n"
      "*DefaultKPD_IDC_PRESET_CHOICE_COLOR: IDS_MONO\n"
      "*CloseUI\n"
      "*OpenUI *KPD_IDC_BASIC_CHOICE_COLOR: Identity *KPD_IDC_PRESET_CHOICE_COLOR\n"
      "*CloseUI\n"
      "*OpenUI *KPD_IDC_PRESET_CHOICE_COLOR 2: PickOne\n"
      "*OptionCommand: {\"variant\"}\n"
      "*CloseUI\n");
  ASSERT_TRUE(ctx);
  ModelItem* base = ItemOf(*ctx, kColorKey);
  // An identity item carries the keyword of its base as its variant, so it is found under 484 with
  // variant 464.
  ModelItem* identity = ItemOf(*ctx, kBasicColorKey, kColorKey);
  ModelItem* variant = ItemOf(*ctx, kColorKey, 2);
  ASSERT_TRUE(base && identity && variant);
  EXPECT_EQ(identity->typeFlags, kTypeIdentity | kTypePickOne);
  EXPECT_EQ(identity->def, 1);
  // This compares pointers, not contents: the base, the identity and the variant hold one and the
  // same data object.
  EXPECT_EQ(identity->data, base->data);
  EXPECT_EQ(variant->data, base->data);
  // The variant's block has no default statement, so the 1 comes from the base item.
  EXPECT_EQ(variant->def, 1);
  EXPECT_EQ(*variant->commandTexts->prefix, "variant");
  // Command texts belong to the single item, outside the shared data, so the variant's prefix does
  // not show on the base.
  EXPECT_FALSE(base->commandTexts);
  // The last item of a setting holds the slot while reading.
  EXPECT_EQ(ctx->slots[SlotIndex(Setting::dmColor)], identity);
  // The answer for the default at index 1 is 39, so it is not the index itself that is returned.
  EXPECT_EQ(GetHeaderItemDefault(Setting::dmColor, *ctx), 39);
}

TEST(ModelStatements, HeaderDefaultsByType) {
  auto ctx = Parse(
      "*OpenUI *KPD_IDC_PRESET_CHOICE_COLOR: PickMany\n"
      "*KPD_IDC_PRESET_CHOICE_COLOR IDS_MONO: \"M\"\n"
      "*CloseUI\n"
      "*OpenUI *KPD_IDC_PRESET_EDIT_COPIES: Numeric\n"
      "*NumericValue: 0 \"1 3 1 9\"\n"
      "*CloseUI\n");
  ASSERT_TRUE(ctx);
  EXPECT_EQ(GetHeaderItemDefault(Setting::dmColor, *ctx), 0);
  // The default is the second number of the quoted list, as in "5 7" above, so "1 3 1 9" gives 3.
  EXPECT_EQ(GetHeaderItemDefault(Setting::dmCopies, *ctx), 3);
  // No item was read for this setting, and an empty slot answers 0.
  EXPECT_EQ(GetHeaderItemDefault(Setting::dmDefaultSource, *ctx), 0);
}

}  // namespace
}  // namespace hlcs::test
