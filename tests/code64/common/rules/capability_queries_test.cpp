// Capability queries over compiled models: bins, papers, sizes, extents, ranges, resolutions, option values.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "condition_fixture.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "record/value_codes.h"
#include "rules/capability_queries.h"
#include "rules/custom_sizes.h"
#include "rules/resolution_codes.h"
#include "session/session_cache.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;

class CapabilityQueries : public SysRootTest {
 protected:
  void TearDown() override { PurgeSessionCache(1); }
};

// List - a list query's entries, asked for by count first as its callers do.
template <typename T, typename F>
std::vector<T> List(F query) {
  const int n = query(static_cast<T*>(nullptr));
  if (n <= 0) return {};
  std::vector<T> out(static_cast<size_t>(n));
  EXPECT_EQ(query(out.data()), n);
  return out;
}

TEST_F(CapabilityQueries, SamplePrinter) {
  ModelSession m(SampleModelText());
  ASSERT_TRUE(m.ok());
  SettingsSession* s = m.get();
  EXPECT_EQ(List<uint16_t>([s](uint16_t* b) { return EnumBins(s, b); }), (std::vector<uint16_t>{7, 1, 3, 2, 256, 4}))
      << "the bin numbers of the tray options";
  EXPECT_EQ(EnumBinNames(s, nullptr, 24), 6);
  EXPECT_EQ(List<uint16_t>([s](uint16_t* b) { return EnumPapers(s, b, Setting::dmPaperSize); }),
            (std::vector<uint16_t>{9, 11, 8, 1, 5, 256}));
  std::vector<PaperSizeEntry> sizes = List<PaperSizeEntry>([s](PaperSizeEntry* b) {
    return EnumPaperSizes(s, b, Setting::dmPaperSize);
  });
  ASSERT_EQ(sizes.size(), 6u);
  EXPECT_EQ(sizes[0].width, 2100);
  EXPECT_EQ(sizes[0].length, 2970);
  EXPECT_EQ(sizes[4].length, 3556);
  EXPECT_EQ(sizes[5].width, 0);  // the user size: the current one, none yet
  EXPECT_EQ(EnumPaperSizes(s, nullptr, Setting::pdmOutPaperSize), -1);  // sizes are dmPaperSize's alone
  // The print-size list counts every option.
  EXPECT_EQ(EnumPapers(s, nullptr, Setting::pdmOutPaperSize), 4);

  // Names: one zero-filled entry of the width asked, whatever the text.
  std::vector<char16_t> names(6 * 64, u'x');
  ASSERT_EQ(EnumPaperNames(s, names.data(), 64, Setting::dmPaperSize), 6);
  for (int n = 0; n < 6; ++n) EXPECT_EQ(names[static_cast<size_t>(n) * 64 + 63], 0) << n;

  EXPECT_EQ(GetModelInt16(s), 90);
  EXPECT_EQ(GetMaxCopies(s), 999);
  EXPECT_EQ(HasDuplexUnit(s), 0);
  SetSetting(s, Setting::pdmSourceOptionTypeDuplex, 1);
  EXPECT_EQ(HasDuplexUnit(s), 1);

  // Resolutions by dpi: pairs, or the codes of the square resolutions.
  int32_t pairs[4] = {};
  ASSERT_EQ(EnumResolutionsEx(s, nullptr, kResolutionPairs), 2);
  ASSERT_EQ(EnumResolutionsEx(s, pairs, kResolutionPairs), 2);
  EXPECT_EQ(std::vector<int32_t>(pairs, pairs + 4), (std::vector<int32_t>{600, 600, 1200, 1200}));
  EXPECT_EQ(List<int32_t>([s](int32_t* b) { return EnumResolutionCodes(s, b); }),
            (std::vector<int32_t>{FindResolutionCode(600, 600), FindResolutionCode(1200, 1200)}));
  EXPECT_EQ(List<uint32_t>([s](uint32_t* b) { return EnumOptionValues(s, b, Setting::pdmMediaType); }).size(), 4u);
}

TEST_F(CapabilityQueries, ModelsLackingTheItems) {
  ModelSession m("*FileVersion: 9.00\n");
  ASSERT_TRUE(m.ok());
  SettingsSession* s = m.get();
  EXPECT_EQ(EnumBins(s, nullptr), -1);
  EXPECT_EQ(EnumBinNames(s, nullptr, 24), -1);
  EXPECT_EQ(EnumPapers(s, nullptr, Setting::dmPaperSize), -1);
  EXPECT_EQ(EnumPaperNames(s, nullptr, 64, Setting::dmPaperSize), -1);
  EXPECT_EQ(EnumPaperSizes(s, nullptr, Setting::dmPaperSize), -1);
  EXPECT_EQ(EnumOptionValues(s, nullptr, Setting::pdmMediaType), -1);
  // The model information answers what the items do not; the default resolution stands alone.
  EXPECT_EQ(GetMaxCopies(s), 999);
  int32_t pair[4] = {};
  EXPECT_EQ(EnumResolutionsEx(s, pair, kResolutionPairs), 1);
  EXPECT_EQ(pair[0], 600);
  EXPECT_EQ(pair[1], 600);
  int16_t lo[2], hi[2];
  EXPECT_EQ(GetScaleRange(s, lo, hi), 0);
  int32_t a = 0, b = 0;
  EXPECT_EQ(GetMarginFaceRange(s, &a, &b, nullptr, nullptr), 0);
  EXPECT_EQ(GetMarginFaceRange(s, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(CapabilityQueries, ACodeWithoutAValueRowFailsTheNumbersButNotTheNames) {
  // A tray item offering a paper: that code has no value row of the paper source.
  ModelSession m(
      "*FileVersion: 9.00\n"
      "*OpenUI *KPD_IDC_PRESET_CHOICE_SOURCETRAY: PickSlot\n"
      "*KPD_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_TRAY1: \"TRAY1\"\n"
      "*KPD_IDC_PRESET_CHOICE_SOURCETRAY IDS_PAPERSIZE_A4: \"A4\"\n"
      "*CloseUI: *KPD_IDC_PRESET_CHOICE_SOURCETRAY\n");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(EnumBins(m.get(), nullptr), -1);
  EXPECT_EQ(EnumBinNames(m.get(), nullptr, 24), 2);
}

// A paper item with a custom size, a hide rule on A5, Numeric scale and margin items.
const char kPaperModel[] =
    "*FileVersion: 9.00\n"
    "*OpenUI *KPD_IDC_EDIT_CHOICE_DUPLEX: Boolean\n"
    "*KPD_IDC_EDIT_CHOICE_DUPLEX True: \"ON\"\n"
    "*KPD_IDC_EDIT_CHOICE_DUPLEX False: \"OFF\"\n"
    "*DefaultKPD_IDC_EDIT_CHOICE_DUPLEX: False\n"
    "*CloseUI: *KPD_IDC_EDIT_CHOICE_DUPLEX\n"
    "*OpenUI *KPD_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: \"A5\"\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_FREESIZE1: \"CUSTOM1\"\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_FREESIZE_INPUT: \"USER\"\n"
    "*PageMMValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"2100 2970\"\n"
    "*PageMMValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: \"1480 2100\"\n"
    "*DefaultKPD_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPERSIZE_A4\n"
    "*CloseUI: *KPD_IDC_PRESET_CHOICE_PAPERSIZE\n"
    "*OpenUI *KPD_IDC_PRESET_EDIT_SCALE_H: Numeric\n"
    "*NumericValue: 0 \"100 1 25 400 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_PRESET_EDIT_SCALE_H\n"
    "*OpenUI *KPD_IDC_PRESET_EDIT_SCALE_V: Numeric\n"
    "*NumericValue: 0 \"100 1 50 200 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_PRESET_EDIT_SCALE_V\n"
    "*OpenUI *KPD_IDC_EDIT_EDIT_MARGIN_FACE: Numeric\n"
    "*NumericValue: 0 \"0 1 -300 600 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_EDIT_EDIT_MARGIN_FACE\n"
    "*Judge 1=DuplexOn: KPD_IDC_EDIT_CHOICE_DUPLEX == 1\n"
    "*Item 1=PaperRules: {\n"
    "  IDS_PAPERSIZE_A5 DuplexOn NULL NULL\n"
    "}\n"
    "*Exclusive: {\n"
    "  KPD_IDC_PRESET_CHOICE_PAPERSIZE NULL NULL PaperRules NULL NULL NULL NULL\n"
    "}\n";

TEST_F(CapabilityQueries, HiddenPapersAndCustomSizes) {
  ModelSession m(kPaperModel);
  ASSERT_TRUE(m.ok());
  SettingsSession* s = m.get();
  EXPECT_EQ(EnumPapers(s, nullptr, Setting::dmPaperSize), 4);
  SetSettingCode(s, SettingOf("KPD_IDC_EDIT_CHOICE_DUPLEX"), 1);
  uint16_t papers[4] = {};
  ASSERT_EQ(EnumPapers(s, papers, Setting::dmPaperSize), 3);  // A5 hidden, and not counted
  EXPECT_EQ(papers[0], 9);
  EXPECT_EQ(papers[1], 384);
  EXPECT_EQ(papers[2], 256);
  EXPECT_EQ(EnumPaperNames(s, nullptr, 64, Setting::dmPaperSize), 3);
  // The user size is the current free size, in tenths of a millimetre rounded up.
  SetSetting(s, Setting::pdmPaperFreeSizeWidth, 2400);
  SetSetting(s, Setting::pdmPaperFreeSizeLength, 3601);
  PaperSizeEntry sizes[4] = {};
  ASSERT_EQ(EnumPaperSizes(s, sizes, Setting::dmPaperSize), 3);
  EXPECT_EQ(sizes[0].width, 2100);
  EXPECT_EQ(sizes[2].width, 508);
  EXPECT_EQ(sizes[2].length, 763);

  // A custom size's name comes from the session's table, cut to the entry width the caller gave.
  ASSERT_EQ(EnumPaperNames(s, nullptr, 8, Setting::dmPaperSize), 3);
  CustomSizeEntry* table = GetCustomSizeTable(s);
  ASSERT_NE(table, nullptr);
  const std::string longName(60, 'N');
  std::memcpy(table[0].listName, longName.c_str(), longName.size() + 1);
  std::vector<char16_t> names(4 * 8, u'x');
  ASSERT_EQ(EnumPaperNames(s, names.data(), 8, Setting::dmPaperSize), 3);
  EXPECT_EQ(std::u16string(names.data() + 8), u"NNNNNNN");
  EXPECT_EQ(names[24], u'x') << "nothing written past the third entry";

  int16_t lo[2] = {}, hi[2] = {};
  ASSERT_EQ(GetScaleRange(s, lo, hi), 1);
  EXPECT_EQ(lo[0], 25);
  EXPECT_EQ(hi[0], 400);
  EXPECT_EQ(lo[1], 50);
  EXPECT_EQ(hi[1], 200);
  int32_t minOdd = 0, maxOdd = 0, minEven = 0;
  EXPECT_EQ(GetMarginFaceRange(s, &minOdd, &maxOdd, nullptr, nullptr), 1);
  EXPECT_EQ(minOdd, -300);
  EXPECT_EQ(maxOdd, 600);
  EXPECT_EQ(GetMarginFaceRange(s, nullptr, nullptr, &minEven, nullptr), 0);  // no even-page item
}

TEST_F(CapabilityQueries, ExtentsAreTenthsOfAMillimetreForEveryUser) {
  RecordSession s;
  ASSERT_TRUE(s.get() && s->modelInfo);
  for (int unit : {0, 1}) {  // millimetres, inches
    SetSetting(s.get(), Setting::pdmDspUnit, static_cast<uint64_t>(unit));
    uint16_t pair[2] = {};
    const uint32_t largest = GetCustomSizeExtent(s.get(), pair, kExtentLargest);
    EXPECT_EQ(pair[0], 3050) << unit;  // 14412 / 1200 inch, within the limits
    EXPECT_EQ(pair[1], 5999) << unit;  // 28346 / 1200 inch is 599.9 mm, not the inch figure 236.2
    EXPECT_EQ(largest, (5999u << 16) | 3050u);
    const uint32_t smallest = GetCustomSizeExtent(s.get(), nullptr, kExtentSmallest);
    EXPECT_EQ(smallest & 0xffff, 1000u) << unit;
    EXPECT_EQ(smallest >> 16, 1397u) << unit;
    int32_t wide[2] = {};
    EXPECT_EQ(GetCustomSizeExtentAlt(s.get(), wide, 1), 1);
    EXPECT_EQ(wide[1], 5999);
  }
  int32_t minimum[2] = {}, maximum[2] = {};
  GetModelFreeSizeExtents(s.get(), minimum, maximum);
  EXPECT_EQ(minimum[0], 4724);
  EXPECT_EQ(maximum[1], 28346);
  GetModelFreeSizeExtents(s.get(), minimum, nullptr);  // either pair missing: nothing
}

}  // namespace
}  // namespace hlcs::test
