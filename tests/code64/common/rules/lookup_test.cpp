// Model item lookup: slot tables and list walk, item accessors, variant choice and the condition stack.
#include <gtest/gtest.h>

#include "condition_fixture.h"
#include "model_test_support.h"
#include "hlcs/platform_test.h"
#include "model/model_image.h"
#include "record/access.h"
#include "rules/model_conditions.h"
#include "rules/model_lookup.h"

namespace hlcs::test {
namespace {

using namespace core;

// Items for the lookup cases: an id outside the slot tables twice, list, value and PickMany items, and the
// custom-size length item in two forms, each hidden unless its free-size type is current (the second also as a
// variant copy, which the image puts at the head of its list).
const char kLookupModel[] =
    "*FileVersion: 9.00\n"
    "*OpenUI *KPD_IDC_OPTION_CHOICE_OPTION: PickOne\n"
    "*KPD_IDC_OPTION_CHOICE_OPTION IDS_COLOR: \"A\"\n"
    "*CloseUI: *KPD_IDC_OPTION_CHOICE_OPTION\n"
    "*OpenUI *KPD_IDC_OPTION_CHOICE_OPTION 1: PickOne\n"
    "*CloseUI: *KPD_IDC_OPTION_CHOICE_OPTION\n"
    "*OpenUI *KPD_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: \"A5\"\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A3: \"A3\"\n"
    "*DefaultKPD_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPERSIZE_A5\n"
    "*CloseUI: *KPD_IDC_PRESET_CHOICE_PAPERSIZE\n"
    "*OpenUI *KPD_IDC_EDIT_CHOICE_DUPLEX_TYPE: PickOne\n"
    "*KPD_IDC_EDIT_CHOICE_DUPLEX_TYPE IDB_E_DUP_L_P: \"L\"\n"
    "*KPD_IDC_EDIT_CHOICE_DUPLEX_TYPE IDB_E_DUP_T_P: \"T\"\n"
    "*DefaultKPD_IDC_EDIT_CHOICE_DUPLEX_TYPE: IDB_E_DUP_T_P\n"
    "*CloseUI: *KPD_IDC_EDIT_CHOICE_DUPLEX_TYPE\n"
    "*OpenUI *KPD_RADIOLIST_7: PickMany\n"
    "*KPD_RADIOLIST_7: IDList { IDC_SORT_RADIO_STANDARD IDC_SORT_RADIO_SHIFT }\n"
    "*DefaultKPD_RADIOLIST_7: IDC_SORT_RADIO_SHIFT\n"
    "*CloseUI: *KPD_RADIOLIST_7\n"
    "*OpenUI *KPD_IDC_FINISH_CHOICE_SORT: Boolean\n"
    "*KPD_IDC_FINISH_CHOICE_SORT True: \"ON\"\n"
    "*KPD_IDC_FINISH_CHOICE_SORT False: \"OFF\"\n"
    "*DefaultKPD_IDC_FINISH_CHOICE_SORT: True\n"
    "*CloseUI: *KPD_IDC_FINISH_CHOICE_SORT\n"
    "*OpenUI *KPD_IDC_PRESET_EDIT_COPIES: Numeric\n"
    "*NumericValue: 0 \"1 7 1 999 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_PRESET_EDIT_COPIES\n"
    "*OpenUI *KPD_IDC_FREE_EDIT_LENGTH1: Numeric\n"
    "*NumericValue: 0 \"1 1 1 999 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_FREE_EDIT_LENGTH1\n"
    "*OpenUI *KPD_IDC_FREE_EDIT_LENGTH2: Numeric\n"
    "*NumericValue: 0 \"1 1 1 999 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_FREE_EDIT_LENGTH2\n"
    "*OpenUI *KPD_IDC_FREE_EDIT_LENGTH2 1: Numeric\n"
    "*CloseUI: *KPD_IDC_FREE_EDIT_LENGTH2\n"
    "*Judge 1=NotType1: KPD_InputFreeSizeType != 1\n"
    "*Judge 2=NotType2: KPD_InputFreeSizeType != 2\n"
    "*Item 1=PaperRules: {\n"
    "  IDS_PAPERSIZE_A5 NotType1 NULL NULL\n"
    "}\n"
    "*Exclusive: {\n"
    "  KPD_IDC_FREE_EDIT_LENGTH1 NotType1 NULL NULL NULL NULL NULL NULL\n"
    "  KPD_IDC_FREE_EDIT_LENGTH2 NotType2 NULL NULL NULL NULL NULL NULL\n"
    "  KPD_IDC_PRESET_CHOICE_PAPERSIZE NULL NULL PaperRules NULL NULL NULL NULL\n"
    "}\n";

class ItemLookup : public SysRootTest {
 protected:
  ModelSession m{kLookupModel};
  void SetUp() override { ASSERT_TRUE(m.ok()); }
};

TEST_F(ItemLookup, SlotsAndListWalk) {
  EXPECT_EQ(GetItemNode(m.get(), 0), nullptr);
  // An id outside the slot tables is found along the list; of two items the one nearer the head wins.
  const uint32_t option = SettingOf("KPD_IDC_OPTION_CHOICE_OPTION");
  ASSERT_EQ(option, 1546u);
  ModelItemRef first = nullptr;
  int count = 0;
  for (ModelItemRef i = FirstModelItem(m.get()); i; i = ItemNext(i))
    if (ItemSettingId(i) == option && !count++) first = i;
  EXPECT_EQ(count, 2);
  EXPECT_EQ(GetItemNode(m.get(), option), first);
  // Ids in the slot tables are the slot's item; undescribed ids and ids outside the 16-bit range give none.
  ModelItemRef paper = GetItemNode(m.get(), SettingOf("KPD_IDC_PRESET_CHOICE_PAPERSIZE"));
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(ItemKeyword(paper), KeyOf("KPD_IDC_PRESET_CHOICE_PAPERSIZE"));
  EXPECT_EQ(GetItemNode(m.get(), SettingOf("KPD_IDC_FINISH_CHOICE_STAPLE")), nullptr);
  EXPECT_EQ(GetItemNode(m.get(), 2000), nullptr);
  EXPECT_EQ(GetItemNode(m.get(), 0x10000 + 8), nullptr);
  // A session without an image finds nothing.
  RecordSession bare;
  EXPECT_EQ(GetItemNode(bare.get(), Setting::dmPaperSize), nullptr);
  EXPECT_EQ(GetItemNode(nullptr, Setting::dmPaperSize), nullptr);
  EXPECT_EQ(GetItemOptionCount(bare.get(), Setting::dmPaperSize), -1);
}

// The per-image index answers every keyword and setting id as the walk along the list does (the first item nearest
// the head), and is made again when the session's image changes.
TEST_F(ItemLookup, TheIndexAnswersAsTheListWalk) {
  ModelSession sample(SampleModelText());
  ASSERT_TRUE(sample.ok());
  auto walk = [](SettingsSession* s, bool byKeyword, uint32_t key) -> ModelItemRef {
    for (ModelItemRef i = FirstModelItem(s); i; i = ItemNext(i))
      if ((byKeyword ? ItemKeyword(i) : ItemSettingId(i)) == key) return i;
    return nullptr;
  };
  auto agrees = [&](SettingsSession* s) {
    int found = 0;
    for (uint32_t key = 0; key <= 0x10001; ++key)
      for (bool byKeyword : {true, false}) {
        ModelItemRef indexed = nullptr;
        if (!FindIndexedItem(s, byKeyword, key, &indexed)) return -1;
        if (indexed != walk(s, byKeyword, key)) return -1;
        if (indexed) ++found;
      }
    for (ModelItemRef i = FirstModelItem(s); i; i = ItemNext(i))
      if (FindItemNodeByKeywordW(s, ItemKeyword(i)) != walk(s, true, ItemKeyword(i))) return -1;
    return found;
  };
  EXPECT_GT(agrees(sample.get()), 40);
  EXPECT_GT(agrees(m.get()), 4);
  // The sample's session shown the other image: the index follows it.
  const void* own = sample->modelImage;
  sample->modelImage = m.image();
  EXPECT_EQ(agrees(sample.get()), agrees(m.get()));
  EXPECT_EQ(sample->work->itemIndexImage, m.image());
  sample->modelImage = own;
  // Without an image or a work area there is no index, and the look-ups find nothing.
  RecordSession bare;
  ModelItemRef item = nullptr;
  EXPECT_FALSE(FindIndexedItem(bare.get(), true, 1, &item));
  EXPECT_EQ(FindItemNodeByKeywordW(bare.get(), 1), nullptr);
}

TEST_F(ItemLookup, DefaultsTypesAndOptionCounts) {
  struct Case {
    const char* key;
    int32_t def;
    int count;
    uint16_t uiType;
  } cases[] = {
      {"KPD_IDC_PRESET_CHOICE_PAPERSIZE", static_cast<int32_t>(CodeOf("IDS_PAPERSIZE_A5")), 3, 0x101},
      {"KPD_IDC_EDIT_CHOICE_DUPLEX_TYPE", static_cast<int32_t>(CodeOf("IDB_E_DUP_T_P")), 2, 1},
      {"KPD_RADIOLIST_7", 0, 2, 2},  // PickMany has no default
      {"KPD_IDC_FINISH_CHOICE_SORT", 1, 0, 4},
      {"KPD_IDC_PRESET_EDIT_COPIES", 7, 0, 8},
      {"KPD_IDC_FINISH_CHOICE_STAPLE", 0, -1, 0},  // not described by the model
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const uint32_t id = SettingOf(c.key);
    EXPECT_EQ(GetItemDefault(m.get(), id), c.def);
    EXPECT_EQ(GetItemOptionCount(m.get(), id), c.count);
    EXPECT_EQ(GetItemUiType(m.get(), id), c.uiType);
  }
  // A default index beyond the end of the list gives 0.
  const uint32_t duplexType = SettingOf("KPD_IDC_EDIT_CHOICE_DUPLEX_TYPE");
  Store16(const_cast<uint8_t*>(GetItemNode(m.get(), duplexType)) + kItemDefaultIndex, 3);
  EXPECT_EQ(GetItemDefault(m.get(), duplexType), 0);
  // The option list gives the default index of list types and leaves it alone without an item.
  uint16_t index = 99;
  EXPECT_NE(GetItemOptionList(m.get(), duplexType, &index), nullptr);
  EXPECT_EQ(index, 3);
  index = 99;
  EXPECT_EQ(GetItemOptionList(m.get(), SettingOf("KPD_IDC_FINISH_CHOICE_STAPLE"), &index), nullptr);
  EXPECT_EQ(index, 99);
}

TEST_F(ItemLookup, VariantChoiceAndTheCustomSizeItems) {
  const uint32_t length = 341, type = 1019;
  ModelItemRef slotItem = GetItemNode(m.get(), length);
  ASSERT_NE(slotItem, nullptr);
  const uint32_t slotKey = ItemKeyword(slotItem);
  const uint32_t typeOfSlot = slotKey == KeyOf("KPD_IDC_FREE_EDIT_LENGTH1") ? 1 : 2;
  const uint32_t otherKey =
      typeOfSlot == 1 ? KeyOf("KPD_IDC_FREE_EDIT_LENGTH2") : KeyOf("KPD_IDC_FREE_EDIT_LENGTH1");
  // While the slot's item is hidden, the hide test falls back to the other base item of the setting.
  SetSetting(m.get(), type, typeOfSlot == 1 ? 2 : 1);
  EXPECT_EQ(SelectItemVariant(m.get(), length, 0), slotItem);
  EXPECT_EQ(SelectItemVariant(m.get(), length, 2), slotItem);  // no deny condition
  ModelItemRef chosen = SelectItemVariant(m.get(), length, 1);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(ItemKeyword(chosen), otherKey);
  EXPECT_EQ(ItemVariant(chosen), 0) << "a base item, not the variant copy before it";
  // With both forms hidden there is no acceptable item.
  SetSetting(m.get(), type, 3);
  EXPECT_EQ(SelectItemVariant(m.get(), length, 3), nullptr);
  // The effective item is chosen as for free-size type 1; the type is left as it was, and the lookup
  // marks nothing changed.
  for (uint32_t current : {2u, 3u}) {
    SetSetting(m.get(), type, current);
    SettingRow* row = FindSettingById(m.get(), type);
    row->flags &= ~3u;
    m->work->dirty = 0;
    ModelItemRef effective = GetEffectiveItemNode(m.get(), length);
    ASSERT_NE(effective, nullptr);
    EXPECT_EQ(ItemKeyword(effective), KeyOf("KPD_IDC_FREE_EDIT_LENGTH1"));
    EXPECT_EQ(GetSetting(m.get(), type), current);
    EXPECT_EQ(row->flags & 3u, 0u);
    EXPECT_EQ(m->work->dirty, 0u);
  }
  EXPECT_EQ(GetEffectiveItemNode(m.get(), Setting::dmPaperSize), GetItemNode(m.get(), Setting::dmPaperSize));
}

TEST_F(ItemLookup, OptionHiddenById) {
  const uint32_t paper = SettingOf("KPD_IDC_PRESET_CHOICE_PAPERSIZE");
  SetSetting(m.get(), Setting::wdmInputFreeSizeType, 2);
  EXPECT_EQ(IsItemOptionHiddenById(m.get(), paper, CodeOf("IDS_PAPERSIZE_A5")), 1);
  EXPECT_EQ(IsItemOptionHiddenById(m.get(), paper, CodeOf("IDS_PAPERSIZE_A3")), 1);  // unlisted
  EXPECT_EQ(IsItemOptionHiddenById(m.get(), paper, 0), 0);
  SetSetting(m.get(), Setting::wdmInputFreeSizeType, 1);
  EXPECT_EQ(IsItemOptionHiddenById(m.get(), paper, CodeOf("IDS_PAPERSIZE_A5")), 0);
  // No condition block, no item: -1.
  EXPECT_EQ(IsItemOptionHiddenById(m.get(), SettingOf("KPD_IDC_EDIT_CHOICE_DUPLEX_TYPE"), 1), -1);
  EXPECT_EQ(IsItemOptionHiddenById(m.get(), SettingOf("KPD_IDC_FINISH_CHOICE_STAPLE"), 1), -1);
}

TEST_F(ItemLookup, ConditionStackLifeCycle) {
  SettingsSession* s = m.get();
  ASSERT_NE(s->work->conditionStack, nullptr);
  FreeConditionStack(s);
  EXPECT_EQ(s->work->conditionStack, nullptr);
  FreeConditionStack(s);  // twice is harmless
  HlcsFailAllocations(0, 1);
  EXPECT_EQ(AllocConditionStack(s), -1);
  HlcsFailAllocations(0, 0);
  // Without a stack every condition is false: the hidden option reads as shown.
  SetSetting(s, Setting::wdmInputFreeSizeType, 2);
  EXPECT_EQ(IsItemOptionHiddenById(s, SettingOf("KPD_IDC_PRESET_CHOICE_PAPERSIZE"), CodeOf("IDS_PAPERSIZE_A5")), 0);
  EXPECT_EQ(AllocConditionStack(s), 0);
  EXPECT_EQ(s->work->conditionTop, 0);
  EXPECT_EQ(AllocConditionStack(nullptr), -1);
}

}  // namespace
}  // namespace hlcs::test
