// Whether the model offers a setting: an item of a known type.
#include <gtest/gtest.h>

#include "condition_fixture.h"
#include "rules/setting_offered.h"

namespace hlcs::test {
namespace {

// Two items that differ in type: the copies item is plain Numeric, while the radio list adds
// TypeUnknown to PickOne and still lists two options, so its refusal comes from the type and not
// from an empty list.
const char kOfferModel[] =
    "*FileVersion: 9.00\n"
    "*OpenUI *KPD_IDC_PRESET_EDIT_COPIES: Numeric\n"
    "*NumericValue: 0 \"1 1 1 999 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_PRESET_EDIT_COPIES\n"
    "*OpenUI *KPD_RADIOLIST_1: PickOne | TypeUnknown\n"
    "*KPD_RADIOLIST_1: IDList { IDC_PRESET_RADIO_PORTRAIT IDC_PRESET_RADIO_LANDSCAPE }\n"
    "*CloseUI: *KPD_RADIOLIST_1\n";

TEST(SettingOffered, AnItemOfAKnownTypeOffersItsSetting) {
  // Declared before both sessions, so it is destroyed after them.
  TempSysRoot root;
  ModelSession m{kOfferModel};
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(core::IsSettingOffered(m.get(), SettingOf("KPD_IDC_PRESET_EDIT_COPIES")), 1);
  EXPECT_EQ(core::IsSettingOffered(m.get(), SettingOf("KPD_RADIOLIST_1")), 0);  // TypeUnknown
  EXPECT_EQ(core::IsSettingOffered(m.get(), SettingOf("KPD_IDC_EDIT_CHOICE_DUPLEX")), 0);  // no item
  // The same setting gave 1 above, so this 0 and the next come from the session alone.
  EXPECT_EQ(core::IsSettingOffered(nullptr, SettingOf("KPD_IDC_PRESET_EDIT_COPIES")), 0);
  RecordSession bare;  // no model image
  EXPECT_EQ(core::IsSettingOffered(bare.get(), SettingOf("KPD_IDC_PRESET_EDIT_COPIES")), 0);
}

}  // namespace
}  // namespace hlcs::test
