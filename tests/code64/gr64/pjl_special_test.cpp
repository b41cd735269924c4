// PJL values decided by a setting's special kind, over a model compiled from text: the date line and the time,
// lengths in dots with their shift directions, the chapter plan, and texts localised through the escape-122 table.
#include <cstring>

#include "condition_fixture.h"
#include "escape_texts.h"
#include "modules/chapter_module.h"
#include "hlcs/platform_test.h"
#include "model/model_image.h"
#include "pjl.h"
#include "pjl_fixture.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "record/value_codes.h"

namespace hlcs::test {
namespace {

using namespace gr;
namespace S = core::Setting;

std::string Numeric(const char* key, const char* command, const char* ratio) {
  return std::string("*OpenUI *") + key + ": Numeric\n*NumericValue: 0 \"0 0 -9999 9999 1 1 " + ratio +
         "\"\n*OptionCommand: {\"" + command + "\" \"<0D0A>\"}\n*CloseUI: *" + key + "\n";
}

std::string Model(const std::string& group) {
  return "*FileVersion: 9.00\n" + Numeric("KPD_PrintMethodTime", "@PJL SET TIME = ", "1 1") +
         Numeric("KPD_IDC_MARGIN_EDIT_FACE_MM", "@PJL SET MARGIN = ", "1 1") +
         Numeric("KPD_IDC_MARGIN_EDIT_MARGIN", "@PJL SET SHIFTX = ", "2 1") +
         Numeric("KPD_IDC_MARGIN_EDIT_MARGIN_TB", "@PJL SET SHIFTY = ", "1 0") + "*CommandGroup: JobStart {\n" +
         group + "}\n";
}

TEST(PjlSpecialValues, TheDateLineAndTheTimeComeFromTheMachineClock) {
  TempSysRoot root;
  ModelSession m{Model(" Type : GroupType KPD_PrintMethodTime\n")};
  ASSERT_TRUE(m.ok());
  SYSTEMTIME st{2026, 3, 0, 7, 9, 5, 4, 0};
  HlcsSetLocalTime(&st);
  EXPECT_EQ(JobStartText(m.get()), "@PJL SET DATE = \"2026/03/07\" \r\n@PJL SET TIME = \"09:05:04\"\r\n");
  HlcsSetLocalTime(nullptr);
}

TEST(PjlSpecialValues, LengthsGoOutInDotsOfTheDestinationResolution) {
  TempSysRoot root;
  ModelSession m{Model(" Type : GroupType KPD_IDC_MARGIN_EDIT_FACE_MM\n Type : GroupType KPD_IDC_MARGIN_EDIT_MARGIN\n"
                       " Type : GroupType KPD_IDC_MARGIN_EDIT_MARGIN_TB\n")};
  ASSERT_TRUE(m.ok());
  core::SettingsSession* s = m.get();
  core::SetSetting(s, S::pdmDstResolutionW, 600);
  core::SetSetting(s, S::pdmMarginOdd, 100);
  core::SetSetting(s, S::pdmShiftMarginX, 100);
  core::SetSetting(s, S::pdmShiftMarginY, 100);
  // The shift in x has a ratio of 2 to 1; the shift in y a ratio without denominator writes no value.
  struct {
    uint32_t direction;
    const char* x;
  } cases[] = {{1, "100"}, {2, "-100"}, {3, "100"}, {4, "-100"}};
  for (const auto& c : cases) {
    core::SetSetting(s, S::pdmShiftDir, c.direction);
    EXPECT_EQ(JobStartText(s), std::string("@PJL SET MARGIN = 50\r\n@PJL SET SHIFTX = ") + c.x + "\r\n")
        << c.direction;
  }
}

// The chapter switch and the tray list of the chapter plan; TRAY3's option has an empty text.
const char* kChapterItems =
    "*OpenUI *KPD_IDC_CVRMARK_CHOICE_CHAPTER: Boolean\n"
    "*KPD_IDC_CVRMARK_CHOICE_CHAPTER True: \"@PJL SET CHAPTER = ON<0D0A>\"\n"
    "*KPD_IDC_CVRMARK_CHOICE_CHAPTER False: \"@PJL SET CHAPTER = OFF<0D0A>\"\n"
    "*CloseUI: *KPD_IDC_CVRMARK_CHOICE_CHAPTER\n"
    "*OpenUI *KPD_IDC_CHAPTER_CHOICE_TRAY: PickOne\n"
    "*KPD_IDC_CHAPTER_CHOICE_TRAY IDS_SOURCE_TRAY1: \"TRAY1\"\n"
    "*KPD_IDC_CHAPTER_CHOICE_TRAY IDS_SOURCE_TRAY2: \"TRAY2\"\n"
    "*KPD_IDC_CHAPTER_CHOICE_TRAY IDS_SOURCE_TRAY3: \"\"\n"
    "*CloseUI: *KPD_IDC_CHAPTER_CHOICE_TRAY\n";

struct Chapter {
  int16_t page;
  int tray;  // index into the model's tray options, or -1 for a tray the model does not list
  uint8_t kind, print;
  const char16_t* range;
};

TEST(PjlSpecialValues, TheChapterPlanNamesOnlyTheTrayLinesItWrites) {
  TempSysRoot root;
  ModelSession m{"*FileVersion: 9.00\n" + std::string(kChapterItems) +
                 "*CommandGroup: JobStart {\n Type : GroupType KPD_IDC_CVRMARK_CHOICE_CHAPTER\n}\n"};
  ASSERT_TRUE(m.ok());
  core::SettingsSession* s = m.get();
  // The stored tray values of the model's three options, as the chapter list keeps them.
  int16_t trays[3];
  const core::SettingRow* trayRow = core::FindSettingById(s, S::wdmChapterTray);
  const uint8_t* o = core::ItemOptions(core::GetItemNode(s, S::wdmChapterTray));
  for (int16_t& t : trays) {
    ASSERT_NE(o, nullptr);
    t = int16_t(core::MapCodeToValue(s, trayRow, uint32_t(core::Load64(o + core::kOptionValue))));
    o = core::LoadRef(o);
  }
  const char* plan3 =
      "@PJL SET CHAPTER = ON\r\n"
      "@PJL SET CHAPTERPRINTTRAY1 = TRAY1 \r\n@PJL SET CHAPTERPRINTDUPLEX1 = ON \r\n"
      "@PJL SET CHAPTERPAGENUMBER1 = 2 \r\n@PJL SET CHAPTERPAGE1 = COPY \r\n"
      "@PJL SET CHAPTERPAGETRAY1 = CHAPTERPRINTTRAY1 \r\n"
      "@PJL SET CHAPTERPAGENUMBER2 = 5 \r\n@PJL SET CHAPTERPAGE2 = BREAK \r\n"
      "@PJL SET CHAPTERPAGESTART3 = 3 \r\n@PJL SET CHAPTERPAGEEND3 = 7 \r\n"
      "@PJL SET CHAPTERPAGETRAY3 = CHAPTERPRINTTRAY1 \r\n";
  struct {
    const char* name;
    uint32_t on, duplex, trayMax;
    std::vector<Chapter> chapters;
    const char* expected;
  } cases[] = {
      {"off", 0, 1, 8, {{2, 0, 0, 1, nullptr}}, "@PJL SET CHAPTER = OFF\r\n"},
      {"no chapters", 1, 1, 8, {}, "@PJL SET CHAPTER = ON\r\n"},
      {"copy, break and range share a tray", 1, 1, 8,
       {{2, 0, 0, 1, nullptr}, {5, 1, 1, 0, nullptr}, {3, 0, 3, 0, u"3-7"}}, plan3},
      {"duplex off for the job", 1, 0, 8, {{4, 1, 0, 0, nullptr}, {9, 1, 3, 1, u"12"}},
       "@PJL SET CHAPTER = ON\r\n"
       "@PJL SET CHAPTERPRINTTRAY1 = TRAY2 \r\n@PJL SET CHAPTERPRINTDUPLEX1 = OFF \r\n"
       "@PJL SET CHAPTERPAGENUMBER1 = 4 \r\n@PJL SET CHAPTERPAGE1 = BLANK \r\n"
       "@PJL SET CHAPTERPAGETRAY1 = CHAPTERPRINTTRAY1 \r\n"
       "@PJL SET CHAPTERPAGESTART2 = 12 \r\n@PJL SET CHAPTERPAGEEND2 = 12 \r\n"
       "@PJL SET CHAPTERPAGETRAY2 = CHAPTERPRINTTRAY1 \r\n"},
      // Unnamed trays (not in the model, or an empty text) keep their places in the list but get no lines,
      // and no chapter points at them.
      {"unnamed trays", 1, 1, 8,
       {{2, -1, 0, 2, nullptr}, {4, 2, 3, 0, u"4-6"}, {8, 1, 0, 2, nullptr}},
       "@PJL SET CHAPTER = ON\r\n"
       "@PJL SET CHAPTERPRINTTRAY3 = TRAY2 \r\n@PJL SET CHAPTERPRINTDUPLEX3 = OFF \r\n"
       "@PJL SET CHAPTERPAGENUMBER1 = 2 \r\n@PJL SET CHAPTERPAGE1 = COPY \r\n"
       "@PJL SET CHAPTERPAGESTART2 = 4 \r\n@PJL SET CHAPTERPAGEEND2 = 6 \r\n"
       "@PJL SET CHAPTERPAGENUMBER3 = 8 \r\n@PJL SET CHAPTERPAGE3 = COPY \r\n"
       "@PJL SET CHAPTERPAGETRAY3 = CHAPTERPRINTTRAY3 \r\n"},
      // A tray beyond the tray limit is not listed: its chapter names no tray line.
      {"tray limit", 1, 1, 1, {{2, 0, 0, 0, nullptr}, {6, 1, 0, 1, nullptr}},
       "@PJL SET CHAPTER = ON\r\n"
       "@PJL SET CHAPTERPRINTTRAY1 = TRAY1 \r\n@PJL SET CHAPTERPRINTDUPLEX1 = OFF \r\n"
       "@PJL SET CHAPTERPAGENUMBER1 = 2 \r\n@PJL SET CHAPTERPAGE1 = BLANK \r\n"
       "@PJL SET CHAPTERPAGETRAY1 = CHAPTERPRINTTRAY1 \r\n"
       "@PJL SET CHAPTERPAGENUMBER2 = 6 \r\n@PJL SET CHAPTERPAGE2 = COPY \r\n"},
  };
  for (const auto& c : cases) {
    core::SetSetting(s, S::wdmChapterMax, 10);
    core::SetSetting(s, S::wdmChapterTrayMax, c.trayMax);
    core::SetSetting(s, S::wdmChapterNum, uint32_t(c.chapters.size()));
    core::SetSetting(s, S::pdmFuncSelectDuplex, c.duplex);
    core::SetSetting(s, S::pdmFuncSelectChapter, c.on);
    for (size_t j = 0; j < c.chapters.size(); ++j) {
      core::ChapterEntry* e = core::GetChapterEntry(s, int(j));
      ASSERT_NE(e, nullptr) << c.name;
      const Chapter& ch = c.chapters[j];
      *e = {};
      e->page = ch.page;
      e->tray = ch.tray < 0 ? int16_t(777) : trays[ch.tray];
      e->kind = ch.kind;
      e->print = ch.print;
      for (size_t i = 0; ch.range && ch.range[i]; ++i) e->range[i] = ch.range[i];
    }
    EXPECT_EQ(JobStartText(s), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace hlcs::test
