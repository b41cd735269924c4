// The constraint engine linked into the test, on a session of the sample printer: text values that no PJL string
// can hold, numeric items without scaling factors, and answers that must leave the whole settings record as it was.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "constraint.h"
#include "record/access.h"
#include "record/record.h"
#include "record/setting_ids.h"
#include "storage/user_lists.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::exc {
namespace {

using namespace core;

// The first four commands are the ones a base is refused without. DUPLEX and MEDIATYPE have to be
// here too, since a value list asked with check answers nothing for an option outside the base.
constexpr char kBase[] =
    "@PJL SET APLPAGESIZE = A4 \r\n@PJL SET APLPAGELAYOUT = PORTRAIT \r\n@PJL SET PAPER = SAME \r\n"
    "@PJL SET TRAY = ALL \r\n@PJL SET DUPLEX = ON \r\n@PJL SET MEDIATYPE = PLAIN \r\n@PJL SET NUP = OFF \r\n";

// Each test installs its own printer and works on the engine's structures through x_, which the
// fixture owns: Install opens the session, TearDown frees it. Setting a command base reopens the
// settings inside the session, so x_->settings must be read again afterwards and not kept from
// before.
class ConstraintEngine : public test::SysRootTest {
 protected:
  void Install(const char* printer, const std::string& model) {
    // The driver's data folder, which holds the per-user INI with the stamps, as an installation leaves it.
    std::filesystem::create_directories(root_.Host("c/_hlcs"));
    ASSERT_TRUE(test::InstallPrinter(printer, model.c_str(), nullptr, test::ModuleDir().c_str()));
    x_ = OpenExcSession(printer);
    ASSERT_NE(x_, nullptr);
    ASSERT_TRUE(IsLiveExcSession(x_));
  }
  // The pointer is deliberately handed on after the free: a freed session must be answered as not
  // live, and so must the null left by a test that opened none.
  void TearDown() override {
    if (x_) FreeExcSession(x_);
    EXPECT_FALSE(IsLiveExcSession(x_));
  }
  // Returns a copy, so a snapshot taken earlier stays as it was while the engine works on the live
  // bytes.
  std::vector<uint8_t> Record() const {
    const uint8_t* p = x_->settings->record->bytes;
    return std::vector<uint8_t>(p, p + kSettingsRecordSize);
  }
  static std::string Sample() { return test::SourceDir() + "/samples/models/TV15C170.dat"; }

  ExcSession* x_ = nullptr;
};

TEST_F(ConstraintEngine, TextValuesThatAPjlStringCannotHoldGiveNoText) {
  Install("Office", Sample());
  SettingsSession* s = x_->settings;
  // A hand-built row, so that the formatting is tested whether or not the sample model has an item
  // for this setting.
  const ExcOptionRow text{Setting::wdmWmChar, 0, 0, kExcUseCommand, kExcFormText, "TEXT", nullptr, nullptr, nullptr};
  SettingRow* row = FindSettingById(s, Setting::wdmWmChar);
  // A quote would end the PJL string early and a line break would end the command, so these values
  // must give no text at all rather than an altered one.
  struct Case {
    const char16_t* stored;
    const char* text;  // nullptr: no value text
  } cases[] = {
      {u"DRAFT", "\"DRAFT\""},
      {u"", nullptr},
      {u"A\"B", nullptr},
      {u"A\r\n@PJL SET X = Y", nullptr},
      {u"A\nB", nullptr},
  };
  for (const Case& c : cases) {
    WriteSettingString(s, row, c.stored);
    char out[kPjlTokenBytes];
    EXPECT_EQ(FormatValueText(s, &text, 0, out), c.text != nullptr) << test::U8(c.stored);
    if (c.text) { EXPECT_STREQ(out, c.text); }
  }
  // The image watermark's path holds 520 bytes: read whole, and given only when its line can hold it.
  const ExcOptionRow image{Setting::wdmWmImage, 0, 0, kExcUseCommand, kExcFormText, "IMAGE", nullptr, nullptr, nullptr};
  SettingRow* path = FindSettingById(s, Setting::wdmWmImage);
  // 3 + 500 = 503 characters, while 520 bytes hold only 260 UTF-16 units. The expected answer is a
  // refusal, not a shortened path.
  const std::u16string longPath = u"C:\\" + std::u16string(500, u'p');
  WriteSettingString(s, path, longPath.c_str());
  char out[kPjlTokenBytes];
  EXPECT_FALSE(FormatValueText(s, &image, 0, out));
  // The same row with a short path succeeds, which ties the refusal above to the length. The
  // single backslash comes out undoubled.
  WriteSettingString(s, path, u"C:\\logo.bmp");
  ASSERT_TRUE(FormatValueText(s, &image, 0, out));
  EXPECT_STREQ(out, "\"C:\\logo.bmp\"");
}

TEST_F(ConstraintEngine, NumericItemWithoutFactorsSetsNothingAndFormatsZero) {
  std::string model = test::ReadHostFile(Sample());
  const std::string numbers = "\"3 1 1 999 1 1 1 1\"";
  const size_t at = model.find(numbers);
  ASSERT_NE(at, std::string::npos);
  // The last two numbers are the scaling factors. Parsing multiplies by the second and divides by
  // the first, formatting does the reverse, so zeros here would make either one divide by zero.
  model.replace(at, numbers.size(), "\"3 1 1 999 1 1 0 0\"");
  const std::string file = root_.Host("zero.dat");
  test::WriteHostFile(file, model);
  Install("Zero", file);
  const ExcOptionRow* copies = FindExcOption(x_->settings, "COPIES", kExcUseCommand);
  ASSERT_NE(copies, nullptr);
  const uint64_t before = GetSetting(x_->settings, Setting::dmCopies);
  int32_t code = -1;
  EXPECT_FALSE(ParseValueText(x_->settings, copies, "5", &code));
  // 0 and 1 both mean the base was accepted, 1 with a change list; only negative answers are
  // errors. The unusable COPIES line must not make the whole base fail.
  EXPECT_GE(ExcSetCommandBaseFor(x_, (std::string(kBase) + "@PJL SET COPIES = 5 \r\n").c_str(), nullptr), 0);
  EXPECT_EQ(GetSetting(x_->settings, Setting::dmCopies), before);
  char out[kPjlTokenBytes];
  // Unlike parsing, formatting still succeeds without factors and gives 0 whatever the code is.
  ASSERT_TRUE(FormatValueText(x_->settings, copies, 5, out));
  EXPECT_STREQ(out, "0");
}

TEST_F(ConstraintEngine, ScaledNumbersComputeInSixtyFourBits) {
  std::string model = test::ReadHostFile(Sample());
  const std::string numbers = "\"3 1 1 999 1 1 1 1\"";
  const size_t at = model.find(numbers);
  ASSERT_NE(at, std::string::npos);
  model.replace(at, numbers.size(), "\"3 1 1 999 1 1 3 30000\"");
  const std::string file = root_.Host("scaled.dat");
  test::WriteHostFile(file, model);
  Install("Scaled", file);
  const ExcOptionRow* copies = FindExcOption(x_->settings, "COPIES", kExcUseCommand);
  ASSERT_NE(copies, nullptr);
  int32_t code = 0;
  ASSERT_TRUE(ParseValueText(x_->settings, copies, "300000", &code));
  // The product is 9,000,000,000 and the quotient 3,000,000,000, both beyond 32 bits, so the wide
  // product and the limit on the result are both needed. A 32-bit product would wrap to
  // 410,065,408 and give a plausible 136,688,469.
  EXPECT_EQ(code, INT32_MAX);  // 300000 * 30000 / 3 saturates, never wraps
  ASSERT_TRUE(ParseValueText(x_->settings, copies, "1", &code));
  EXPECT_EQ(code, 10000);
  char out[kPjlTokenBytes];
  ASSERT_TRUE(FormatValueText(x_->settings, copies, 5, out));
  EXPECT_STREQ(out, "1");  // 5 * 3 / 30000 is 0: a non-zero code never reads as 0
}

TEST_F(ConstraintEngine, ProbesAndWatermarkListsLeaveTheWholeRecord) {
  Install("Office", Sample());
  // A base reopens the settings session: the session is taken after it.
  ASSERT_EQ(ExcSetCommandBaseFor(x_, kBase, nullptr), 0);
  SettingsSession* s = x_->settings;
  // A stored text stamp whose fields differ from the current ones in the third block.
  SettingRow* text = FindSettingById(s, Setting::wdmWmChar);
  // The order matters: STORED goes into the saved stamp, then CURRENT replaces it in the record.
  // If listing the stamps left a loaded one behind, the record would read STORED.
  WriteSettingString(s, text, u"STORED");
  SetSetting(s, Setting::pdmWmKind, 1);
  SaveStamp(s, 0);
  ASSERT_GE(GetStampCount(s), 1);
  WriteSettingString(s, text, u"CURRENT");
  const std::vector<uint8_t> before = Record();
  // Both snapshots are taken after the last deliberate write, so any later difference comes from
  // the answers themselves.
  std::vector<uint8_t> marks(x_->changed, x_->changed + kExcItemCount);
  char buffer[4096];
  int32_t needed = 0;
  EXPECT_EQ(ExcGetWaterMarkListFor(x_, 0, sizeof buffer, buffer, &needed), 0);
  // With check 1, only values that the model's rules would let stand are offered. Trying them,
  // such as THICK, which turns duplex off, must leave neither settings nor change marks behind.
  EXPECT_EQ(ExcGetCommandValueFor(x_, "MEDIATYPE", 1, sizeof buffer, buffer, &needed), 0);
  EXPECT_EQ(ExcGetCommandValueFor(x_, "DUPLEX", 1, sizeof buffer, buffer, &needed), 0);
  // The length is given because the list contains zero bytes: 3 for ON, 4 for OFF and 1 closing
  // the list make 8, the last being the literal's own terminator.
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(needed)), std::string("ON\0OFF\0", 8));
  EXPECT_TRUE(Record() == before) << "an answer changed the settings record";
  EXPECT_TRUE(std::equal(marks.begin(), marks.end(), x_->changed));
  char16_t now[64];
  ReadSettingString(s, text, now);
  EXPECT_EQ(std::u16string(now), u"CURRENT");
}

TEST_F(ConstraintEngine, BindingFollowsTheBookletKind) {
  Install("Office", Sample());
  const ExcOptionRow* binding = FindExcOption(x_->settings, "BINDING", kExcUseCommand);
  ASSERT_NE(binding, nullptr);
  struct Case {
    int kind;  // -1: booklet not marked
    int32_t expected;
  } cases[] = {{-1, 3}, {0, 3}, {1, 19}, {2, 22}};
  for (const Case& c : cases) {
    // Clears the booklet mark of the previous case; without it the order of the cases would
    // matter.
    ResetExcSession(x_, 0);
    // The mark must be set before BINDING is applied, as the same LEFT is recorded as 3, 19 or 22
    // depending on it. Kind 0 gives the same 3 as no booklet at all.
    if (c.kind >= 0) MarkExcItem(x_, kExcBookletItem, c.kind);
    ApplyCommandToSettings(x_, binding, "BINDING", "LEFT", 0);
    // Setting ids count from 1 and the recorded array from 0, hence the - 1.
    EXPECT_EQ(x_->recorded[Setting::pdmDuplexType - 1], c.expected) << c.kind;
  }
}

TEST_F(ConstraintEngine, CollateThroughTheSortSwitchIsReportedOnce) {
  Install("Office", Sample());
  const ExcOptionRow* collate = FindExcOption(x_->settings, "COLLATE", kExcUseCommand);
  ASSERT_NE(collate, nullptr);
  ApplyCommandToSettings(x_, collate, "COLLATE", "SORT", 0);
  // COLLATE = SORT reaches the sort switch as a setting of its own, so the change list has to turn
  // that mark back into the command's name.
  ASSERT_TRUE(IsExcItemMarked(x_, Setting::pdmFuncSelectSort));
  ScopedExcText out;
  ASSERT_EQ(InitExcCommandBuffer(&out), 0);
  ASSERT_EQ(EmitChangedExcItems(&out, x_), 0);
  // Comparing the whole text also catches a second COLLATE line.
  EXPECT_STREQ(out.text, "@PJL SET COLLATE = SORT \r\n");
  // Lookups: a printer option is no command, a command no printer option.
  EXPECT_NE(FindExcOption(x_->settings, "TRAYPAPER1", kExcUsePrinterValue), nullptr);
  EXPECT_EQ(FindExcOption(x_->settings, "TRAYPAPER1", kExcUseCommand), nullptr);
  EXPECT_NE(FindExcOption(x_->settings, "APLPAGESIZE", kExcUseCommand), nullptr);
  EXPECT_EQ(FindExcOption(x_->settings, "APLPAGESIZE", kExcUsePrinterOptions), nullptr);
  // Names match by exact case: the same name in capitals is found as a command above.
  EXPECT_EQ(FindExcOption(x_->settings, "aplpagesize", kExcUseCommand), nullptr);
}

}  // namespace
}  // namespace hlcs::exc
