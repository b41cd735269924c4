// Display strings: fixed-point texts, comma decimals, bitmap files, size limits and annotated library strings.
#include <gtest/gtest.h>
#include <cstring>
#include <string>

#include "session_fixture.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "rules/custom_sizes.h"
#include "rules/display_strings.h"
#include "rules/paper_size_limits.h"
#include "rules/resource_library.h"
#include "session/session_cache.h"

using namespace hlcs::core;
using hlcs::test::U8;

namespace {

constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

std::u16string Fixed(int32_t divisor, int32_t value, const SettingsSession* s = nullptr) {
  char16_t buffer[32];
  FormatFixedPoint(s, buffer, divisor, value);
  return buffer;
}

class DisplayStrings : public hlcs::test::SysRootTest {
 protected:
  void TearDown() override { PurgeSessionCache(1); }

  // Installs the sample printer and puts the resource library of a language into the session's slot,
  // as the resource-library path of the printer would name it.
  static void UseLibrary(SettingsSession* s, const char16_t* code) {
    ASSERT_TRUE(hlcs::test::InstallPrinter("Office HLCS 1",
                                   (hlcs::test::SourceDir() + "/samples/models/TV15C170.dat").c_str(), nullptr,
                                   hlcs::test::ModuleDir().c_str()));
    std::u16string path = std::u16string(kDriverDir) + u"HLCSRS" + code + u".DLL";
    s->resource[0] = LoadLibraryW(path.c_str());
    ASSERT_NE(s->resource[0], nullptr) << U8(path);
  }

  static std::u16string Load(const SettingsSession* s, uint32_t id, int annotate = 1, int capacity = 256) {
    char16_t buffer[256];
    buffer[0] = u'?';
    LoadDisplayString(s, id, buffer, capacity, annotate);
    return buffer;
  }
};

}  // namespace

TEST(FixedPoint, DecimalsFollowTheDivisor) {
  struct Case { int32_t divisor, value; const char16_t* expect; } cases[] = {
      {100, 2970, u"29.70"}, {10000, 123456, u"12.3456"}, {1, 2970, u"2970"}, {10, 5, u"0.5"},
      {1000, 7, u"0.007"},   {0, 12, u"12"},              {100000, 1, u"1"}, {100, -2970, u"-29.70"},
      {100, -5, u"-0.05"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fixed(c.divisor, c.value), c.expect) << c.divisor << " " << c.value;
}

TEST(FixedPoint, CommaDecimalOnlyAfterTheLastParenthesis) {
  struct Case { const char16_t* in; const char16_t* out; } cases[] = {
      {u"Size 1.5 (2.10 x 2.97)", u"Size 1.5 (2,10 x 2,97)"},
      {u"29.70", u"29,70"},
      {u"(1.0) 2.0 (3.0", u"(1.0) 2.0 (3,0"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    char16_t buffer[64];
    lstrcpyW(buffer, c.in);
    UseCommaDecimal(buffer);
    EXPECT_EQ(std::u16string(buffer), c.out);
  }
}

TEST_F(DisplayStrings, EuropeanLanguagesTakeTheDecimalComma) {
  hlcs::test::RecordSession s;
  EXPECT_EQ(Fixed(100, 2970, s.get()), u"29.70");
  SetSetting(s.get(), Setting::pdmLanguageID, 4);  // German
  EXPECT_EQ(Fixed(100, 2970, s.get()), u"29,70");
  SetSetting(s.get(), Setting::pdmLanguageID, 16);  // Chinese: not European
  EXPECT_EQ(Fixed(100, 2970, s.get()), u"29.70");
}

TEST_F(DisplayStrings, BitmapFilesNeedTheFortyByteInfoHeader) {
  auto write = [this](const char* name, uint32_t headerSize) {
    std::string bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    std::memcpy(&bytes[14], &headerSize, 4);
    hlcs::test::WriteHostFile(root_.Host(std::string("c/") + name), bytes);
  };
  write("info.bmp", 40);
  write("core.bmp", 12);
  HANDLE file = nullptr;
  EXPECT_EQ(OpenBitmapFile(u"C:\\info.bmp", &file), 1);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(file));  // left open for the caller
  EXPECT_EQ(OpenBitmapFile(u"C:\\core.bmp", &file), 0);
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenBitmapFile(u"C:\\missing.bmp", &file), 0);
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
}

TEST_F(DisplayStrings, SizeLimitsComeInWholeDisplayUnits) {
  hlcs::test::RecordSession s;
  struct Case { int unit, tray, orient, length; uint32_t max, min; } cases[] = {
      {1, 4, 1, 1, 28344, 6600},  // inches: 23.62 and 5.50
      {0, 4, 1, 1, 28346, 6600},  // millimetres: 600.0 and 139.7
      {1, 3, 1, 1, 20400, 6600},  // 17.00 and 5.50
      {1, 3, 2, 1, 14028, 6600},  // 11.69 and 5.50
      {1, 4, 1, 0, 14412, 4728},
  };
  for (const auto& c : cases) {
    SetSetting(s.get(), Setting::pdmDspUnit, c.unit);
    uint32_t maximum = 0, minimum = 0;
    ASSERT_EQ(GetPaperSizeLimits(s.get(), c.tray, c.orient, &maximum, &minimum, c.length), 1);
    EXPECT_EQ(maximum, c.max) << c.tray << "/" << c.orient;
    EXPECT_EQ(minimum, c.min) << c.tray << "/" << c.orient;
  }
  uint32_t maximum = 1, minimum = 1;
  EXPECT_EQ(GetPaperSizeLimits(s.get(), 5, 1, &maximum, &minimum, 1), 0);  // no row for tray 5
}

TEST_F(DisplayStrings, WithoutTheLibraryEveryBufferIsEmpty) {
  hlcs::test::RecordSession s;
  EXPECT_EQ(LoadResourceDll(s.get()), nullptr);
  EXPECT_EQ(Load(s.get(), 29), u"");
  EXPECT_EQ(Load(s.get(), 153), u"");
  EXPECT_EQ(Load(nullptr, 29), u"");
}

TEST_F(DisplayStrings, LibraryStringsAreCompletedWithLiveValues) {
  hlcs::test::RecordSession s;
  UseLibrary(s.get(), u"us");
  EXPECT_EQ(LoadResourceDll(s.get()), s->resource[0]);
  EXPECT_EQ(Load(s.get(), 29, 0), u"Output tray 1");
  EXPECT_EQ(Load(s.get(), 29, 0, 7), u"Output");  // cut to the capacity
  EXPECT_EQ(Load(s.get(), 4242), u"");           // a string the library lacks

  WriteSettingString(s.get(), FindSettingById(s.get(), Setting::wdmPrintPostTray2Name), u"Stacker");
  EXPECT_EQ(Load(s.get(), 814), u"Tray 2:Stacker");  // kind 1: the tray's name

  EXPECT_EQ(Load(s.get(), 154), u"mm");  // kind 3: the current unit replaces the text
  SetSetting(s.get(), Setting::pdmDspUnit, 1);
  EXPECT_EQ(Load(s.get(), 153), u"in");

  // Kind 2: the free size with its dimensions, width first.
  SetSetting(s.get(), Setting::pdmPaperFreeSizeWidth, 9921);    // 210.0 mm
  SetSetting(s.get(), Setting::pdmPaperFreeSizeLength, 14031);  // 297.0 mm
  SetSetting(s.get(), Setting::pdmDspUnit, 0);
  EXPECT_EQ(Load(s.get(), 752), u"Custom paper size (210.0 x 297.0mm)");
  SetSetting(s.get(), Setting::pdmDspUnit, 1);
  EXPECT_EQ(Load(s.get(), 13379), u"Custom paper size (8.27 x 11.70in)");
  SetSetting(s.get(), Setting::pdmLanguageID, 6);  // French: decimal commas inside the parentheses only
  EXPECT_EQ(Load(s.get(), 13379), u"Custom paper size (8,27 x 11,70in)");
  EXPECT_EQ(Load(s.get(), 13379, 1, 20), u"Custom paper size (");  // completion stays within the buffer

  FreeResourceDlls(s.get());
  EXPECT_EQ(s->resource[0], nullptr);
}

// A stored custom size is named by its user name and shown within the limits of its tray and orientation: tray 4
// set portrait takes widths of 3.94 to 12.01 in and lengths of 5.50 to 23.62 in.
TEST_F(DisplayStrings, StoredCustomSizesAreShownWithinTheirTraysLimits) {
  hlcs::test::RecordSession s;
  UseLibrary(s.get(), u"us");
  SetSetting(s.get(), Setting::pdmDspUnit, 1);
  CustomSizeEntry* table = GetCustomSizeTable(s.get());
  ASSERT_NE(table, nullptr);
  struct Case { int slot; const char* name; int32_t width, length; const char16_t* shown; } cases[] = {
      {1, "Poster", 20000, 3000, u"Poster(12.01 x 5.50in)"},   // wider than the maximum, shorter than the minimum
      {2, "Strip", 1200, 40000, u"Strip(3.94 x 23.62in)"},     // narrower than the minimum, longer than the maximum
      {10, "Letter", 10200, 13200, u"Letter(8.50 x 11.00in)"},  // within: as it is
  };
  for (const auto& c : cases) {
    CustomSizeEntry& e = table[c.slot - 1];
    std::strcpy(e.userName, c.name);
    e.width = c.width;
    e.length = c.length;
    e.tray = 4;
    e.orientation = 1;
    EXPECT_EQ(Load(s.get(), 108 + static_cast<uint32_t>(c.slot)), c.shown) << c.slot;
  }
}

TEST_F(DisplayStrings, RangeFormatsFollowTheEditedPage) {
  hlcs::test::RecordSession s;
  UseLibrary(s.get(), u"us");
  EXPECT_EQ(Load(s.get(), 13273), u"Length: 0 to 0");  // any other page
  SetSetting(s.get(), Setting::pdmDspUnit, 1);
  EXPECT_EQ(Load(s.get(), 13275), u"Width: 0.00 to 0.00");

  s->activePage = 1041;
  SetSetting(s.get(), Setting::wdmInputFreeSizeType, 1);  // the paper free size: its tray and orientation
  SetSetting(s.get(), Setting::pdmPaperFreeSizeTray, 4);
  SetSetting(s.get(), Setting::pdmPaperFreeSizeOrient, 1);
  SetSetting(s.get(), Setting::pdmDspUnit, 0);
  EXPECT_EQ(Load(s.get(), 13273), u"Length: 139.7 to 600");  // 600.0 loses its ".0"
  SetSetting(s.get(), Setting::pdmDspUnit, 1);
  EXPECT_EQ(Load(s.get(), 13273), u"Length: 5.50 to 23.62");
  EXPECT_EQ(Load(s.get(), 13276), u"(3.94 - 12.01)");
  s->activePage = 1017;  // the dialog's own tray: none set, so no row and no limits
  EXPECT_EQ(Load(s.get(), 13274), u"(0.00 - 0.00)");
}

TEST_F(DisplayStrings, ProfileNamesComeFromTheRuleModules) {
  hlcs::test::RecordSession s;
  UseLibrary(s.get(), u"us");
  EXPECT_EQ(Load(s.get(), 566), u"Colour profile 2");  // no module answers: the library's text
  auto* list = static_cast<RuleModuleList*>(s->work->ruleModules);
  list->rows[2].event = [](SettingsSession*, int event, void* parameter, void*) {
    if (event != 16) return 0;
    auto* request = static_cast<DisplayStringRequest*>(parameter);
    if (request->stringId < 565 || request->stringId > 580) return 0;
    lstrcpynW(request->buffer, u"Proof", request->capacity);
    return 1;
  };
  EXPECT_EQ(Load(s.get(), 566), u"Proof");
  EXPECT_EQ(Load(s.get(), 29, 0), u"Output tray 1");
}

TEST_F(DisplayStrings, CustomMediaNamesNeedTheirBuildFeature) {
  hlcs::test::RecordSession s;
  UseLibrary(s.get(), u"gm");
  s->work->modelFeatureMask = 1;
  WriteSettingString(s.get(), FindSettingById(s.get(), Setting::wdmCustomMedia1Name), u"Karton");
  // Build feature 12 is off in every library: the library's caption stays.
  EXPECT_EQ(Load(s.get(), 13708), u"Benutzerdefiniertes Papier 1");
}
