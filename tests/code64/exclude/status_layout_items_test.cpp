// hlcsexc's finishing, cover and page-layout status items through HLCSDrvGetStatus and HLCSDrvSetStatus: header
// and footer, the items that switch the margin on, covers and their media, the manual tray's orientation, toner
// saving and folding.
#include <cstring>
#include <string>

#include "exc_fixture.h"
#include "record/setting_ids.h"
#include "status_records_b.h"

namespace hlcs::test {
namespace {

using namespace exc::records;
namespace Setting = core::Setting;

// The margin switch (denied while duplex is on), the header and footer choices, the back cover's kinds (printing on
// both sides denied on A5) and the toner-save values.
constexpr char kLayoutItems[] =
    "*OpenUI *KPD_IDC_FINISH_CHOICE_MARGIN: Boolean\n"
    "*CloseUI: *KPD_IDC_FINISH_CHOICE_MARGIN\n"
    "*OpenUI *KPD_IDC_HF_CHOICE_DATE_POS: PickOne\n"
    "*KPD_IDC_HF_CHOICE_DATE_POS IDS_HF_POS_TR: \"\"\n"
    "*KPD_IDC_HF_CHOICE_DATE_POS IDS_HF_POS_BC: \"\"\n"
    "*DefaultKPD_IDC_HF_CHOICE_DATE_POS: IDS_HF_POS_TR\n"
    "*CloseUI: *KPD_IDC_HF_CHOICE_DATE_POS\n"
    "*OpenUI *KPD_IDC_HF_CHOICE_DATE_FORM: PickOne\n"
    "*KPD_IDC_HF_CHOICE_DATE_FORM IDS_HF_DATE_FORM_MDY_SLASH: \"\"\n"
    "*KPD_IDC_HF_CHOICE_DATE_FORM IDS_HF_DATE_FORM_YMD_DOT: \"\"\n"
    "*DefaultKPD_IDC_HF_CHOICE_DATE_FORM: IDS_HF_DATE_FORM_MDY_SLASH\n"
    "*CloseUI: *KPD_IDC_HF_CHOICE_DATE_FORM\n"
    "*OpenUI *KPD_IDC_HF_CHOICE_PAGE_POS: PickOne\n"
    "*KPD_IDC_HF_CHOICE_PAGE_POS IDS_HF_POS_BC: \"\"\n"
    "*DefaultKPD_IDC_HF_CHOICE_PAGE_POS: IDS_HF_POS_BC\n"
    "*CloseUI: *KPD_IDC_HF_CHOICE_PAGE_POS\n"
    "*OpenUI *KPD_IDC_HF_CHOICE_STR_POS: PickOne\n"
    "*KPD_IDC_HF_CHOICE_STR_POS IDS_HF_POS_TL: \"\"\n"
    "*DefaultKPD_IDC_HF_CHOICE_STR_POS: IDS_HF_POS_TL\n"
    "*CloseUI: *KPD_IDC_HF_CHOICE_STR_POS\n"
    "*OpenUI *KPD_IDC_HF_CHOICE_STR_FORM: PickOne\n"
    "*KPD_IDC_HF_CHOICE_STR_FORM IDS_HF_STR_FORM_FILE: \"\"\n"
    "*KPD_IDC_HF_CHOICE_STR_FORM IDS_HF_STR_FORM_STRING: \"\"\n"
    "*DefaultKPD_IDC_HF_CHOICE_STR_FORM: IDS_HF_STR_FORM_FILE\n"
    "*CloseUI: *KPD_IDC_HF_CHOICE_STR_FORM\n"
    "*OpenUI *KPD_IDC_HF_EDIT_SIZE: Numeric\n"
    "*NumericValue: 0 \"10 10 6 72 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_HF_EDIT_SIZE\n"
    "*OpenUI *KPD_RADIOLIST_20: PickOne\n"
    "*KPD_RADIOLIST_20: IDList { IDC_BACKCOVER_RADIO_NOPRINT IDC_BACKCOVER_RADIO_SPRINT IDC_BACKCOVER_RADIO_DPRINT }\n"
    "*DefaultKPD_RADIOLIST_20: IDC_BACKCOVER_RADIO_NOPRINT\n"
    "*CloseUI: *KPD_RADIOLIST_20\n"
    "*Item 50=BackCoverRules: {\n"
    "  IDC_BACKCOVER_RADIO_DPRINT NULL PaperA5 NULL\n"
    "}\n"
    "*OpenUI *KPD_IDC_PRINTQUALITY_CHOICE_TONERSAVE: PickOne\n"
    "*KPD_IDC_PRINTQUALITY_CHOICE_TONERSAVE IDS_TONER_SAVE_1: \"\"\n"
    "*KPD_IDC_PRINTQUALITY_CHOICE_TONERSAVE IDS_TONER_SAVE_2: \"\"\n"
    "*DefaultKPD_IDC_PRINTQUALITY_CHOICE_TONERSAVE: IDS_TONER_SAVE_1\n"
    "*CloseUI: *KPD_IDC_PRINTQUALITY_CHOICE_TONERSAVE\n";
constexpr char kLayoutRows[] =
    "  KPD_IDC_FINISH_CHOICE_MARGIN NULL DuplexOn NULL NULL NULL NULL NULL\n"
    "  KPD_RADIOLIST_20 NULL NULL BackCoverRules NULL NULL NULL NULL\n";

// Stored values of the header and footer choices.
enum : uint32_t { kTopRight = 1, kTopLeft = 2, kBottomCentre = 6, kYearMonthDay = 4, kPageNumber = 0, kOwnText = 2 };
// Paper-source values of the back cover's tray choice (the manual tray is not among them).
enum : uint32_t { kTray2 = 3, kManualTray = 4 };
constexpr uint32_t kPaperA5 = 11;

class LayoutItemsTest : public ExcTest {
 protected:
  uint32_t OpenLayout(int version = 16) {
    InstallWithItem("Layout", kLayoutItems, kLayoutRows);
    return Open(version, "Layout");
  }
  SwitchRecord Get(uint32_t id, uint32_t item) {
    SwitchRecord r{};
    EXPECT_EQ(api_.GetStatus(id, item, &r, 1), 32) << item;
    return r;
  }
  int32_t Set(uint32_t id, uint32_t item, uint32_t value, uint32_t second = 0, uint32_t third = 0, uint32_t on = 0) {
    SwitchRecord r{1, value, second, third, {}, on};
    return api_.SetStatus(id, item, &r, nullptr, 0);
  }
  // SwitchFunction - a function item's switch set with the type it holds now.
  void SwitchFunction(uint32_t id, uint32_t item, uint32_t on) {
    SwitchRecord r = Get(id, item);
    r.on = on;
    ASSERT_EQ(api_.SetStatus(id, item, &r, nullptr, 0), 0) << item << ": " << api_.GetLastError(id);
  }
  static HeaderFooterRecord AllParts() {
    HeaderFooterRecord r{};
    r.version = 2;
    r.parts = 0x0f;
    std::strcpy(r.font, "DejaVu Sans");
    r.point = 12;
    r.datePosition = kTopRight, r.dateForm = kYearMonthDay;
    r.pagePosition = kBottomCentre, r.pageForm = kPageNumber;
    r.textPosition = kTopLeft, r.textForm = kOwnText;
    std::strcpy(r.text, "Draft");
    return r;
  }
};

TEST_F(LayoutItemsTest, HeaderAndFooterTakeTheirPartsAndRefuseWhatTheModelDoesNot) {
  uint32_t id = OpenLayout();
  HeaderFooterRecord all = AllParts();
  ASSERT_EQ(api_.SetStatus(id, 47, &all, nullptr, 0), 0) << api_.GetLastError(id);
  EXPECT_EQ(all.parts, 7u) << "the caller's record keeps the three part bits only";
  HeaderFooterRecord got{};
  ASSERT_EQ(api_.GetStatus(id, 47, &got, 2), 108);
  EXPECT_EQ(got.parts, 7u);
  EXPECT_EQ(got.datePosition, kTopRight);
  EXPECT_EQ(got.dateForm, kYearMonthDay);
  EXPECT_EQ(got.pagePosition, kBottomCentre);
  EXPECT_EQ(got.textPosition, kTopLeft);
  EXPECT_EQ(got.textForm, kOwnText);
  EXPECT_STREQ(got.text, "Draft");
  EXPECT_STREQ(got.font, "DejaVu Sans");
  EXPECT_EQ(got.point, 12u);
  EXPECT_EQ(Field(Devmode(id), Setting::pdmFuncSelectMargin), 1);

  struct Case {
    const char* name;
    void (*change)(HeaderFooterRecord&);
    int error;
  } const cases[] = {
      {"own text empty", [](HeaderFooterRecord& r) { r.text[0] = 0; }, 7},
      {"text longer than kept", [](HeaderFooterRecord& r) { std::memset(r.text, 'T', 34); }, 7},
      {"text filling its field", [](HeaderFooterRecord& r) { std::memset(r.text, 'T', sizeof r.text); }, 7},
      {"no such font", [](HeaderFooterRecord& r) { std::strcpy(r.font, "No Such Family"); }, 8},
      {"no font", [](HeaderFooterRecord& r) { r.font[0] = 0; }, 7},
      {"date position not offered", [](HeaderFooterRecord& r) { r.datePosition = kTopLeft; }, 7},
      {"font size out of range", [](HeaderFooterRecord& r) { r.point = 73; }, 7},
  };
  for (const Case& c : cases) {
    HeaderFooterRecord r = AllParts();
    std::strcpy(r.text, "Other");
    c.change(r);
    EXPECT_EQ(api_.SetStatus(id, 47, &r, nullptr, 0), -1) << c.name;
    EXPECT_EQ(api_.GetLastError(id), c.error) << c.name;
    ASSERT_EQ(api_.GetStatus(id, 47, &got, 2), 108);
    EXPECT_STREQ(got.text, "Draft") << c.name;
  }
  // No part asked: every part switched off, the margin left as it is.
  HeaderFooterRecord none{};
  none.version = 2;
  ASSERT_EQ(api_.SetStatus(id, 47, &none, nullptr, 0), 0) << api_.GetLastError(id);
  ASSERT_EQ(api_.GetStatus(id, 47, &got, 2), 108);
  EXPECT_EQ(got.parts, 0u);
  // A version-2 record needs interface version 10.
  Init(9);
  EXPECT_EQ(api_.GetStatus(id, 47, &got, 2), -1);
  EXPECT_EQ(api_.GetLastError(id), 6);
  EXPECT_EQ(api_.GetStatus(id, 47, &got, 1), 104);
}

TEST_F(LayoutItemsTest, MarginItemsNeedAMarginSwitchThatIsNotDenied) {
  // Without a margin switch every one of them is refused.
  InstallWithItem("NoMargin", "", "", {"KPD_IDC_FINISH_CHOICE_MARGIN"});
  uint32_t office = Open(16, "NoMargin");
  for (uint32_t item : {68u, 69u, 70u, 71u}) {
    EXPECT_EQ(Set(office, item, 1, 1, 0, 1), -1) << item;
    EXPECT_EQ(api_.GetLastError(office), 7) << item;
  }
  HeaderFooterRecord all = AllParts();
  uint32_t id = OpenLayout();
  // Edge corner: switched off alone keeps its position. The position has no model item, and the merge's repair
  // keeps only its default (1).
  ASSERT_EQ(Set(id, 68, 1, 0, 0, 1), 0) << api_.GetLastError(id);
  SwitchRecord corner = Get(id, 68);
  EXPECT_EQ(corner.value, 1u);
  EXPECT_EQ(corner.on, 1u);
  EXPECT_EQ(Set(id, 68, 2, 0, 0, 1), -1);
  ASSERT_EQ(Set(id, 68, 3, 0, 0, 0), 0);
  corner = Get(id, 68);
  EXPECT_EQ(corner.value, 1u);
  EXPECT_EQ(corner.on, 0u);
  // Margin overlap and crop marks take the values of their switches only.
  ASSERT_EQ(Set(id, 69, 1), 0) << api_.GetLastError(id);
  EXPECT_EQ(Get(id, 69).value, 1u);
  EXPECT_EQ(Set(id, 69, 2), -1);
  ASSERT_EQ(Set(id, 70, 1, 1), 0) << api_.GetLastError(id);
  SwitchRecord crops = Get(id, 70);
  EXPECT_EQ(crops.value, 1u);
  EXPECT_EQ(crops.second, 1u);
  EXPECT_EQ(Set(id, 70, 2), -1);
  // Creep margins: 0.1 mm in the record, 1/1200 inch in the settings.
  ASSERT_EQ(Set(id, 71, 25, 40), 0) << api_.GetLastError(id);
  SwitchRecord creep = Get(id, 71);
  EXPECT_EQ(creep.value, 25u);
  EXPECT_EQ(creep.second, 40u);
  std::vector<uint8_t> dm = Devmode(id);
  EXPECT_EQ(Field(dm, Setting::pdmCreepMarginInside), 118);
  EXPECT_EQ(Field(dm, Setting::pdmFuncSelectMargin), 1);
  EXPECT_EQ(Set(id, 71, 0xffffffff, 40), -1);
  EXPECT_EQ(Get(id, 71).value, 25u);
  // With duplex on the margin switch is denied: the items and the header and footer are refused.
  SwitchFunction(id, 15, 1);
  for (uint32_t item : {68u, 69u, 70u, 71u}) {
    EXPECT_EQ(Set(id, item, 1, 1, 0, 1), -1) << item;
    EXPECT_EQ(api_.GetLastError(id), 7) << item;
  }
  EXPECT_EQ(api_.SetStatus(id, 47, &all, nullptr, 0), -1);
  EXPECT_EQ(Get(id, 70).second, 1u);
  // Crop marks and creep margins exist from interface version 15.
  uint32_t older = Open(14, "Layout");
  for (uint32_t item : {70u, 71u}) {
    EXPECT_EQ(Set(older, item, 0), -1) << item;
    EXPECT_EQ(api_.GetLastError(older), 2) << item;
  }
}

TEST_F(LayoutItemsTest, BackCoverKindsAreTriedBeforeTheyAreKept) {
  uint32_t id = OpenLayout();
  auto back = [&] { return Get(id, 64); };
  // Kind 3 prints on both sides: refused while duplex is off, and nothing changes.
  EXPECT_EQ(Set(id, 64, 3, kTray2), -1);
  EXPECT_EQ(api_.GetLastError(id), 15);
  EXPECT_EQ(back().value, 0u);
  EXPECT_EQ(Field(Devmode(id), Setting::pdmFuncSelectBack), 0);
  // No model key names the outside setting, so no model offers it: the item leaves it as it is.
  ASSERT_EQ(Set(id, 64, 2, kTray2, 2), 0) << api_.GetLastError(id);
  SwitchRecord got = back();
  EXPECT_EQ(got.value, 2u);
  EXPECT_EQ(got.second, kTray2);
  EXPECT_EQ(got.third, 0u);
  // Refusals leave the cover as it was: an unknown kind and a tray the cover cannot use.
  struct Case {
    uint32_t kind, tray;
  } const refused[] = {{4, kTray2}, {1, kManualTray}};
  for (const Case& c : refused) {
    EXPECT_EQ(Set(id, 64, c.kind, c.tray), -1) << c.kind << " " << c.tray;
    EXPECT_EQ(api_.GetLastError(id), 7);
    got = back();
    EXPECT_EQ(got.value, 2u);
    EXPECT_EQ(got.second, kTray2);
  }
  // With duplex on kind 3 is kept, unless the model denies it (here on A5 paper).
  SwitchFunction(id, 15, 1);
  ASSERT_EQ(Set(id, 64, 3, kTray2), 0) << api_.GetLastError(id);
  EXPECT_EQ(back().value, 3u);
  ASSERT_EQ(Set(id, 64, 1, kTray2), 0);
  ASSERT_EQ(Set(id, 7, kPaperA5), 0) << api_.GetLastError(id);
  EXPECT_EQ(Set(id, 64, 3, kTray2), -1);
  EXPECT_EQ(api_.GetLastError(id), 15);
  EXPECT_EQ(back().value, 1u);
  ASSERT_EQ(Set(id, 64, 0), 0);
  EXPECT_EQ(back().value, 0u);
  EXPECT_EQ(Field(Devmode(id), Setting::pdmFuncSelectBack), 0);
}

// No model key names the reverse cover, its tray, the manual tray's orientation or the covers' media types, so no
// model offers them (capabilities 97, 88 and 98 answer 0): only switching a function off is taken.
TEST_F(LayoutItemsTest, CoversAndOrientationNoModelOffersTakeOnlyOff) {
  uint32_t id = Open(16);
  for (uint32_t caps : {97u, 88u, 98u}) EXPECT_EQ(api_.GetCaps(id, caps, nullptr), 0) << caps;
  for (uint32_t kind : {1u, 2u}) {
    EXPECT_EQ(Set(id, 65, kind, kTray2), -1) << kind;
    EXPECT_EQ(api_.GetLastError(id), 7);
  }
  EXPECT_EQ(Set(id, 65, 3, kTray2), -1);
  ASSERT_EQ(Set(id, 65, 0, kTray2), 0) << api_.GetLastError(id);
  EXPECT_EQ(Get(id, 65).value, 0u);
  EXPECT_EQ(Set(id, 58, 1, 2), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
  const SwitchRecord orientation = Get(id, 58);
  ASSERT_EQ(Set(id, 58, 0, orientation.second + 1), 0) << api_.GetLastError(id);
  EXPECT_EQ(Get(id, 58).value, 0u);
  EXPECT_EQ(Get(id, 58).second, orientation.second) << "switched off, the orientation is not written";
  const uint32_t media = Get(id, 66).value;
  EXPECT_EQ(Set(id, 66, 257), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
  EXPECT_EQ(Get(id, 66).value, media);
}

TEST_F(LayoutItemsTest, TonerSaveTakesTheValuesThePrinterOffers) {
  // Without a list of toner-save values the printer offers one, the one it holds: another is refused and nothing
  // is written.
  InstallWithItem("OneLevel", "", "", {"KPD_IDC_PRINTQUALITY_CHOICE_TONERSAVE"});
  uint32_t office = Open(16, "OneLevel");
  ASSERT_EQ(api_.GetCaps(office, 275, nullptr), 1);
  const uint32_t held = Get(office, 264).value;
  EXPECT_EQ(Set(office, 264, held + 1, 0, 0, 1), -1);
  EXPECT_EQ(Get(office, 264).on, 0u);
  ASSERT_EQ(Set(office, 264, held, 0, 0, 1), 0) << api_.GetLastError(office);
  EXPECT_EQ(Get(office, 264).on, 1u);
  ASSERT_EQ(Set(office, 264, held + 1, 0, 0, 0), 0);
  SwitchRecord got = Get(office, 264);
  EXPECT_EQ(got.on, 0u);
  EXPECT_EQ(got.value, held);
  // A printer with a list of values takes any of them.
  uint32_t id = OpenLayout();
  ASSERT_EQ(api_.GetCaps(id, 275, nullptr), 2);
  ASSERT_EQ(Set(id, 264, 2, 0, 0, 1), 0) << api_.GetLastError(id);
  got = Get(id, 264);
  EXPECT_EQ(got.value, 2u);
  EXPECT_EQ(got.on, 1u);
  EXPECT_EQ(Set(id, 264, 3, 0, 0, 1), -1);
  EXPECT_EQ(Get(id, 264).value, 2u);
}

// No model item can carry the fold and folding switches: their sets are refused before anything is looked at,
// and their gets answer folding off.
TEST_F(LayoutItemsTest, FoldingIsReadOnly) {
  uint32_t id = OpenLayout();
  EXPECT_EQ(Set(id, 51, 1, 0, 0, 1), -1);
  EXPECT_EQ(api_.GetLastError(id), 2);
  EXPECT_EQ(Get(id, 51).on, 0u);
  EXPECT_EQ(Set(id, 79, 6, 0, 3), -1);
  EXPECT_EQ(api_.GetLastError(id), 2);
  SwitchRecord folding = Get(id, 79);
  EXPECT_EQ(folding.value, 255u);
  EXPECT_EQ(folding.second, 0u);
}

}  // namespace
}  // namespace hlcs::test
