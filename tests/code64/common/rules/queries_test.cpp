// Model queries: resource-library name, printable areas, paper sizes and matching, font lists.
#include <gtest/gtest.h>
#include <string>

#include "condition_fixture.h"
#include "library_variants.h"
#include "record/access.h"
#include "record/value_codes.h"
#include "rules/custom_sizes.h"
#include "rules/model_queries.h"

namespace hlcs::test {
namespace {

using namespace core;

// Three papers; A4 has a portrait row only, A5 a landscape row bound to duplex and a portrait row.
// The print size offers A4 and A3 only.
const char kQueryModel[] =
    "*FileVersion: 9.00\n"
    "*UIResDLLName: \"HLCSRSXX.DLL\"\n"
    "*DeviceFonts: IDList { {\"Roman\" 1} {\"Sans\" 2} {\"Mono\" 3} {\"Serif\" 4} {\"Script\" 5} }\n"
    "*FontCartridge: IDList { {\"Cart\" 101} {\"Other\" 102} {\"Third\" 103} }\n"
    "*OpenUI *KPD_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: \"A5\"\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A3: \"A3\"\n"
    "*PageMMValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"2100 2970\"\n"
    "*PageMMValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: \"1480 2100\"\n"
    "*PageMMValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A3: \"2970 4200\"\n"
    "*PageValue *P IDS_PAPERSIZE_A4: IDS_RESOLUTION_600 IDC_PRESET_RADIO_PORTRAIT \"10 20 2000 2800 100 200\"\n"
    "*PageValue *P IDS_PAPERSIZE_A5: IDS_RESOLUTION_600 IDC_PRESET_RADIO_LANDSCAPE KPD_IDC_EDIT_CHOICE_DUPLEX True "
    "\"1 2 3 4 5 6\"\n"
    "*PageValue *P IDS_PAPERSIZE_A5: IDS_RESOLUTION_600 IDC_PRESET_RADIO_PORTRAIT \"30 40 1400 2000 300 400\"\n"
    "*DefaultKPD_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPERSIZE_A4\n"
    "*CloseUI: *KPD_IDC_PRESET_CHOICE_PAPERSIZE\n"
    "*OpenUI *KPD_IDC_PRESET_CHOICE_PRINTSIZE: PickOne\n"
    "*KPD_IDC_PRESET_CHOICE_PRINTSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
    "*KPD_IDC_PRESET_CHOICE_PRINTSIZE IDS_PAPERSIZE_A3: \"A3\"\n"
    "*CloseUI: *KPD_IDC_PRESET_CHOICE_PRINTSIZE\n";

class ModelQueries : public SysRootTest {
 protected:
  ModelSession m{kQueryModel};
  void SetUp() override {
    ASSERT_TRUE(m.ok());
    SetSettingCode(m.get(), Setting::pdmDstResolutionW, CodeOf("IDS_RESOLUTION_600"));
    ASSERT_EQ(GetSettingCode(m.get(), Setting::pdmDstResolutionW), CodeOf("IDS_RESOLUTION_600"));
    Orient(false);
    SetSettingCode(m.get(), Setting::dmPaperSize, CodeOf("IDS_PAPERSIZE_A4"));
  }
  void Orient(bool landscape) {
    SetSettingCode(m.get(), Setting::dmOrientation,
                   CodeOf(landscape ? "IDC_PRESET_RADIO_LANDSCAPE" : "IDC_PRESET_RADIO_PORTRAIT"));
    ASSERT_EQ(GetSetting(m.get(), Setting::dmOrientation), landscape ? 2u : 1u);
  }
  void Duplex(bool on) { SetSettingCode(m.get(), SettingOf("KPD_IDC_EDIT_CHOICE_DUPLEX"), on ? 1 : 0); }
};

TEST_F(ModelQueries, ResourceLibraryName) {
  ASSERT_NE(GetUiResDllName(m.get()), nullptr);
  EXPECT_EQ(std::u16string(GetUiResDllName(m.get())), u"HLCSRSXX.DLL");
  RecordSession bare;
  EXPECT_EQ(GetUiResDllName(bare.get()), nullptr);
  EXPECT_EQ(GetUiResDllName(nullptr), nullptr);
}

TEST_F(ModelQueries, PrintableAreaRowsAndRotation) {
  const uint32_t a4 = CodeOf("IDS_PAPERSIZE_A4"), a5 = CodeOf("IDS_PAPERSIZE_A5");
  struct Case {
    bool landscape, duplex;
    uint32_t paper;
    RECT area;
    SIZE extents;
  } cases[] = {
      {false, false, a4, {10, 20, 2010, 2820}, {100, 200}},  // portrait row as it is
      {true, false, a4, {20, 10, 2820, 2010}, {200, 100}},   // portrait-only paper in landscape: rotated
      {true, true, a5, {1, 2, 4, 6}, {5, 6}},                // the landscape row while its condition holds
      {true, false, a5, {40, 30, 2040, 1430}, {400, 300}},   // condition fails: the portrait row rotated
  };
  for (const auto& c : cases) {
    Orient(c.landscape);
    Duplex(c.duplex);
    RECT area{};
    SIZE extents{};
    ASSERT_EQ(GetPrintableArea(m.get(), &area, &extents, c.paper), 1) << c.landscape << c.duplex << c.paper;
    EXPECT_EQ((std::vector<LONG>{area.left, area.top, area.right, area.bottom}),
              (std::vector<LONG>{c.area.left, c.area.top, c.area.right, c.area.bottom}))
        << c.landscape << c.duplex << c.paper;
    EXPECT_EQ(extents.cx, c.extents.cx);
    EXPECT_EQ(extents.cy, c.extents.cy);
  }
  // No row for the resolution, an unknown paper, no paper item: 0 and the outputs are left.
  RECT area{7, 7, 7, 7};
  SIZE extents{7, 7};
  EXPECT_EQ(GetPrintableAreaEx(m.get(), &area, &extents, CodeOf("IDS_PAPERSIZE_A3")), 0);
  EXPECT_EQ(GetPrintableAreaEx(m.get(), &area, &extents, 0), 0);
  SetSettingCode(m.get(), Setting::pdmDstResolutionW, CodeOf("IDS_RESOLUTION_300"));
  EXPECT_EQ(GetPrintableAreaEx(m.get(), &area, &extents, a4), 0);
  RecordSession bare;
  EXPECT_EQ(GetPrintableAreaEx(bare.get(), &area, &extents, a4), 0);
  EXPECT_EQ(area.left + area.bottom + extents.cx, 21);
}

TEST_F(ModelQueries, PaperSizesFollowOrientationAndOutputPaper) {
  SIZE size{};
  ASSERT_EQ(GetModelPaperSize(m.get(), &size, 0), 1);
  EXPECT_EQ(size.cx, 2100);
  EXPECT_EQ(size.cy, 2970);
  Orient(true);
  ASSERT_EQ(GetCurrentPaperExtent(m.get(), &size), 1);
  EXPECT_EQ(size.cx, 2970);
  EXPECT_EQ(size.cy, 2100);
  Orient(false);
  // A standard output paper is measured through dmPaperSize, which is put back afterwards.
  const uint64_t paper = GetSetting(m.get(), Setting::dmPaperSize);
  SetSetting(m.get(), Setting::pdmOutPaperSize,
             MapCodeToValue(m.get(), FindSettingById(m.get(), Setting::dmPaperSize), CodeOf("IDS_PAPERSIZE_A5")));
  m->work->dirty = 0;
  FindSettingById(m.get(), Setting::dmPaperSize)->flags &= ~3u;
  ClearChangeFlags(m.get(), 0xffffffffu);
  ASSERT_EQ(GetOutputPaperExtent(m.get(), &size), 1);
  EXPECT_EQ(size.cx, 1480);
  EXPECT_EQ(size.cy, 2100);
  EXPECT_EQ(GetSetting(m.get(), Setting::dmPaperSize), paper);
  EXPECT_EQ(m->work->dirty, 0);  // a query marks nothing changed
  EXPECT_EQ(FindSettingById(m.get(), Setting::dmPaperSize)->Mark(), 0u);
  EXPECT_EQ(GetChangeFlags(m.get()), 0u);
  SetSetting(m.get(), Setting::pdmOutPaperSize, 1024);  // same as the source paper
  ASSERT_EQ(GetOutputPaperExtent(m.get(), &size), 1);
  EXPECT_EQ(size.cx, 2100);
  // A paper code the model lacks answers 0 and leaves the size.
  SetSetting(m.get(), Setting::dmPaperSize, 70);
  size = SIZE{1, 1};
  EXPECT_EQ(GetModelPaperSize(m.get(), &size, 0), 0);
  EXPECT_EQ(size.cx, 1);
}

TEST_F(ModelQueries, CustomPaperExtents) {
  SettingsSession* s = m.get();
  SetSetting(s, Setting::dmPaperWidth, 2000);
  SetSetting(s, Setting::dmPaperLength, 3000);
  // The session's entry of custom size 1 holds one inch by just over two inches (rounded up); the record's
  // free size differs, and a load replaces it by the stored size, of which there is none.
  CustomSizeEntry* table = GetCustomSizeTable(s);
  ASSERT_NE(table, nullptr);
  table[0].width = 1200;
  table[0].length = 2401;
  SetSetting(s, Setting::dmPaperSize, 384);
  Orient(true);
  struct Case { uint64_t fields, shortOver; int forPaper; SIZE expect; } cases[] = {
      {0, 0, 1, {2000, 3000}},  // the record's own fields, as they are
      {2, 0, 1, {0, 0}},        // the stored size, loaded: none is stored
      {0, 1, 1, {509, 254}},    // the entry's size, turned for landscape
      {2, 0, 0, {0, 0}},        // output paper: the stored size too
  };
  for (const auto& c : cases) {
    SetSetting(s, Setting::dmFields, c.fields);
    SetSetting(s, Setting::pdmFuncSelectFreeShortOver, c.shortOver);
    SetSetting(s, Setting::wdmFreeSizeWidth, 600);
    SetSetting(s, Setting::wdmFreeSizeLength, 600);
    SIZE size{1, 1};
    EXPECT_EQ(GetCustomPaperExtent(s, &size, 384, c.forPaper), 1);
    EXPECT_EQ(size.cx, c.expect.cx) << c.fields << c.shortOver << c.forPaper;
    EXPECT_EQ(size.cy, c.expect.cy) << c.fields << c.shortOver << c.forPaper;
  }
  // The print user size is read from its own settings through its entry. The page's orientation (landscape
  // here) never turns it; in the graphics library the entry's own orientation does.
  SetSetting(s, Setting::pdmPrintFreeSizeWidth, 1200);
  SetSetting(s, Setting::pdmPrintFreeSizeLength, 2401);
  struct PrintCase { Library library; uint64_t orientation; SIZE expect; } printCases[] = {
      {Library::Core, 2, {254, 509}},
      {Library::UserInterface, 2, {254, 509}},
      {Library::Graphics, 1, {254, 509}},
      {Library::Graphics, 2, {509, 254}},
  };
  for (const auto& c : printCases) {
    LibraryScope scope(c.library);
    SetSetting(s, Setting::pdmPrintFreeSizeOrient, c.orientation);
    SIZE print{};
    EXPECT_EQ(GetCustomPaperExtent(s, &print, 448, 0), 1);
    EXPECT_EQ(print.cx, c.expect.cx) << static_cast<int>(c.library) << " " << c.orientation;
    EXPECT_EQ(print.cy, c.expect.cy) << static_cast<int>(c.library) << " " << c.orientation;
  }
  // The current paper goes the custom way for a custom code.
  SetSetting(s, Setting::dmFields, 0);
  SetSetting(s, Setting::pdmFuncSelectFreeShortOver, 0);
  SIZE size{};
  ASSERT_EQ(GetCurrentPaperExtent(s, &size), 1);
  EXPECT_EQ(size.cx, 2000);
  EXPECT_EQ(IsCustomOrUserPaperCode(256) + IsCustomOrUserPaperCode(393) + IsCustomOrUserPaperCode(448), 3);
  EXPECT_EQ(IsCustomOrUserPaperCode(394) + IsCustomOrUserPaperCode(383), 0);
}

TEST_F(ModelQueries, MatchPaperBySizeToleratesOnlyLargerSizes) {
  const SettingRow* row = FindSettingById(m.get(), Setting::dmPaperSize);
  const uint32_t a4 = MapCodeToValue(m.get(), row, CodeOf("IDS_PAPERSIZE_A4"));
  const uint32_t a3 = MapCodeToValue(m.get(), row, CodeOf("IDS_PAPERSIZE_A3"));
  ASSERT_NE(a4, 0u);
  struct Case { int32_t w, l; int tolerance; uint32_t expect; } cases[] = {
      {2100, 2970, 0, a4}, {2970, 2100, 0, a4}, {2101, 2970, 0, 0},   {2117, 2987, 1, a4},
      {2118, 2970, 1, 0},  {2099, 2970, 1, 0},  {4200, 2970, 1, a3}, {100, 100, 1, 0},
      {1480, 2100, 0, 0},  // A5 fits, but the output paper does not offer it
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchPaperBySize(m.get(), c.w, c.l, c.tolerance), c.expect) << c.w << "x" << c.l << " " << c.tolerance;
}

TEST_F(ModelQueries, FontListsCountTheirOwnEntries) {
  int32_t count = -1;
  DeviceFontRecord* fonts = GetDeviceFontList(m.get(), &count);
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(fonts[4].id, 5);
  EXPECT_EQ(std::u16string(fonts[4].name), u"Script");
  GlobalFree(fonts);
  DeviceFontRecord* carts = GetFontCartridgeList(m.get(), &count);
  ASSERT_NE(carts, nullptr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(carts[0].id, 101);
  GlobalFree(carts);
  count = 9;
  RecordSession bare;
  EXPECT_EQ(GetDeviceFontList(bare.get(), &count), nullptr);
  EXPECT_EQ(count, 0);
}

class ModelQueriesFonts : public SysRootTest {};

TEST_F(ModelQueriesFonts, SubstitutionTableFromTheFirstOptionWithPairs) {
  ModelSession withPairs{
      "*FileVersion: 9.00\n"
      "*OpenUI *KPD_RADIOLIST_8: FontTbl\n"
      "*KPD_RADIOLIST_8: IDList { IDC_USER_TTF_RADIO_BEST IDC_USER_TTF_RADIO_TABLE }\n"
      "*TTFS *F IDC_USER_TTF_RADIO_TABLE: IDList { {\"Arial\" \"Sans\"} {\"Times New Roman\" \"Roman\"} }\n"
      "*CloseUI\n"};
  ASSERT_TRUE(withPairs.ok());
  int32_t count = -1;
  FontSubstitutionRecord* table = GetFontSubstitutionTable(withPairs.get(), &count);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::u16string(table[1].from), u"Times New Roman");
  EXPECT_EQ(std::u16string(table[1].to), u"Roman");
  GlobalFree(table);

  ModelSession noPairs{
      "*FileVersion: 9.00\n"
      "*OpenUI *KPD_RADIOLIST_8: FontTbl\n"
      "*KPD_RADIOLIST_8: IDList { IDC_USER_TTF_RADIO_BEST IDC_USER_TTF_RADIO_TABLE }\n"
      "*CloseUI\n"};
  ASSERT_TRUE(noPairs.ok());
  count = -1;
  EXPECT_EQ(GetFontSubstitutionTable(noPairs.get(), &count), nullptr);
  EXPECT_EQ(count, -1);
}

}  // namespace
}  // namespace hlcs::test
