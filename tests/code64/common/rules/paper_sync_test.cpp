// Paper, duplex and resolution sync: duplex and media type, resolution words, source and output paper dots.
#include <gtest/gtest.h>
#include <array>
#include <string>

#include "condition_fixture.h"
#include "hlcs/platform_test.h"
#include "library_variants.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/paper_codes.h"
#include "rules/custom_sizes.h"
#include "rules/paper_sync.h"
#include "rules/predicates.h"
#include "session/process.h"
#include "win/devmode.h"

namespace hlcs::test {
namespace {

using namespace core;

// A4 with a printable area at 600 dpi in portrait, A5 without one, the user size and two custom sizes with
// margins of 100 (left) and 50 (top) dots.
const char kPaperModel[] =
    "*FileVersion: 9.00\n"
    "*OpenUI *KPD_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: \"A5\"\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_FREESIZE_INPUT: \"USER\"\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_FREESIZE1: \"CUSTOM1\"\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_FREESIZE2: \"CUSTOM2\"\n"
    "*DefaultKPD_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPERSIZE_A4\n"
    "*PageMMValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"2100 2970\"\n"
    "*PageMMValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: \"1480 2100\"\n"
    "*PageValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: IDS_RESOLUTION_600 IDC_PRESET_RADIO_PORTRAIT "
    "\"118 118 4724 6780 4960 7016\"\n"
    "*PageValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_FREESIZE_INPUT: IDS_RESOLUTION_600 IDC_PRESET_RADIO_PORTRAIT "
    "\"30 40 0 0 0 0\"\n"
    "*PageValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_FREESIZE1: IDS_RESOLUTION_600 IDC_PRESET_RADIO_PORTRAIT "
    "\"100 50 0 0 0 0\"\n"
    "*PageValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_FREESIZE2: IDS_RESOLUTION_600 IDC_PRESET_RADIO_PORTRAIT "
    "\"100 50 0 0 0 0\"\n"
    "*CloseUI: *KPD_IDC_PRESET_CHOICE_PAPERSIZE\n";

constexpr uint32_t kA4 = DMPAPER_A4, kA5 = DMPAPER_A5, kLetter = DMPAPER_LETTER;
constexpr uint32_t kCustom1 = kPaperCustomFirst, kCustom2 = kPaperCustomFirst + 1;
constexpr uint32_t kAllPaperBits = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;

// The six dot values from a first id on.
std::array<uint64_t, 6> Six(SettingsSession* s, uint32_t first) {
  std::array<uint64_t, 6> v{};
  for (uint32_t i = 0; i < 6; ++i) v[i] = GetSetting(s, first + i);
  return v;
}
void SetSix(SettingsSession* s, uint32_t first, const std::array<uint64_t, 6>& v) {
  for (uint32_t i = 0; i < 6; ++i) SetSetting(s, first + i, v[i]);
}

int16_t Public16(SettingsSession* s, uint32_t id) { return static_cast<int16_t>(GetSetting(s, id)); }

class PaperSync : public SysRootTest {
 protected:
  ModelSession m{kPaperModel};
  SettingsSession* s = nullptr;

  void SetUp() override {
    ASSERT_TRUE(m.ok());
    s = m.get();
    SetSetting(s, Setting::pdmDstResolutionW, 600);
    SetSetting(s, Setting::pdmDstResolutionH, 600);
    SetSetting(s, Setting::dmOrientation, DMORIENT_PORTRAIT);
    SetSetting(s, Setting::dmPaperSize, kA4);
    SyncCustomSizes(s);  // the table is loaded once; the tests then give its entries their sizes
    ASSERT_NE(GetCustomSizeTable(s), nullptr);
  }
  void Custom(int n, int32_t width, int32_t length, int16_t orientation = 1) {
    CustomSizeEntry& e = GetCustomSizeTable(s)[n];
    e.width = width;
    e.length = length;
    e.orientation = orientation;
  }
  uint32_t Fields() { return static_cast<uint32_t>(GetSetting(s, Setting::dmFields)); }
  // The modules' rows answer nothing, so that event 45 is left to the test.
  void SilenceModules() {
    auto* list = static_cast<RuleModuleList*>(s->work->ruleModules);
    for (int i = 0; i < list->count; ++i) list->rows[i].event = nullptr;
  }
};

TEST(DuplexSync, DuplexFollowsTypeOrientationAndTheKeepSwitch) {
  struct Case { int on, keep, type, orientation, before, expect; } cases[] = {
      {0, 0, 17, 1, 3, 1},  // duplex off
      {0, 1, 17, 1, 3, 1},  // off wins over the keep switch
      {1, 0, 17, 1, 1, 3},  // a type of value list 0: short edge in portrait
      {1, 0, 17, 2, 1, 2},  // and long edge in landscape
      {1, 0, 20, 1, 1, 3},
      {1, 0, 2, 1, 1, 2},   // any other type the other way round
      {1, 0, 2, 2, 1, 3},
      {1, 0, 0, 1, 3, 1},   // type 0: one-sided even with duplex on
      {1, 1, 17, 1, 1, 1},  // the keep switch leaves a one-sided dmDuplex
      {1, 1, 17, 1, 0, 0},
      {1, 1, 17, 1, 2, 3},  // but recomputes a two-sided one
  };
  for (const auto& c : cases) {
    RecordSession s;
    SetSetting(s.get(), Setting::pdmFuncSelectDuplex, c.on);
    SetSetting(s.get(), Setting::wdmCustomFunc0, c.keep);
    SetSetting(s.get(), Setting::pdmDuplexType, c.type);
    SetSetting(s.get(), Setting::dmOrientation, c.orientation);
    SetSetting(s.get(), Setting::dmDuplex, c.before);
    SyncDuplexFromSettings(s.get(), s->record);
    EXPECT_EQ(Public16(s.get(), Setting::dmDuplex), c.expect)
        << "on " << c.on << " keep " << c.keep << " type " << c.type << " orientation " << c.orientation;
  }
}

TEST(ResolutionSync, WordsFollowTheirSourceAndTheMediaTypeIsCopied) {
  RecordSession s;
  SetSetting(s.get(), Setting::dmPrintQuality, 1200);
  SetSetting(s.get(), Setting::pdmDstResolutionW, 300);
  SyncResolutionFromPrintQuality(s.get(), s->record);
  EXPECT_EQ(GetSetting(s.get(), Setting::dmYResolution), 1200u);
  EXPECT_EQ(GetDstResolutionW(s.get()), 1200);
  EXPECT_EQ(GetDstResolutionH(s.get()), 1200);

  WriteDstResolutionW(s.get(), 600);
  WriteDstResolutionH(s.get(), 300);
  SyncResolutionFromDeviceSetting(s.get(), s->record);
  EXPECT_EQ(GetPrintQualitySetting(s.get()), 600);
  EXPECT_EQ(GetSetting(s.get(), Setting::dmYResolution), 600u);
  EXPECT_EQ(GetDstResolutionH(s.get()), 600);

  WritePrintQuality(s.get(), DMRES_HIGH);  // a negative class reads back as itself
  EXPECT_EQ(GetPrintQualitySetting(s.get()), DMRES_HIGH);
  EXPECT_EQ(FindSettingById(s.get(), Setting::dmPrintQuality)->Mark(), 1u);  // written as a change of the setting
  EXPECT_EQ(GetForcedResolution(s.get()), 0);

  SetSetting(s.get(), Setting::pdmMediaType, 260);
  SyncMediaTypeFromSettings(s.get(), s->record);
  EXPECT_EQ(GetSetting(s.get(), Setting::dmMediaType), 260u);
}

TEST_F(PaperSync, StandardPaperTakesTheModelsAreaAndSize) {
  SetSetting(s, Setting::dmFields, DM_PAPERLENGTH | DM_PAPERWIDTH);
  ApplySourcePaper(s, kA4, Setting::dmPaperSize, s->record);
  EXPECT_EQ(Six(s, 40), (std::array<uint64_t, 6>{7016, 4960, 6780, 4724, 118, 118}));
  EXPECT_EQ(Public16(s, Setting::dmPaperLength), 2970);
  EXPECT_EQ(Public16(s, Setting::dmPaperWidth), 2100);
  EXPECT_EQ(Fields(), static_cast<uint32_t>(DM_PAPERSIZE));  // the public size is the paper's, not a custom one
  EXPECT_EQ(GetSetting(s, Setting::pdmFuncSelectFreeShortOver), 0u);

  SetSetting(s, Setting::pdmOutPaperSize, kA4);
  ApplyOutputPaper(s, kA4, Setting::pdmOutPaperSize, s->record);
  EXPECT_EQ(Six(s, 47), (std::array<uint64_t, 6>{7016, 4960, 6780, 4724, 118, 118}));
  EXPECT_EQ(GetSetting(s, Setting::pdmDstPaperLengthMM), 2970u);  // the output extent as the model gives it
  EXPECT_EQ(GetSetting(s, Setting::pdmDstPaperWidthMM), 2100u);
}

TEST_F(PaperSync, PapersWithoutModelDataLeaveDotsAndFieldsAlone) {
  const std::array<uint64_t, 6> before{1, 2, 3, 4, 5, 6};
  for (uint32_t code : {kA5, kLetter}) {  // A5 has no printable area, Letter is not in the model
    SetSix(s, 40, before);
    SetSix(s, 47, before);
    SetSetting(s, Setting::dmFields, DM_PAPERLENGTH);
    SetSetting(s, Setting::dmPaperLength, 1234);
    ApplySourcePaperOriented(s, code, Setting::dmPaperSize, s->record);
    ApplyOutputPaperOriented(s, code, Setting::pdmOutPaperSize, s->record);
    EXPECT_EQ(Six(s, 40), before) << code;
    EXPECT_EQ(Six(s, 47), before) << code;
    EXPECT_EQ(Fields(), static_cast<uint32_t>(DM_PAPERLENGTH)) << code;
    EXPECT_EQ(Public16(s, Setting::dmPaperLength), 1234) << code;
  }
}

TEST_F(PaperSync, CustomSizeDotsFollowTheDeviceResolution) {
  Custom(0, 9921, 14031);  // 210 x 297 mm
  SilenceModules();
  SetSetting(s, Setting::dmPaperSize, kCustom1);
  ApplySourcePaper(s, kCustom1, Setting::dmPaperSize, s->record);
  EXPECT_EQ(Six(s, 40), (std::array<uint64_t, 6>{7015, 4960, 6915, 4760, 100, 50}));
  EXPECT_EQ(Public16(s, Setting::dmPaperLength), 2970);
  EXPECT_EQ(Public16(s, Setting::dmPaperWidth), 2100);
  EXPECT_EQ(Fields(), kAllPaperBits);
  EXPECT_EQ(GetSetting(s, Setting::pdmFuncSelectFreeShortOver), 0u);
  // The entry was copied into the edit fields.
  EXPECT_EQ(GetSetting(s, Setting::wdmFreeSizeWidth), 9921u);
  EXPECT_EQ(GetSetting(s, Setting::wdmFreeSizeLength), 14031u);

  SetSetting(s, Setting::pdmDstResolutionW, 1200);
  ApplySourcePaper(s, kCustom1, Setting::dmPaperSize, s->record);
  EXPECT_EQ(GetSetting(s, Setting::pdmSrcPaperLengthDot), 14031u);
  EXPECT_EQ(GetSetting(s, Setting::pdmSrcPaperWidthDot), 9921u);
}

TEST_F(PaperSync, LandscapeTurnsCustomSizesByLibrary) {
  Custom(0, 9921, 14031);
  SilenceModules();
  SetSetting(s, Setting::dmPaperSize, kCustom1);
  SetSetting(s, Setting::dmOrientation, DMORIENT_LANDSCAPE);
  // The portrait margins are turned with the page: left 50, top 100.
  struct Case { Library library; int oriented; std::array<uint64_t, 6> dots; int16_t length, width; } cases[] = {
      {Library::Core, 0, {7015, 4960, 6815, 4860, 50, 100}, 2970, 2100},
      {Library::Core, 1, {4960, 7015, 4760, 6915, 50, 100}, 2970, 2100},  // turned back for the public fields
      {Library::Constraint, 1, {4960, 7015, 4760, 6915, 50, 100}, 2970, 2100},
      {Library::UserInterface, 0, {7015, 4960, 6815, 4860, 50, 100}, 2970, 2100},
      {Library::UserInterface, 1, {4960, 7015, 4760, 6915, 50, 100}, 2100, 2970},  // kept turned
      {Library::Graphics, 0, {4960, 7015, 4760, 6915, 50, 100}, 2100, 2970},       // always turned
  };
  for (const auto& c : cases) {
    LibraryScope scope(c.library);
    ApplySourcePaperEx(s, kCustom1, Setting::dmPaperSize, s->record, c.oriented);
    EXPECT_EQ(Six(s, 40), c.dots) << static_cast<int>(c.library) << " " << c.oriented;
    EXPECT_EQ(Public16(s, Setting::dmPaperLength), c.length) << static_cast<int>(c.library) << " " << c.oriented;
    EXPECT_EQ(Public16(s, Setting::dmPaperWidth), c.width) << static_cast<int>(c.library) << " " << c.oriented;
  }
}

TEST_F(PaperSync, CustomSizesAreHeldWithinTheModelLimitsWithoutChangingTheEntry) {
  Custom(0, 1200, 30000);  // one inch wide and 25 inches long: limits 100.0 to 305.0 and 139.7 to 599.9 mm
  SilenceModules();
  ApplySourcePaper(s, kCustom1, Setting::dmPaperSize, s->record);
  EXPECT_EQ(GetSetting(s, Setting::pdmSrcPaperWidthDot), 2362u);    // 100.0 mm (4724) at 600 dpi
  EXPECT_EQ(GetSetting(s, Setting::pdmSrcPaperLengthDot), 14170u);  // 599.9 mm (28340) at 600 dpi
  EXPECT_EQ(Public16(s, Setting::dmPaperWidth), 1000);
  EXPECT_EQ(Public16(s, Setting::dmPaperLength), 5999);
  EXPECT_EQ(GetCustomSizeTable(s)[0].width, 1200);
  EXPECT_EQ(GetSetting(s, Setting::wdmFreeSizeWidth), 1200u);
}

TEST_F(PaperSync, OversizeCustomSizesAreCarriedInDotsOnly) {
  s->modelInfo->slot[62] = 200000;  // a model that takes lengths beyond the public fields
  Custom(1, 9921, 156000);          // 130 inches long
  SilenceModules();
  SetSetting(s, Setting::dmFields, DM_PAPERLENGTH | DM_PAPERWIDTH);
  SetSetting(s, Setting::dmPaperLength, 2970);
  SetSetting(s, Setting::dmPaperWidth, 2100);
  ApplySourcePaper(s, kCustom2, Setting::dmPaperSize, s->record);
  EXPECT_EQ(GetSetting(s, Setting::pdmFuncSelectFreeShortOver), 1u);
  EXPECT_EQ(GetSetting(s, Setting::pdmSrcPaperLengthDot), 78000u);
  EXPECT_EQ(Public16(s, Setting::dmPaperLength), 0);
  EXPECT_EQ(Public16(s, Setting::dmPaperWidth), 0);
  EXPECT_EQ(Fields(), static_cast<uint32_t>(DM_PAPERSIZE));

  // Just at the limit the size still fits the public fields.
  Custom(1, 9921, static_cast<int32_t>(kOversizeLimit));
  ApplySourcePaper(s, kCustom2, Setting::dmPaperSize, s->record);
  EXPECT_EQ(GetSetting(s, Setting::pdmFuncSelectFreeShortOver), 0u);
  EXPECT_EQ(Public16(s, Setting::dmPaperLength), 32760);
  EXPECT_EQ(Fields(), kAllPaperBits);
}

TEST_F(PaperSync, WithoutATableACustomSizeIsTheSmallestTheModelTakes) {
  ModelSession fresh{kPaperModel};
  ASSERT_TRUE(fresh.ok());
  SettingsSession* f = fresh.get();
  SetSetting(f, Setting::pdmDstResolutionW, 600);
  HlcsFailAllocations(0, 1000);  // the session's table cannot be had
  ApplySourcePaper(f, kCustom1, Setting::dmPaperSize, f->record);
  ApplyOutputPaper(f, kCustom1, Setting::pdmOutPaperSize, f->record);
  HlcsFailAllocations(0, 0);
  EXPECT_EQ(f->work->customSizes, nullptr);
  EXPECT_EQ(GetSetting(f, Setting::pdmSrcPaperWidthDot), 2362u);   // 100.0 mm
  EXPECT_EQ(GetSetting(f, Setting::pdmSrcPaperLengthDot), 3300u);  // 139.7 mm
  EXPECT_EQ(GetSetting(f, Setting::pdmDstPaperLengthDot), 0u);     // the output paper is not clamped
}

TEST_F(PaperSync, AModuleAnsweringEvent45KeepsItsOwnPublicSize) {
  Custom(0, 9921, 14031);
  SilenceModules();
  auto* list = static_cast<RuleModuleList*>(s->work->ruleModules);
  list->rows[0].event = [](SettingsSession*, int event, void* parameter, void*) {
    if (event != 45) return 0;
    auto* block = static_cast<PaperInchDevmodeParameter*>(parameter);
    block->devmode->dmPaperLength = 2794;
    block->devmode->dmPaperWidth = 2159;
    block->handled = 1;
    return 1;
  };
  ApplySourcePaper(s, kCustom1, Setting::dmPaperSize, s->record);
  EXPECT_EQ(Public16(s, Setting::dmPaperLength), 2794);
  EXPECT_EQ(Public16(s, Setting::dmPaperWidth), 2159);
  EXPECT_EQ(Fields(), kAllPaperBits);
  EXPECT_EQ(GetSetting(s, Setting::pdmSrcPaperLengthDot), 7015u);  // the dots are the entry's all the same

  // A module that answers without taking the size over leaves it to the sync.
  list->rows[0].event = [](SettingsSession*, int event, void*, void*) { return event == 45 ? 1 : 0; };
  ApplySourcePaper(s, kCustom1, Setting::dmPaperSize, s->record);
  EXPECT_EQ(Public16(s, Setting::dmPaperLength), 2970);
}

TEST_F(PaperSync, SameSizeOutputOfACustomSourceCopiesTheSourceDots) {
  Custom(0, 9921, 14031);
  SetSetting(s, Setting::dmPaperSize, kCustom1);
  SetSetting(s, Setting::pdmDstResolutionW, 1200);  // a different device resolution must not rescale them
  const std::array<uint64_t, 6> source{7015, 4960, 6915, 4760, 100, 50};
  SetSix(s, 40, source);
  ApplyOutputPaper(s, 1024, Setting::pdmOutPaperSize, s->record);
  EXPECT_EQ(Six(s, 47), source);

  // A standard source paper is measured as the output paper itself.
  SetSetting(s, Setting::pdmDstResolutionW, 600);
  SetSetting(s, Setting::dmPaperSize, kA4);
  SetSetting(s, Setting::pdmOutPaperSize, 1024);
  ApplyOutputPaper(s, 1024, Setting::pdmOutPaperSize, s->record);
  EXPECT_EQ(Six(s, 47), (std::array<uint64_t, 6>{7016, 4960, 6780, 4724, 118, 118}));
}

TEST_F(PaperSync, CustomOutputPaperUsesBothResolutions) {
  Custom(1, 9921, 14031, DMORIENT_LANDSCAPE);
  SetSetting(s, Setting::pdmDstResolutionW, 600);   // across
  SetSetting(s, Setting::pdmDstResolutionH, 1200);  // down
  ApplyOutputPaper(s, kCustom2, Setting::pdmOutPaperSize, s->record);
  EXPECT_EQ(Six(s, 47), (std::array<uint64_t, 6>{14031, 4960, 13931, 4760, 100, 50}));
  EXPECT_EQ(GetSetting(s, Setting::wdmFreeSizeWidth), 9921u);  // the slot is in the edit fields

  SetSetting(s, Setting::dmOrientation, DMORIENT_LANDSCAPE);
  ApplyOutputPaperOriented(s, kCustom2, Setting::pdmOutPaperSize, s->record);  // turned: the width goes down the page
  EXPECT_EQ(GetSetting(s, Setting::pdmDstPaperLengthDot), 9921u);
  EXPECT_EQ(GetSetting(s, Setting::pdmDstPaperWidthDot), 7015u);
}

TEST_F(PaperSync, GraphicsOutputPaperFollowsTheSourceAndTheSlotsOrientation) {
  LibraryScope scope(Library::Graphics);
  // Same size: the source dots whatever the source paper is.
  const std::array<uint64_t, 6> source{11, 12, 13, 14, 15, 16};
  SetSix(s, 40, source);
  ApplyOutputPaper(s, 1024, Setting::pdmOutPaperSize, s->record);
  EXPECT_EQ(Six(s, 47), source);
  // With a custom source paper its slot is loaded into the edit fields too.
  Custom(0, 5000, 7000);
  SetSetting(s, Setting::dmPaperSize, kCustom1);
  ApplyOutputPaper(s, 1024, Setting::pdmOutPaperSize, s->record);
  EXPECT_EQ(Six(s, 47), source);
  EXPECT_EQ(GetSetting(s, Setting::wdmFreeSizeWidth), 5000u);
  // A custom output paper is turned by its own orientation, not the page's.
  Custom(1, 9921, 14031, DMORIENT_LANDSCAPE);
  ApplyOutputPaper(s, kCustom2, Setting::pdmOutPaperSize, s->record);
  EXPECT_EQ(GetSetting(s, Setting::pdmDstPaperLengthDot), 4960u);
  EXPECT_EQ(GetSetting(s, Setting::pdmDstPaperWidthDot), 7015u);
}

TEST_F(PaperSync, UserSizeDotsComeFromThePublicLengthAndWidth) {
  SetSetting(s, Setting::dmPrintQuality, 600);
  SetSetting(s, Setting::dmPaperLength, 2970);
  SetSetting(s, Setting::dmPaperWidth, 2100);
  SyncSourcePaperDots(s, s->record);
  EXPECT_EQ(Six(s, 40), (std::array<uint64_t, 6>{7015, 4960, 6935, 4900, 30, 40}));
}

TEST_F(PaperSync, PaperSettingsKindOneAppliesBothPapersThenTheScale) {
  SetSetting(s, Setting::pdmOutPaperSize, 1025);  // the standard paper: A4 here
  SetSetting(s, Setting::dmPaperSize, kA4);
  SyncPaperSettings(s, 1);
  EXPECT_EQ(GetSetting(s, Setting::pdmSrcPaperLengthDot), 7016u);
  EXPECT_EQ(GetSetting(s, Setting::pdmDstPaperLengthDot), 7016u);
  EXPECT_EQ(GetSetting(s, Setting::pdmScaleH), 100u);  // the same paper: no reduction
  EXPECT_EQ(GetSetting(s, Setting::pdmScaleV), 100u);
}

}  // namespace
}  // namespace hlcs::test
