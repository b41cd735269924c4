// The repair table and its handlers: building defaults (kind 1) and merges (kind 2) of undescribed settings.
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "condition_fixture.h"
#include "base/memory.h"
#include "base/units.h"
#include "model/model_parse.h"
#include "record/access.h"
#include "record/merge_flags.h"
#include "record/symbols.h"
#include "record/setting_ids.h"
#include "rules/repair.h"

namespace hlcs::test {
namespace {

using namespace core;

int32_t Value(SettingsSession* s, uint32_t id) { return static_cast<int32_t>(GetSetting(s, id)); }

TEST(RepairTable, RowsHandlersAndTargets) {
  std::vector<uint32_t> expected;
  for (uint32_t id = 35; id <= 615; ++id) expected.push_back(id);
  expected.push_back(647);
  for (uint32_t id = 679; id <= 696; ++id) expected.push_back(id);
  std::vector<uint32_t> ids;
  int common = 0, always = 0, own = 0;
  std::vector<uint32_t> keepers;
  for (const RepairRow* r = GetRepairTable(); r->id; ++r) {
    ids.push_back(r->id);
    switch (r->handler) {
      case RepairKind::None: continue;
      case RepairKind::Common: ++common; break;
      case RepairKind::Always: case RepairKind::HlcsVersion: ++always; break;
      default: ++own; break;
    }
    if (r->handler == RepairKind::KeepAlways) keepers.push_back(r->id);
    if (r->handler == RepairKind::KeepAlways || r->handler == RepairKind::Ignore) continue;
    // Every handler that writes writes a number: never into a text, raw or list-pointer field.
    const SettingDescriptor* d = FindStaticSetting(r->id);
    ASSERT_NE(d, nullptr) << r->id;
    EXPECT_FALSE(IsAddressType(d->type)) << r->id;
    EXPECT_LT(ListSlotIndex(r->id), 0) << r->id;
  }
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(ids.size(), static_cast<size_t>(kRepairRowCount));
  EXPECT_EQ(common, 56);
  EXPECT_EQ(always, 73);
  EXPECT_EQ(own, 34);
  EXPECT_EQ(keepers, (std::vector<uint32_t>{172, 202, 207, 231}));
  ASSERT_NE(FindRepairRow(Setting::pdmFoldingProgramType), nullptr);
  EXPECT_EQ(FindRepairRow(Setting::pdmFoldingProgramType)->id, Setting::pdmFoldingProgramType);
  EXPECT_EQ(FindRepairRow(Setting::pdmHidden3Func5), nullptr);
  EXPECT_EQ(FindRepairRow(0), nullptr);
}

class Repair : public SysRootTest {
 protected:
  RecordSession bare;  // no model: settings with a model key have no item and are left alone
  SettingsSession* s() { return bare.get(); }
};

TEST_F(Repair, WalkRepairsUndescribedSettingsByKind) {
  struct Case {
    uint32_t id;
    int kind;
    int32_t before, after;
  } cases[] = {
      // Defaults in both kinds.
      {Setting::pdmFuncSelectPoster, 1, 1, 0},
      {Setting::pdmFuncSelectPoster, 2, 1, 0},
      {Setting::pdmPlaneUseCMYKCyan, 2, 0, 1},
      {Setting::pdmPlaneUseCMYKBlack, 2, 0, 1},  // plane bits set by their non-zero defaults
      {Setting::pdmFoldingProgramType, 2, 9, 0},
      {Setting::pdmFoldingType, 1, 0, 5},
      {Setting::pdmPaperFitType, 2, 0, 1027},
      {Setting::pdmHLCSVer, 2, 3, 16},  // from the model information
      // Kept by a merge when their rule holds.
      {Setting::pdmColorBalanceB, 2, -50, -50},
      {Setting::pdmColorBalanceB, 2, 50, 50},
      {Setting::pdmColorBalanceB, 2, -51, 0},
      {Setting::pdmColorBalanceB, 2, 51, 0},
      {Setting::pdmColorBalanceB, 1, 20, 0},
      {Setting::pdmGammaC, 2, 9, 9},
      {Setting::pdmGammaC, 2, 0, 5},
      {Setting::pdmGammaC, 2, 10, 5},
      {Setting::pdmGammaC, 1, 3, 5},
      {Setting::pdmSeparationSheetCycle, 2, 99, 99},
      {Setting::pdmSeparationSheetCycle, 2, 100, 1},
      {Setting::pdmSeparationSheetCycle, 2, 0, 1},
      {Setting::pdmDspLanguageID, 2, 18, 18},
      {Setting::pdmDspLanguageID, 2, 19, 0},
      {Setting::pdmDspLanguageID, 1, 3, 0},  // language indices
      {Setting::pdmMachineID, 2, 138, 138},
      {Setting::pdmMachineID, 2, 137, 138},
      {Setting::pdmMachineID, 1, 7, 138},
      {Setting::pdmColorMatching, 1, 1, 0},
      {Setting::pdmColorMatchingMode, 1, 5, 1},
      {Setting::pdmColorMatchingMode, 2, 99, 99},  // the setting has no exact allowed list: the merge keeps any value
      {Setting::pdmLocaleID, 1, 7, 7},
      {Setting::pdmLocaleID, 2, 7, 7},  // never written
      // A model key without an item: answer 3, no handler.
      {61, 2, 0, 0},
      {Setting::pdmScaleH, 2, 401, 401},
  };
  for (const auto& c : cases) {
    SetSetting(s(), c.id, static_cast<uint32_t>(c.before));
    RepairInvalidSettings(s(), nullptr, c.kind);
    EXPECT_EQ(Value(s(), c.id), c.after) << c.id << " kind " << c.kind << " from " << c.before;
  }
  // A text setting that is never written keeps its text.
  SettingRow* tel = FindSettingById(s(), Setting::pdmTelNo);
  WriteSettingString(s(), tel, u"555");
  RepairInvalidSettings(s(), nullptr, kRepairDefaults);
  char16_t text[80] = {};
  ReadSettingString(s(), tel, text);
  EXPECT_EQ(std::u16string(text), u"555");
}

TEST_F(Repair, HandlersFollowTheirRules) {
  SetSetting(s(), Setting::pdmDstResolutionW, 600);
  const int32_t margin = static_cast<int32_t>(ConvertUserToDots(1, 500, 600));  // 50 mm at 600 dpi
  struct Case {
    uint32_t id;
    int kind;
    int32_t value;
    int kept;
    int32_t after;
  } cases[] = {
      {Setting::pdmScaleH, 2, 400, 1, 400},
      {Setting::pdmScaleH, 2, 20, 1, 20},
      {Setting::pdmScaleH, 2, 401, 0, 100},
      {Setting::pdmScaleH, 2, 19, 0, 100},
      {Setting::pdmScaleH, 1, 200, 0, 100},
      {Setting::pdmOutPaperSize, 2, 1024, 1, 1024},
      {Setting::pdmOutPaperSize, 2, 118, 1, 118},
      {Setting::pdmOutPaperSize, 2, 562, 1, 562},
      {Setting::pdmOutPaperSize, 2, 119, 0, 1024},
      {Setting::pdmOutPaperSize, 2, 516, 0, 1024},
      {Setting::pdmOutPaperSize, 1, 9, 0, 1024},
      {Setting::pdmPresetNo, 2, 127, 1, 127},
      {Setting::pdmPresetNo, 2, -1, 1, -1},
      {Setting::pdmPresetNo, 2, -56, 0, 0},
      {Setting::pdmPresetNo, 1, 5, 0, 0},
      {Setting::pdmOutputTrayID, 2, 77, 1, 77},
      {Setting::pdmOutputTrayID, 1, 77, 0, 0},  // any output tray survives a merge
      {Setting::pdmMarginOdd, 2, margin, 1, margin},
      {Setting::pdmMarginOdd, 2, margin + 1, 0, 0},
      {Setting::pdmHFFontPoint, 2, 6, 1, 6},
      {Setting::pdmHFFontPoint, 2, 5, 0, 10},
      {Setting::pdmHFFontPoint, 2, 100, 1, 100},
      {Setting::pdmHFFontPoint, 2, 101, 0, 10},
      {Setting::pdmMPInputTray, 2, 15, 1, 15},
      {Setting::pdmMPInputTray, 2, 16, 0, 7},
      {Setting::pdmMPInputTray, 2, 256, 1, 256},
      {Setting::pdmMPInputTray, 2, 280, 0, 7},
      {Setting::pdmMPInputTray, 2, 281, 1, 281},
      {Setting::pdmBrightness, 2, -50, 1, -50},
      {Setting::pdmBrightness, 2, -51, 0, 0},
      {Setting::pdmDspUnit, 2, 1, 1, 1},
      {Setting::pdmDspUnit, 2, 2, 0, 0},
      {Setting::pdmExtPrintArea, 2, 5, 1, 5},
      {Setting::pdmExtPrintArea, 2, 6, 0, 0},
      {Setting::pdmUIModeChange, 2, 0, 1, 0},
      {Setting::pdmUIModeChange, 2, 2, 0, 1},  // the common handler with an exact allowed list
      {Setting::pdmWmID, 2, 9, 0, 9},
      {Setting::pdmWmID, 1, 9, 0, 9},  // the watermark id is never touched
  };
  for (const auto& c : cases) {
    SetSetting(s(), c.id, static_cast<uint32_t>(c.value));
    EXPECT_EQ(RunRepairHandler(s(), FindRepairRow(c.id), c.value, c.kind), c.kept) << c.id << " " << c.value;
    EXPECT_EQ(Value(s(), c.id), c.after) << c.id << " kind " << c.kind << " " << c.value;
  }
  EXPECT_EQ(RunRepairHandler(s(), nullptr, 0, kRepairMerge), 0);
  EXPECT_EQ(RunRepairHandler(s(), FindRepairRow(Setting::pdmUserID), 0, kRepairDefaults), 1);
}

// The device resolution falls back to dmPrintQuality when the model, or without a quality item the fixed
// list of qualities, accepts it, else to 600.
TEST_F(Repair, DeviceResolutionFollowsAnAcceptedPrintQuality) {
  ModelSession withQuality(
      "*FileVersion: 9.00\n"
      "*OpenUI *KPD_PrintQuality: PickOne\n"
      "*KPD_PrintQuality: IDList { DMRESO_300DPI }\n"
      "*CloseUI: *KPD_PrintQuality\n");
  ASSERT_TRUE(withQuality.ok());
  struct Case {
    bool model;
    uint32_t id;
    int kind;
    int32_t quality, value, after;
  } cases[] = {
      {false, Setting::pdmDstResolutionW, 2, 1200, 500, 1200},
      {false, Setting::pdmDstResolutionW, 2, 500, 500, 600},
      {false, Setting::pdmDstResolutionW, 2, 1200, 300, 300},
      {false, Setting::pdmDstResolutionW, 1, 1200, 300, 1200},
      {false, Setting::pdmDstResolutionH, 2, 2400, 123, 2400},
      {false, Setting::pdmDstResolutionH, 2, 0, 123, 600},
      {true, Setting::pdmDstResolutionW, 2, 300, 500, 300},
      {true, Setting::pdmDstResolutionW, 2, 1200, 500, 600},  // the model offers 300 only
  };
  for (const auto& c : cases) {
    SettingsSession* session = c.model ? withQuality.get() : s();
    SetSetting(session, Setting::dmPrintQuality, static_cast<uint32_t>(c.quality));
    SetSetting(session, c.id, static_cast<uint32_t>(c.value));
    RunRepairHandler(session, FindRepairRow(c.id), c.value, c.kind);
    EXPECT_EQ(Value(session, c.id), c.after) << c.model << " " << c.id << " " << c.quality << " " << c.value;
  }
}

// Settings the model describes are validated by the walk against their items instead.
TEST_F(Repair, DescribedSettingsAreValidatedNotHandled) {
  ModelSession m(
      "*FileVersion: 9.00\n"
      "*OpenUI *KPD_IDC_PRESET_EDIT_SCALE: Numeric\n"
      "*NumericValue: 0 \"1 150 25 400 1 1 1 1\"\n"
      "*CloseUI: *KPD_IDC_PRESET_EDIT_SCALE\n"
      "*OpenUI *KPD_IDC_FINISH_CHOICE_STAPLE: Boolean\n"
      "*KPD_IDC_FINISH_CHOICE_STAPLE True: \"ON\"\n"
      "*KPD_IDC_FINISH_CHOICE_STAPLE False: \"OFF\"\n"
      "*CloseUI: *KPD_IDC_FINISH_CHOICE_STAPLE\n");
  ASSERT_TRUE(m.ok());
  struct Case {
    uint32_t mergeFlags;
    int32_t scale, scaleAfter;
  } cases[] = {{0, 500, 150}, {0x40000000, 500, 400}, {0, 300, 300}};
  for (const auto& c : cases) {
    m->work->mergeFlags = c.mergeFlags;
    SetSetting(m.get(), Setting::pdmScaleH, static_cast<uint32_t>(c.scale));
    SetSetting(m.get(), Setting::pdmFuncSelectStaple, 1);  // described, valid, so not reset
    SetSetting(m.get(), Setting::pdmFuncSelectPoster, 1);  // undescribed, reset
    RepairInvalidSettings(m.get(), nullptr, kRepairMerge);
    EXPECT_EQ(Value(m.get(), Setting::pdmScaleH), c.scaleAfter) << c.mergeFlags << " " << c.scale;
    EXPECT_EQ(Value(m.get(), Setting::pdmFuncSelectStaple), 1);
    EXPECT_EQ(Value(m.get(), Setting::pdmFuncSelectPoster), 0);
  }
}

TEST_F(Repair, WalkWorksOnTheRecordItIsGiven) {
  SettingsRecord* own = s()->record;
  SettingsRecord* other = AllocRecord();
  ASSERT_NE(other, nullptr);
  SetSetting(s(), Setting::pdmSeparationSheetCycle, 50);
  RepairInvalidSettings(s(), other, kRepairDefaults);
  EXPECT_EQ(s()->record, own);
  EXPECT_EQ(Value(s(), Setting::pdmSeparationSheetCycle), 50);
  s()->record = other;
  EXPECT_EQ(Value(s(), Setting::pdmSeparationSheetCycle), 1);
  EXPECT_EQ(Value(s(), Setting::pdmFoldingType), 5);
  s()->record = own;
  FreeMem(other);
  RepairInvalidSettings(nullptr, nullptr, kRepairMerge);  // no session: nothing happens
}


// The sample's text with PickOne items of three options for up to `n` repair-table settings the sample leaves
// without an item, so that the walk validates them against the model instead of handling them.
std::string SampleWithRepairItems(int n) {
  std::string text = SampleModelText();
  std::string items;
  std::vector<bool> taken(0x10000);
  for (int i = 0; i < kKeyCount && n > 0; ++i) {
    const KeyName& k = kKeyTable[i];
    if (!k.symbol || !k.settingId || taken[k.settingId] || !FindRepairRow(k.settingId)) continue;
    if (std::string(k.symbol).rfind("KPD_", 0) != 0 || text.find(k.symbol) != std::string::npos) continue;
    const SettingDescriptor* d = FindStaticSetting(k.settingId);
    if (!d || IsAddressType(d->type) || (d->type != SettingType::U16 && d->type != SettingType::U32)) continue;
    taken[k.settingId] = true;
    --n;
    const std::string key = k.symbol;
    items += "*OpenUI *" + key + ": PickOne\n";
    for (const char* o : {"IDS_PAPERSIZE_A4", "IDS_PAPERSIZE_A5", "IDS_MEDIATYPE_THICK"})
      items += "*" + key + " " + o + ": \"" + o + "\"\n";
    items += "*Default" + key + ": IDS_PAPERSIZE_A4\n*CloseUI: *" + key + "\n";
  }
  return text + items;
}

// Everything a repair step can change: the record, the rows' change marks, the dirty flag and the change word.
struct RepairState {
  std::vector<uint8_t> record;
  std::vector<uint16_t> marks;
  uint32_t dirty = 0, changeWord = 0;
  static RepairState Of(SettingsSession* s) {
    RepairState st;
    st.record.assign(s->record->bytes, s->record->bytes + kSettingsRecordSize);
    for (int i = 0; i < kSettingCount; ++i) st.marks.push_back(s->rows[i].flags);
    st.dirty = s->work->dirty;
    st.changeWord = s->work->changeWord;
    return st;
  }
  void Restore(SettingsSession* s) const {
    std::memcpy(s->record->bytes, record.data(), record.size());
    for (int i = 0; i < kSettingCount; ++i) s->rows[i].flags = marks[static_cast<size_t>(i)];
    s->work->dirty = dirty;
    s->work->changeWord = changeWord;
  }
  bool operator==(const RepairState& o) const {
    return record == o.record && marks == o.marks && dirty == o.dirty && changeWord == o.changeWord;
  }
};

// The walk over the rows that can act for the model leaves every record, mark and flag as the walk over every
// table row does: random values of the table's settings and the items' settings, valid and not, both kinds, with
// and without the merge flags the checks read, on the sample and on the sample with items for table settings.
TEST(RepairWalk, TheListedRowsRepairAsEveryRowDoes) {
  for (const std::string& text : {SampleModelText(), SampleWithRepairItems(40)}) {
    ModelSession m(text);
    ASSERT_TRUE(m.ok());
    SettingsSession* s = m.get();
    std::vector<uint32_t> ids;
    for (const RepairRow* r = GetRepairTable(); r->id; ++r) ids.push_back(r->id);
    for (ModelItemRef item = FirstModelItem(s); item; item = ItemNext(item)) ids.push_back(ItemSettingId(item));
    std::vector<uint32_t> numbers;
    for (uint32_t id : ids) {
      const SettingDescriptor* d = FindStaticSetting(id);
      if (d && !IsAddressType(d->type) && ListSlotIndex(id) < 0 && FindSettingById(s, id)) numbers.push_back(id);
    }
    std::mt19937 rng(19);
    int differing = 0, changedByWalk = 0;
    for (int round = 0; round < 400; ++round) {
      for (uint32_t id : numbers) {
        if (rng() % 3) continue;
        const RepairRow* r = FindRepairRow(id);
        uint32_t v = 0;
        switch (rng() % 6) {
          case 0: v = 0; break;
          case 1: v = rng() % 8; break;
          case 2: v = rng() % 1000; break;
          case 3: v = r ? static_cast<uint32_t>(r->defaultValue) : 1; break;
          case 4: v = static_cast<uint32_t>(GetItemDefault(s, id)); break;
          default: v = rng(); break;
        }
        SetSetting(s, id, v);
      }
      static constexpr uint32_t kFlags[] = {0, kMergeApplication, kMergeKeepHidden};
      s->work->mergeFlags = kFlags[round % 3];
      const int kind = round % 2 ? kRepairMerge : kRepairDefaults;
      const RepairState before = RepairState::Of(s);
      RepairInvalidSettingsEveryRow(s, nullptr, kind);
      const RepairState every = RepairState::Of(s);
      before.Restore(s);
      RepairInvalidSettings(s, nullptr, kind);
      const RepairState listed = RepairState::Of(s);
      if (!(listed == every)) ++differing;
      if (!(every == before)) ++changedByWalk;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(changedByWalk, 300);  // the values were mostly repaired, so the walks were put to work
  }
}

}  // namespace
}  // namespace hlcs::test
