// Validation against the model: answers by item type, per-setting rules, repairs and the public acceptance tests.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "condition_fixture.h"
#include "library_variants.h"
#include "modules/colour_matching.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "record/value_codes.h"
#include "rules/model_conditions.h"
#include "rules/model_lookup.h"
#include "rules/model_refresh.h"
#include "rules/public_acceptance.h"
#include "rules/validation.h"
#include "session/process.h"
#include "storage/identity.h"
#include "storage/ini.h"

namespace hlcs::test {
namespace {

using namespace core;

// Items for each kind of check. "Knob" (the sort switch, which has no item) hides or denies single options:
// staple type 2L, media THICK (hidden) and TRANSPARENCY (denied), N-up types 2B and 4B, quality 200 dpi (hidden)
// and the 204 code (denied); it also turns N-up on through the N-up item's assignments. The colour item is of
// unknown type.
const char kValidationModel[] =
    "*FileVersion: 9.00\n"
    "*OpenUI *KPD_RADIOLIST_1: PickOne\n"
    "*KPD_RADIOLIST_1: IDList { IDC_PRESET_RADIO_PORTRAIT IDC_PRESET_RADIO_LANDSCAPE }\n"
    "*DefaultKPD_RADIOLIST_1: IDC_PRESET_RADIO_PORTRAIT\n"
    "*CloseUI: *KPD_RADIOLIST_1\n"
    "*OpenUI *KPD_IDC_FINISH_CHOICE_STAPLE: Boolean\n"
    "*KPD_IDC_FINISH_CHOICE_STAPLE True: \"ON\"\n"
    "*KPD_IDC_FINISH_CHOICE_STAPLE False: \"OFF\"\n"
    "*DefaultKPD_IDC_FINISH_CHOICE_STAPLE: False\n"
    "*CloseUI: *KPD_IDC_FINISH_CHOICE_STAPLE\n"
    "*OpenUI *KPD_IDC_FINISH_CHOICE_STAPLE_TYPE: PickOne\n"
    "*KPD_IDC_FINISH_CHOICE_STAPLE_TYPE IDB_E_STP_1L_P: \"1L\"\n"
    "*KPD_IDC_FINISH_CHOICE_STAPLE_TYPE IDB_E_STP_1R_P: \"1R\"\n"
    "*KPD_IDC_FINISH_CHOICE_STAPLE_TYPE IDB_E_STP_2L_P: \"2L\"\n"
    "*DefaultKPD_IDC_FINISH_CHOICE_STAPLE_TYPE: IDB_E_STP_1L_P\n"
    "*CloseUI: *KPD_IDC_FINISH_CHOICE_STAPLE_TYPE\n"
    "*OpenUI *KPD_IDC_PRESET_CHOICE_MEDIATYPE: PickOne\n"
    "*KPD_IDC_PRESET_CHOICE_MEDIATYPE IDS_MEDIATYPE_NORMAL: \"PLAIN\"\n"
    "*KPD_IDC_PRESET_CHOICE_MEDIATYPE IDS_MEDIATYPE_THICK: \"THICK\"\n"
    "*KPD_IDC_PRESET_CHOICE_MEDIATYPE IDS_MEDIATYPE_TRANSPARENCY: \"FILM\"\n"
    "*DefaultKPD_IDC_PRESET_CHOICE_MEDIATYPE: IDS_MEDIATYPE_NORMAL\n"
    "*CloseUI: *KPD_IDC_PRESET_CHOICE_MEDIATYPE\n"
    "*OpenUI *KPD_IDC_PRESET_EDIT_SCALE: Numeric\n"
    "*NumericValue: 0 \"1 100 25 400 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_PRESET_EDIT_SCALE\n"
    "*OpenUI *KPD_IDC_EDIT_CHOICE_NUP: Boolean\n"
    "*KPD_IDC_EDIT_CHOICE_NUP True: \"ON\"\n"
    "*KPD_IDC_EDIT_CHOICE_NUP False: \"OFF\"\n"
    "*CloseUI: *KPD_IDC_EDIT_CHOICE_NUP\n"
    "*OpenUI *KPD_IDC_EDIT_CHOICE_NUP_TYPE: PickOne\n"
    "*KPD_IDC_EDIT_CHOICE_NUP_TYPE: IDList { IDB_E_LAY_2A_P IDB_E_LAY_2B_P IDB_E_LAY_4A_P IDB_E_LAY_4B_P }\n"
    "*DefaultKPD_IDC_EDIT_CHOICE_NUP_TYPE: IDB_E_LAY_2A_P\n"
    "*CloseUI: *KPD_IDC_EDIT_CHOICE_NUP_TYPE\n"
    "*OpenUI *KPD_IDC_PRESET_ICONLIST: PickOne\n"
    "*KPD_IDC_PRESET_ICONLIST: IDList { IDS_PRESET_KEY1 IDS_PRESET_KEY2 }\n"
    "*DefaultKPD_IDC_PRESET_ICONLIST: IDS_PRESET_KEY1\n"
    "*CloseUI: *KPD_IDC_PRESET_ICONLIST\n"
    "*OpenUI *KPD_IDC_PRINTQUALITY_CHOICE_USER_TYPE: PickOne\n"
    "*KPD_IDC_PRINTQUALITY_CHOICE_USER_TYPE: IDList { IDS_QUALITY_KEY1 IDS_QUALITY_KEY2 }\n"
    "*DefaultKPD_IDC_PRINTQUALITY_CHOICE_USER_TYPE: IDS_QUALITY_KEY1\n"
    "*CloseUI: *KPD_IDC_PRINTQUALITY_CHOICE_USER_TYPE\n"
    "*OpenUI *KPD_PrintQuality: PickOne\n"
    "*KPD_PrintQuality: IDList { DMRESO_200DPI DMRESO_300DPI IDS_UNKNOWN }\n"
    "*CloseUI: *KPD_PrintQuality\n"
    "*OpenUI *KPD_IDC_PRESET_CHOICE_SOURCETRAY: PickSlot\n"
    "*KPD_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_AUTO: \"AUTO\"\n"
    "*KPD_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_TRAY1: \"TRAY1\"\n"
    "*CloseUI: *KPD_IDC_PRESET_CHOICE_SOURCETRAY\n"
    "*OpenUI *KPD_IDC_PRESET_CHOICE_COLOR: TypeUnknown\n"
    "*KPD_IDC_PRESET_CHOICE_COLOR IDS_COLOR: \"COLOR\"\n"
    "*CloseUI: *KPD_IDC_PRESET_CHOICE_COLOR\n"
    "*Judge 1=Knob: KPD_IDC_FINISH_CHOICE_SORT == 1\n"
    "*Item 1=StapleTypeRules: { IDB_E_STP_2L_P Knob NULL NULL }\n"
    "*Item 2=MediaRules: {\n"
    "  IDS_MEDIATYPE_THICK Knob NULL NULL\n"
    "  IDS_MEDIATYPE_TRANSPARENCY NULL Knob NULL\n"
    "}\n"
    "*Item 3=NupRules: {\n"
    "  IDB_E_LAY_2B_P Knob NULL NULL\n"
    "  IDB_E_LAY_4B_P Knob NULL NULL\n"
    "}\n"
    "*Item 4=QualityRules: {\n"
    "  DMRESO_200DPI Knob NULL NULL\n"
    "  IDS_UNKNOWN NULL Knob NULL\n"
    "}\n"
    "*Action 1=NupOn: { KPD_IDC_EDIT_CHOICE_NUP 1 }\n"
    "*Transact 1=KnobTurnsNupOn: { Knob NupOn }\n"
    "*Exclusive: {\n"
    "  KPD_IDC_EDIT_CHOICE_NUP NULL NULL NULL NULL KnobTurnsNupOn NULL NULL\n"
    "  KPD_IDC_FINISH_CHOICE_STAPLE_TYPE NULL NULL StapleTypeRules NULL NULL NULL NULL\n"
    "  KPD_IDC_PRESET_CHOICE_MEDIATYPE NULL NULL MediaRules NULL NULL NULL NULL\n"
    "  KPD_IDC_EDIT_CHOICE_NUP_TYPE NULL NULL NupRules NULL NULL NULL NULL\n"
    "  KPD_PrintQuality NULL NULL QualityRules NULL NULL NULL NULL\n"
    "}\n";

class Validation : public SysRootTest {
 protected:
  ModelSession m{kValidationModel};
  void SetUp() override {
    ASSERT_TRUE(m.ok());
    SetSetting(s(), Setting::dmOrientation, 1);
  }
  SettingsSession* s() { return m.get(); }
  SettingRow* Row(uint32_t id) { return FindSettingById(s(), id); }
  // ValueOf - the stored value of a model value symbol for a setting.
  int32_t ValueOf(uint32_t id, const char* symbol) {
    return static_cast<int32_t>(MapCodeToValue(s(), Row(id), CodeOf(symbol)));
  }
  int Check(uint32_t id, int32_t value) { return CheckValueAgainstModel(s(), Row(id), id, value); }
  void Knob(bool on) { SetSetting(s(), Setting::pdmFuncSelectSort, on ? 1 : 0); }
  std::vector<uint8_t> Bytes() { return {s()->record->bytes, s()->record->bytes + kSettingsRecordSize}; }
};

TEST_F(Validation, UndescribedSettingsAreLeftToTheCaller) {
  struct Case {
    uint32_t id;
    int answer;
  } cases[] = {
      {Setting::pdmMachineID, kCheckNoModelKey},  // a row without model key
      {9999, kCheckNoModelKey},                   // no row at all
      {Setting::dmPaperSize, kCheckNoItem},       // a model key the model has no item for
      {Setting::dmColor, kCheckNoItem},           // an item of unknown type
  };
  SetSetting(s(), Setting::dmPaperSize, 9);
  const std::vector<uint8_t> before = Bytes();
  for (const auto& c : cases) {
    EXPECT_EQ(ValidateSetting(s(), c.id, 12345), c.answer) << c.id;
    EXPECT_EQ(IsSettingValueAllowed(s(), c.id, 12345), c.answer) << c.id;
    EXPECT_EQ(ValidateListSettingValue(s(), c.id, 12345), c.answer) << c.id;
    EXPECT_EQ(IsValueOfferedByModel(s(), c.id, 12345), c.answer) << c.id;
  }
  EXPECT_EQ(Bytes(), before);
}

TEST_F(Validation, AnswersFollowTheItemType) {
  const int32_t plain = ValueOf(Setting::pdmMediaType, "IDS_MEDIATYPE_NORMAL"),
                thick = ValueOf(Setting::pdmMediaType, "IDS_MEDIATYPE_THICK");
  const int32_t film = ValueOf(Setting::pdmMediaType, "IDS_MEDIATYPE_TRANSPARENCY");
  const int32_t recycled = ValueOf(Setting::pdmMediaType, "IDS_MEDIATYPE_RECYCLED");
  ASSERT_TRUE(plain && thick && film && recycled);
  struct Case {
    uint32_t id;
    int32_t value;
    bool knob;
    int full, plainCheck;
  } cases[] = {
      {Setting::pdmFuncSelectStaple, 0, false, 1, 1},  {Setting::pdmFuncSelectStaple, 1, false, 1, 1},
      {Setting::pdmFuncSelectStaple, 2, false, 0, 0},
      {Setting::pdmScaleH, 25, false, 1, 1},   {Setting::pdmScaleH, 400, false, 1, 1},
      {Setting::pdmScaleH, 24, false, 0, 0},   {Setting::pdmScaleH, 401, false, 0, 0},
      {Setting::pdmScaleH, -1, false, 0, 0},
      {Setting::pdmMediaType, plain, false, 1, 1},
      {Setting::pdmMediaType, recycled, false, 0, 0},  // offered by the value list, not by the item
      {Setting::pdmMediaType, 3, false, 0, 0},         // in the value list, but not offered there
      {Setting::pdmMediaType, 999, false, 0, 0},       // unknown to the value list
      {Setting::pdmMediaType, thick, false, 1, 1},     {Setting::pdmMediaType, film, false, 1, 1},
      {Setting::pdmMediaType, thick, true, kCheckHidden, 0},
      {Setting::pdmMediaType, film, true, kCheckDenied, 1},  // the plain check does not ask the deny condition
  };
  for (const auto& c : cases) {
    Knob(c.knob);
    EXPECT_EQ(Check(c.id, c.value), c.full) << c.id << " " << c.value;
    EXPECT_EQ(CheckValueAgainstModelPlain(s(), Row(c.id), c.id, c.value), c.plainCheck) << c.id << " " << c.value;
    // Denied values are allowed; hidden ones are not.
    const int allowed = c.full == kCheckValid || c.full == kCheckDenied;
    EXPECT_EQ(IsSettingValueAllowed(s(), c.id, c.value), allowed) << c.id << " " << c.value;
  }
}

TEST_F(Validation, HiddenStapleTypeCountsOnlyWhileStapling) {
  const int32_t twoLeft = ValueOf(Setting::pdmStapleType, "IDB_E_STP_2L_P"),
                oneLeft = ValueOf(Setting::pdmStapleType, "IDB_E_STP_1L_P");
  ASSERT_NE(twoLeft, oneLeft);
  Knob(true);
  struct Case {
    bool staple;
    uint32_t mergeFlags;
    int answer;
    int32_t after;
  } cases[] = {
      {false, 0, kCheckValid, twoLeft},
      {true, 0, kCheckHidden, oneLeft},         // reset to the model default
      {true, 0x80000, kCheckHidden, twoLeft},   // a hidden value is kept under this merge flag
      {true, 0x40000000, kCheckHidden, oneLeft},
  };
  for (const auto& c : cases) {
    SetSetting(s(), Setting::pdmFuncSelectStaple, c.staple);
    s()->work->mergeFlags = c.mergeFlags;
    SetSetting(s(), Setting::pdmStapleType, static_cast<uint32_t>(twoLeft));
    EXPECT_EQ(Check(Setting::pdmStapleType, twoLeft), c.answer) << c.staple << " " << c.mergeFlags;
    EXPECT_EQ(ValidateSetting(s(), Setting::pdmStapleType, twoLeft), kCheckValid);
    EXPECT_EQ(static_cast<int32_t>(GetSetting(s(), Setting::pdmStapleType)), c.after)
        << c.staple << " " << c.mergeFlags;
  }
}

TEST_F(Validation, PresetNumbersAreMappedBeforeTheirRepair) {
  struct Case {
    int32_t stored, after;
  } cases[] = {
      {1, 1},      // a preset the model offers: valid
      {120, 120},  // a preset code: stands for preset 1, nothing written
      {118, 118},  // stands for "none" (255)
      {-1, -1},    // 255: its low byte marks "none"
      {127, 127},  // not offered, but a preset number
      {-116, 0},   // 140: neither a preset code nor a number
      {-56, 0},    // 200
  };
  for (const auto& c : cases) {
    SetSetting(s(), Setting::pdmPresetNo, static_cast<uint32_t>(c.stored));
    const int32_t value = static_cast<int32_t>(GetSetting(s(), Setting::pdmPresetNo));
    EXPECT_EQ(ValidateSetting(s(), Setting::pdmPresetNo, value), kCheckValid);
    EXPECT_EQ(static_cast<int32_t>(GetSetting(s(), Setting::pdmPresetNo)), c.after) << c.stored;
  }
}

TEST_F(Validation, ScaleIsClampedOnlyUnderTheRangeFlag) {
  struct Case {
    uint32_t mergeFlags;
    int32_t value, after;
  } cases[] = {
      {0, 401, 100}, {0, 10, 100}, {0, 400, 400},
      {0x40000000, 401, 400}, {0x40000000, 10, 25}, {0x40000000, 30, 30},
  };
  for (const auto& c : cases) {
    s()->work->mergeFlags = c.mergeFlags;
    SetSetting(s(), Setting::pdmScaleH, static_cast<uint32_t>(c.value));
    EXPECT_EQ(ValidateSetting(s(), Setting::pdmScaleH, c.value), kCheckValid);
    EXPECT_EQ(static_cast<int32_t>(GetSetting(s(), Setting::pdmScaleH)), c.after) << c.mergeFlags << " " << c.value;
  }
  // The list form repairs without clamping.
  s()->work->mergeFlags = 0x40000000;
  SetSetting(s(), Setting::pdmScaleH, 500);
  EXPECT_EQ(ValidateListSettingValue(s(), Setting::pdmScaleH, 500), kCheckValid);
  EXPECT_EQ(GetSetting(s(), Setting::pdmScaleH), 100u);
  // Only the two scale settings are clamped; anything else goes back to its default.
  SetSetting(s(), Setting::pdmMediaType, 999);
  RepairSettingInRange(s(), Row(Setting::pdmMediaType), Setting::pdmMediaType, 999);
  EXPECT_EQ(GetSetting(s(), Setting::pdmMediaType),
            static_cast<uint64_t>(ValueOf(Setting::pdmMediaType, "IDS_MEDIATYPE_NORMAL")));
}

// A model that binds a text setting to a list item cannot make the repair store a number as a text address:
// the text takes the default's display text (none without a resource library).
TEST_F(Validation, TextSettingBoundToAListItemIsResetAsText) {
  ModelSession text(
      "*FileVersion: 9.00\n"
      "*OpenUI *KPD_IDC_PRINTTYPE_EDIT_USERID: PickOne\n"
      "*KPD_IDC_PRINTTYPE_EDIT_USERID: IDList { IDS_COLOR IDS_MONO }\n"
      "*CloseUI: *KPD_IDC_PRINTTYPE_EDIT_USERID\n");
  ASSERT_TRUE(text.ok());
  const uint32_t user = SettingOf("KPD_IDC_PRINTTYPE_EDIT_USERID");
  SettingRow* row = FindSettingById(text.get(), user);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(IsAddressType(row->Type()));
  WriteSettingString(text.get(), row, u"abc");
  EXPECT_EQ(ValidateSetting(text.get(), user, static_cast<int32_t>(GetSetting(text.get(), user))), kCheckValid);
  char16_t value[16] = {u'x'};
  ReadSettingString(text.get(), row, value);
  EXPECT_EQ(std::u16string(value), u"");
}

TEST_F(Validation, ListValuesAreAnsweredBySelectabilityWithoutWriting) {
  SetSetting(s(), Setting::dmOrientation, 2);
  const std::vector<uint8_t> before = Bytes();
  EXPECT_EQ(ValidateListSettingValue(s(), Setting::dmOrientation, 3), kCheckInvalid);
  EXPECT_EQ(ValidateListSettingValue(s(), Setting::dmOrientation, 1), kCheckValid);
  EXPECT_EQ(IsValueOfferedByModel(s(), Setting::dmOrientation, 3), kCheckInvalid);
  EXPECT_EQ(Bytes(), before);
  // A Boolean has no value list: a value it refuses is repaired.
  SetSetting(s(), Setting::pdmFuncSelectStaple, 1);
  EXPECT_EQ(ValidateListSettingValue(s(), Setting::pdmFuncSelectStaple, 7), kCheckValid);
  EXPECT_EQ(GetSetting(s(), Setting::pdmFuncSelectStaple), 0u);
}

TEST_F(Validation, ProfileValuesOfColourMatchingIgnoreHideAndDenyButNotTheList) {
  ModelItemRef quality = GetItemNode(s(), Setting::dmPrintQuality);
  ASSERT_NE(quality, nullptr);
  Knob(true);
  struct Case {
    uint32_t id;
    int32_t value;
    int answer;
  } cases[] = {
      {Setting::pdmColorMatchingMode, 200, kCheckValid},    // listed and hidden
      {Setting::pdmColorMatchingMode, 204, kCheckValid},    // listed and denied
      {Setting::pdmColorMatchingMode, 210, kCheckInvalid},  // not listed
      {Setting::wdmColorMatchingLine, 200, kCheckValid},
      {Setting::pdmColorMatchingMode, 300, kCheckValid},
      {Setting::dmPrintQuality, 200, kCheckHidden},  // another setting with the same item
      {Setting::dmPrintQuality, 204, kCheckDenied},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckValueAgainstModelEx(s(), Row(c.id), c.id, c.value, quality), c.answer) << c.id << " " << c.value;
}

TEST_F(Validation, ApplicationValuesAreValidOutsideTheUserInterfaceLibrary) {
  ModelItemRef media = GetItemNode(s(), Setting::pdmMediaType);
  struct Case {
    Library library;
    int expected;
  } cases[] = {{Library::Core, kCheckValid}, {Library::Constraint, kCheckValid}, {Library::Graphics, kCheckValid},
               {Library::UserInterface, kCheckInvalid}};
  for (const auto& c : cases) {
    LibraryScope scope(c.library);
    EXPECT_EQ(Check(Setting::pdmUserPrintMacro, 160), c.expected);
    EXPECT_EQ(CheckValueAgainstModelEx(s(), Row(Setting::pdmColorMode), Setting::pdmColorMode, 255, media), c.expected);
    EXPECT_EQ(Check(Setting::pdmUserPrintMacro, 161), kCheckInvalid);
  }
}

TEST_F(Validation, NupKindFollowsTheTypeChecked) {
  const int32_t twoA = ValueOf(Setting::pdmNUPType, "IDB_E_LAY_2A_P"),
                twoB = ValueOf(Setting::pdmNUPType, "IDB_E_LAY_2B_P");
  const int32_t fourA = ValueOf(Setting::pdmNUPType, "IDB_E_LAY_4A_P"),
                fourB = ValueOf(Setting::pdmNUPType, "IDB_E_LAY_4B_P");
  ASSERT_EQ(twoA, 1);
  ASSERT_EQ(fourA, 33);
  struct Case {
    bool nup, landscape, knob;
    uint32_t kind;
    int32_t checked;
    uint32_t kindAfter, typeAfter;
  } cases[] = {
      {true, false, false, 2, twoA, 1, 1},   // kind 2 with a 2-up type: kind 1 and its first type
      {true, true, false, 2, twoA, 1, 3},    // the same in landscape
      {true, false, false, 2, fourA, 2, 34},  // the type's kind is the current one: nothing changes
      {true, false, false, 1, fourA, 2, 34},  // kind 1 follows a 4-up type; the type stays
      {true, false, false, 1, twoB, 1, 34},   // 2B is not hidden: nothing changes
      {true, false, true, 1, twoB, 1, 1},     // 2B hidden: back to the first 2-up type
      {true, false, true, 2, fourB, 2, 34},   // a hidden type of kinds 2-4 and 9 is left alone
      {true, false, false, 10, fourA, 2, 34},
      {true, false, false, 11, twoA, 1, 1},
      {true, false, false, 5, twoA, 5, 34},  // other kinds are not brought into line
      {false, false, false, 2, twoA, 2, 34},  // N-up off
  };
  for (const auto& c : cases) {
    SetSetting(s(), Setting::pdmFuncSelectNup, c.nup);
    SetSetting(s(), Setting::dmOrientation, c.landscape ? 2 : 1);
    Knob(c.knob);
    SetSetting(s(), Setting::pdmNUPPOSTKind, c.kind);
    SetSetting(s(), Setting::pdmNUPType, 34);
    EXPECT_EQ(Check(Setting::pdmNUPType, c.checked), kCheckValid);
    EXPECT_EQ(GetSetting(s(), Setting::pdmNUPPOSTKind), c.kindAfter) << c.kind << " " << c.checked;
    EXPECT_EQ(GetSetting(s(), Setting::pdmNUPType), c.typeAfter) << c.kind << " " << c.checked;
  }
}

TEST_F(Validation, PublicFieldsAskTheModelFirst) {
  const int32_t autoTray = ValueOf(Setting::dmDefaultSource, "IDS_SOURCE_AUTO");
  struct Case {
    uint32_t field;
    int32_t value;
    int accepted;
  } cases[] = {
      {Setting::dmOrientation, 2, 1},      {Setting::dmOrientation, 3, 0},
      {Setting::dmDefaultSource, autoTray, 1},
      {Setting::dmDefaultSource, 3, 0},    // a tray the model does not offer, though the fixed test would take it
      {Setting::dmPaperSize, 9, 0},        // no paper item: never accepted
      {Setting::dmPrintQuality, 300, 1},   {Setting::dmPrintQuality, 600, 0},
      {Setting::dmDuplex, 2, 1},           {Setting::dmDuplex, 4, 0},  // never described, the fixed test decides
      {Setting::dmFormName, -5, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AcceptPublicValue(s(), c.field, c.value), c.accepted) << c.field << " " << c.value;
}

class PublicFields : public SysRootTest {};

TEST_F(PublicFields, FixedTestsWhenTheModelIsSilent) {
  RecordSession bare;
  struct Case {
    uint32_t field;
    int32_t value;
    int accepted;
  } cases[] = {
      {7, 1, 1},     {7, 2, 1},     {7, 3, 0},      {8, 9, 0},      {8, 256, 0},
      {13, 15, 1},   {13, 16, 0},   {13, 256, 1},   {13, 272, 1},   {13, 273, 0},   {13, 281, 1},  {13, 300, 0},
      {14, 600, 1},  {14, 2400, 1}, {14, 500, 0},   {15, 2, 1},     {15, 3, 0},     {16, 0, 0},    {16, 3, 1},
      {18, 4, 1},    {18, 5, 0},    {20, 0, 1},     {27, 4, 1},     {27, 5, 0},     {28, 2, 1},    {28, 3, 0},
      {29, 3, 1},    {29, 4, 0},    {29, 276, 1},   {29, 277, 0},   {29, 1040, 1},  {30, 10, 1},   {30, 5, 0},
      {30, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AcceptPublicValue(bare.get(), c.field, c.value), c.accepted) << c.field << " " << c.value;
  struct Code {
    int32_t code;
    int paper, tray;
  } codes[] = {{0, 0, 0},     {1, 1, 1},     {15, 1, 1},   {16, 1, 0},   {118, 1, 0},  {119, 0, 0},
               {256, 1, 1},   {266, 0, 1},   {267, 1, 1},  {516, 0, 0},  {517, 1, 0},  {562, 1, 0},
               {1024, 0, 0},  {-1, 0, 0}};
  for (const auto& c : codes) {
    EXPECT_EQ(IsStandardPaperCode(c.code), c.paper) << c.code;
    EXPECT_EQ(IsTrayCodeAllowed(c.code), c.tray) << c.code;
  }
}

TEST_F(Validation, PaperCodesOfCustomSizes) {
  // The ten custom sizes are the model's; the two user sizes are not.
  struct Code {
    uint32_t code;
    int model, slot;
  } codes[] = {{0, 0, -1}, {9, 0, -1}, {383, 0, -1}, {384, 1, 0}, {389, 1, 5}, {393, 1, 9},
               {394, 0, -1}, {256, 0, -1}, {448, 0, -1}, {1024, 0, -1}};
  for (const auto& c : codes) {
    EXPECT_EQ(IsModelCustomSizeCode(s(), c.code), c.model) << c.code;
    SetSetting(s(), Setting::dmPaperSize, c.code);
    SetSetting(s(), Setting::pdmOutPaperSize, 9);
    EXPECT_EQ(GetCustomSizeIndexOfPaper(s()), c.slot) << c.code;
    EXPECT_EQ(GetCustomSizeIndexOfOutPaper(s()), -1) << c.code;
    SetSetting(s(), Setting::pdmOutPaperSize, c.code);
    EXPECT_EQ(GetCustomSizeIndexOfOutPaper(s()), c.slot) << c.code;
  }
  EXPECT_EQ(IsSameSizeCode(s(), 1024), 1);
  EXPECT_EQ(IsSameSizeCode(s(), 1025), 0);
}

TEST_F(Validation, WatermarkAndUserMacro) {
  SetSetting(s(), Setting::pdmWmID, 5);
  SetSetting(s(), Setting::pdmFuncSelectWaterMark, 0);
  EXPECT_EQ(GetSelectedWatermark(s()), -1);
  SetSetting(s(), Setting::pdmFuncSelectWaterMark, 1);
  EXPECT_EQ(GetSelectedWatermark(s()), 5);
  struct Case {
    uint32_t use, macro;
    int index;
  } cases[] = {{1, 32, 0}, {1, 39, 7}, {0, 33, -1}};
  for (const auto& c : cases) {
    SetSetting(s(), Setting::pdmUseUserMacro, c.use);
    SetSetting(s(), Setting::pdmUserPrintMacro, c.macro);
    EXPECT_EQ(GetUserMacroIndex(s()), c.index) << c.use << " " << c.macro;
  }
}

TEST_F(Validation, ItemAssignmentsRunForSettingsWithAnItem) {
  Knob(true);
  struct Case {
    uint32_t id;
    int answer;
    uint64_t nupAfter;
  } cases[] = {
      {Setting::pdmMediaType, 1, 0}, {Setting::pdmMachineID, 0, 0}, {9999, 0, 0}, {Setting::pdmFuncSelectNup, 1, 1}};
  for (const auto& c : cases) {
    SetSetting(s(), Setting::pdmFuncSelectNup, 0);
    EXPECT_EQ(ApplySettingItemAssignments(s(), c.id), c.answer) << c.id;
    EXPECT_EQ(GetSetting(s(), Setting::pdmFuncSelectNup), c.nupAfter) << c.id;
  }
  SetSetting(s(), Setting::pdmFuncSelectNup, 0);
  EXPECT_EQ(ApplyAllItemAssignments(s()), kSettingCount);
  EXPECT_EQ(GetSetting(s(), Setting::pdmFuncSelectNup), 1u);
  Knob(false);
  SetSetting(s(), Setting::pdmFuncSelectNup, 0);
  ApplyAllItemAssignments(s());
  EXPECT_EQ(GetSetting(s(), Setting::pdmFuncSelectNup), 0u);
}

TEST_F(Validation, AssignedSettingIdsAreTheSettingsWhoseItemCarriesAssignments) {
  const uint64_t* ids = AssignedSettingIds(s());
  ASSERT_NE(ids, nullptr);
  auto listed = [&](uint32_t id) { return (ids[id / 64] >> (id % 64) & 1) != 0; };
  EXPECT_TRUE(listed(Setting::pdmFuncSelectNup));
  EXPECT_FALSE(listed(Setting::pdmMediaType));
  // Every setting row agrees with a look at its item.
  for (int i = 0; i < kSettingCount; ++i) {
    const uint32_t id = s()->rows[i].Id();
    if (!id || id >= kAssignedIdLimit) continue;
    EXPECT_EQ(listed(id), ItemHasAssignments(GetItemNode(s(), id))) << id;
  }
  // The row list holds exactly the rows of the marked ids, in row order.
  std::vector<uint16_t> rows;
  for (int i = 0; i < kSettingCount; ++i) {
    const uint32_t id = s()->rows[i].Id();
    if (id && id < kAssignedIdLimit && listed(id)) rows.push_back(static_cast<uint16_t>(i));
  }
  ASSERT_NE(s()->work->assignedRows, nullptr);
  EXPECT_EQ(std::vector<uint16_t>(s()->work->assignedRows, s()->work->assignedRows + s()->work->assignedRowCount),
            rows);
  // Kept for the session's image, and made again for another one.
  EXPECT_EQ(AssignedSettingIds(s()), ids);
  EXPECT_EQ(s()->work->assignedIdsImage, s()->modelImage);
  const void* image = s()->modelImage;
  s()->work->assignedIdsImage = nullptr;
  std::memset(const_cast<uint64_t*>(ids), 0xff, kAssignedIdLimit / 8);
  AssignedSettingIds(s());
  EXPECT_FALSE(listed(Setting::pdmMediaType));
  EXPECT_EQ(s()->work->assignedIdsImage, image);
}

TEST_F(Validation, UserQualityFileIsRestoredForStoredQualities) {
  s()->modelInfo->slot[2] = reinterpret_cast<uintptr_t>(u"C:\\quality.ini");
  const char16_t* ini = GetUserIniPath(s());
  ASSERT_NE(ini, nullptr);
  const std::u16string file = ini, section = GetPrinterSectionOfInfo(s());
  ASSERT_TRUE(IniWriteString(section.c_str(), u"QualityList2", u"C:\\q2.rsq", file.c_str()));
  ASSERT_TRUE(IniWriteString(section.c_str(), u"QualityList2Name", u"Second", file.c_str()));
  ASSERT_TRUE(IniWriteString(section.c_str(), u"QualityList128Name", u"Application", file.c_str()));
  SettingRow* name = Row(Setting::wdmUserSetName);
  // The load result of the restore: 2 for the quality file named, which does not exist; 0 for a key that names
  // none (an empty path is not read); 9 (set before) when nothing is restored.
  struct Case {
    Library library;
    uint32_t use, macro, mergeFlags;
    uint32_t loadResult;
    const char16_t* nameAfter;
  } cases[] = {
      {Library::Core, 1, 34, 0x80000, 2, u"Second"},
      {Library::Core, 1, 34, 0, 2, u"old"},
      {Library::Core, 0, 34, 0x80000, 9, u"old"},
      {Library::Core, 1, 40, 0x80000, 9, u"old"},
      {Library::Core, 1, 160, 0x80000, 9, u"old"},
      {Library::UserInterface, 1, 160, 0x80000, 0, u"Application"},
      {Library::Graphics, 1, 160, 0x80000, 0, u"old"},
      {Library::Graphics, 1, 34, 0x80000, 2, u"old"},
      {Library::Constraint, 1, 39, 0x80000, 0, u""},  // a missing key: an empty path and an empty name
  };
  for (const auto& c : cases) {
    LibraryScope scope(c.library);
    SetSetting(s(), Setting::pdmUseUserMacro, c.use);
    SetSetting(s(), Setting::pdmUserPrintMacro, c.macro);
    s()->work->mergeFlags = c.mergeFlags;
    WriteSettingString(s(), name, u"old");
    SetLoadResult(s(), 9);
    ApplyUserQualityFile(s());
    EXPECT_EQ(GetLoadResult(s()), c.loadResult) << c.macro;
    char16_t text[40] = {};
    ReadSettingString(s(), name, text);
    EXPECT_EQ(std::u16string(text), c.nameAfter) << c.macro;
  }
}

}  // namespace
}  // namespace hlcs::test
