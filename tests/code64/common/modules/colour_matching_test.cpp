// The colour-matching profile module: the profile list in the settings INI, its commands, events and conditions.
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "modules/colour_matching.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/setting_ids.h"
#include "record/value_codes.h"
#include "session/session_cache.h"
#include "session_fixture.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/language.h"

using namespace hlcs::core;

namespace {

constexpr uint32_t kNameField = Setting::wdmWmImage;  // text settings standing in for the sheet's bound fields
constexpr uint32_t kFileField = Setting::wdmOvlPath;

// Each test works on one session that SetUp opens, with the INI path and language code taken from
// it. Profiles are written to or read from the INI directly, past the module, so that what a
// command stored can be checked without trusting the module's own reading.
class ColourMatching : public hlcs::test::SysRootTest {
 protected:
  void SetUp() override {
    SysRootTest::SetUp();
    session_ = std::make_unique<hlcs::test::RecordSession>();
    s = session_->get();
    ASSERT_NE(s, nullptr);
    ini_ = GetUserIniPath(s);
    ASSERT_NE(ini_, nullptr);
    // The folder made in the next step must be the one the INI lies in, or the writes of the tests
    // would have nowhere to go.
    ASSERT_EQ(std::u16string(ini_).rfind(u"C:\\_hlcs\\", 0), 0u);
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_hlcs", nullptr));
    // The language code is the name of the section with the list's counts and also the ending of
    // each profile's section name.
    lang_ = GetLanguageCode(s);
  }
  void TearDown() override {
    // The session goes first, while the cache and the test's system root it was opened with still
    // exist. From here on s must not be used.
    session_.reset();
    PurgeSessionCache(1);
    SysRootTest::TearDown();
  }

  // Binds the three controls as a running property sheet would.
  void BindSheet() {
    ASSERT_EQ(BindCmmControl(s, 2256, FindSettingById(s, Setting::pdmColorMatchingMode)), 1);
    ASSERT_EQ(BindCmmControl(s, 2823, FindSettingById(s, kNameField)), 1);
    ASSERT_EQ(BindCmmControl(s, 2825, FindSettingById(s, kFileField)), 1);
  }
  void Write(const char16_t* section, const char16_t* key, const std::u16string& value) {
    IniWriteString(section, key, value.c_str(), ini_);
  }
  void WriteCount(const char16_t* key, int n) { Write(lang_, key, hlcs::test::N(n)); }
  // Profile numbers start at 0: Section(12) is ColorMatching12 followed by the language code.
  std::u16string Section(int n) { return u"ColorMatching" + hlcs::test::N(n) + lang_; }
  void WriteProfile(int n, const std::u16string& name, const std::u16string& path) {
    Write(Section(n).c_str(), u"pdmColorMatchingMode", name);
    Write(Section(n).c_str(), u"wdmColorProfilePath", path);
  }
  std::u16string Read(const std::u16string& section, const char16_t* key) {
    char16_t buf[260] = {};
    IniGetString(section.c_str(), key, u"<none>", buf, 260, ini_);
    return buf;
  }
  std::u16string Field(uint32_t id) {
    char16_t buf[1025] = {};
    ReadSettingString(s, FindSettingById(s, id), buf);
    return buf;
  }
  void SetField(uint32_t id, const char16_t* text) { WriteSettingString(s, FindSettingById(s, id), text); }

  std::unique_ptr<hlcs::test::RecordSession> session_;
  // Borrowed from session_, which owns the session.
  SettingsSession* s = nullptr;
  const char16_t* ini_ = nullptr;
  const char16_t* lang_ = nullptr;
};

}  // namespace

TEST_F(ColourMatching, CountsDefaultAndIndexesStayWithinTheList) {
  EXPECT_EQ(GetCmmProfileCount(s), 0);
  EXPECT_EQ(GetCmmDefaultCount(s), 4);
  EXPECT_EQ(GetCmmProfileMax(s), 16);
  char16_t section[64];
  FormatCmmSection(s, section, 12);
  EXPECT_EQ(std::u16string(section), Section(12));

  // A profile's setting value is 200 plus its index and counts while the index is below the count.
  // With three profiles 201 gives 1, but 203 would be index 3 and gives -1, as do values below
  // 200.
  struct Case {
    int count;
    int64_t value;
    int index;
  } cases[] = {{3, 199, -1}, {0, 200, -1}, {3, 201, 1}, {3, 203, -1}, {3, 0, -1}, {16, 215, 15}};
  for (const auto& c : cases) {
    SetCmmProfileCount(s, c.count);
    EXPECT_EQ(CmmIndexOfValue(s, c.value), c.index) << c.count << " " << c.value;
  }
}

TEST_F(ColourMatching, AddStoresTheFieldsAsTheNewLastProfileWhileThereIsRoom) {
  BindSheet();
  SetField(kNameField, u"Office proof");
  SetField(kFileField, u"C:\\profiles\\proof.icc");
  // Command 111 writes the bound fields to the section numbered by the old count, here 0, and then
  // raises the count to 1.
  EXPECT_EQ(ColorMatchingModuleCommand(s, 111, nullptr), 1);
  EXPECT_EQ(GetCmmProfileCount(s), 1);
  EXPECT_EQ(Read(Section(0), u"pdmColorMatchingMode"), u"Office proof");
  EXPECT_EQ(Read(Section(0), u"wdmColorProfilePath"), u"C:\\profiles\\proof.icc");

  // A full list (the maximum defaults to 16) takes nothing, and the command still answers.
  SetCmmProfileCount(s, 16);
  EXPECT_EQ(ColorMatchingModuleCommand(s, 111, nullptr), 1);
  EXPECT_EQ(GetCmmProfileCount(s), 16);
  // Sections 0 to 15 belong to a full list, so an added profile would have shown up in section 16.
  EXPECT_EQ(Read(Section(16), u"pdmColorMatchingMode"), u"<none>");
  EXPECT_EQ(ColorMatchingModuleCommand(s, 110, nullptr), 0);
  EXPECT_EQ(ColorMatchingModuleCommand(s, 125, nullptr), 0);
}

TEST_F(ColourMatching, DeleteMovesLaterProfilesDownAndKeepsTheOldLastSection) {
  // The fields must be bound, because the later profiles are moved through them.
  BindSheet();
  WriteProfile(0, u"A", u"a.icc");
  WriteProfile(1, u"B", u"b.icc");
  WriteProfile(2, u"C", u"c.icc");
  SetCmmProfileCount(s, 3);

  // No profile selected: nothing changes.
  SetSetting(s, Setting::pdmColorMatchingMode, 199);
  EXPECT_EQ(ColorMatchingModuleCommand(s, 112, nullptr), 1);
  EXPECT_EQ(GetCmmProfileCount(s), 3);
  EXPECT_EQ(Read(Section(1), u"pdmColorMatchingMode"), u"B");

  // 201 selects index 1, profile B. C is then copied from section 2 to section 1 and the count
  // drops to 2.
  SetSetting(s, Setting::pdmColorMatchingMode, 201);
  EXPECT_EQ(ColorMatchingModuleCommand(s, 112, nullptr), 1);
  EXPECT_EQ(GetCmmProfileCount(s), 2);
  EXPECT_EQ(Read(Section(0), u"pdmColorMatchingMode"), u"A");
  EXPECT_EQ(Read(Section(1), u"pdmColorMatchingMode"), u"C");
  EXPECT_EQ(Read(Section(1), u"wdmColorProfilePath"), u"c.icc");
  // The old last section keeps its text. It no longer belongs to the list, since the count ends
  // before it.
  EXPECT_EQ(Read(Section(2), u"pdmColorMatchingMode"), u"C");
}

TEST_F(ColourMatching, WithoutABoundSheetTheFieldStepsDoNothing) {
  WriteProfile(0, u"A", u"a.icc");
  SetCmmProfileCount(s, 1);
  SetField(kNameField, u"kept");
  LoadCmmProfile(s, 0);
  EXPECT_EQ(Field(kNameField), u"kept");
  SetSetting(s, Setting::pdmColorMatchingMode, 200);
  // Value 200 would be index 0 of the one profile, but without a bound selection control there is
  // no selection.
  EXPECT_EQ(GetSelectedCmmProfile(s), -1);
  // The command counts as handled, yet the profile in the INI must not be overwritten with the
  // text of the unbound name field.
  EXPECT_EQ(ColorMatchingModuleCommand(s, 113, nullptr), 1);
  EXPECT_EQ(Read(Section(0), u"pdmColorMatchingMode"), u"A");
  EXPECT_EQ(BindCmmControl(s, 2824, FindSettingById(s, kNameField)), 0);
}

// A sheet whose name and file fields have no settings: once it asks, the module keeps their texts, so that profiles
// are loaded, modified, added and deleted all the same; until then the fields hold nothing.
TEST_F(ColourMatching, FieldsWithoutSettingsKeepTheirTextsOnceTheSheetAsks) {
  // The selection alone is bound, so the name and file can come from nowhere but the module's kept
  // texts.
  ASSERT_EQ(BindCmmControl(s, 2256, FindSettingById(s, Setting::pdmColorMatchingMode)), 1);
  WriteProfile(0, u"A", u"a.icc");
  WriteProfile(1, u"B", u"b.icc");
  SetCmmProfileCount(s, 2);
  char16_t text[kCmmFieldChars] = {};
  LoadCmmProfile(s, 1);
  // Before KeepCmmFieldTexts both reading and setting a field answer 0, and the load above has
  // left no text behind.
  EXPECT_EQ(GetCmmFieldText(s, 2823, text), 0);
  EXPECT_EQ(SetCmmFieldText(s, 2823, u"x"), 0);

  KeepCmmFieldTexts(s);
  // The profile is loaded again because the first load had nowhere to put its texts.
  LoadCmmProfile(s, 1);
  ASSERT_EQ(GetCmmFieldText(s, 2823, text), 1);
  EXPECT_EQ(std::u16string(text), u"B");
  ASSERT_EQ(GetCmmFieldText(s, 2825, text), 1);
  EXPECT_EQ(std::u16string(text), u"b.icc");
  // Modify the selected profile, then add one.
  SetSetting(s, Setting::pdmColorMatchingMode, 201);
  // Just the name is changed. The file text b.icc is still there from the load, so the overwrite
  // writes it back unchanged.
  SetCmmFieldText(s, 2823, u"B2");
  ColorMatchingModuleCommand(s, 113, nullptr);
  EXPECT_EQ(Read(Section(1), u"pdmColorMatchingMode"), u"B2");
  EXPECT_EQ(Read(Section(1), u"wdmColorProfilePath"), u"b.icc");
  SetCmmFieldText(s, 2823, u"C");
  SetCmmFieldText(s, 2825, u"c.icc");
  ColorMatchingModuleCommand(s, 111, nullptr);
  EXPECT_EQ(GetCmmProfileCount(s), 3);
  EXPECT_EQ(Read(Section(2), u"pdmColorMatchingMode"), u"C");
  // Deleting profile 0 moves the later ones down through the kept texts.
  SetSetting(s, Setting::pdmColorMatchingMode, 200);
  ColorMatchingModuleCommand(s, 112, nullptr);
  EXPECT_EQ(GetCmmProfileCount(s), 2);
  // Before the deletion the list was A, B2, C. Removing index 0 shifts both later profiles down by
  // one, name and file together.
  EXPECT_EQ(Read(Section(0), u"pdmColorMatchingMode"), u"B2");
  EXPECT_EQ(Read(Section(1), u"pdmColorMatchingMode"), u"C");
  EXPECT_EQ(Read(Section(1), u"wdmColorProfilePath"), u"c.icc");
  // The profile's display text comes from the kept name; a text longer than a field is cut to fit.
  char16_t shown[64] = {};
  // Id 565 stands for profile 0, so 566 asks for index 1, which is C after the deletion.
  DisplayStringRequest request{566, shown, 64};
  EXPECT_EQ(ColorMatchingModuleEvent(s, 16, &request, nullptr), 1);
  EXPECT_EQ(std::u16string(shown), u"C");
  SetCmmFieldText(s, 2823, std::u16string(300, u'n').c_str());
  GetCmmFieldText(s, 2823, text);
  // One of the kCmmFieldChars places is kept for the terminating zero, so 300 characters come back
  // as one less than that size.
  EXPECT_EQ(std::u16string(text), std::u16string(kCmmFieldChars - 1, u'n'));
  EXPECT_EQ(GetCmmFieldText(s, 2824, text), 0);
}

TEST_F(ColourMatching, OverwriteAndLoadUseTheSelectedProfile) {
  BindSheet();
  WriteProfile(0, u"A", u"a.icc");
  WriteProfile(1, u"B", u"b.icc");
  SetCmmProfileCount(s, 2);
  SetSetting(s, Setting::pdmColorMatchingMode, 201);
  // The fields are filled by this call, separately from the selection. Command 113 later writes
  // them to the section of the selected value, 201, which is index 1.
  LoadCmmProfile(s, 1);
  EXPECT_EQ(Field(kNameField), u"B");
  EXPECT_EQ(Field(kFileField), u"b.icc");
  SetField(kNameField, u"B2");
  EXPECT_EQ(ColorMatchingModuleCommand(s, 113, nullptr), 1);
  EXPECT_EQ(Read(Section(1), u"pdmColorMatchingMode"), u"B2");
  // An index past the list loads profile 0; below 0 empties the fields.
  LoadCmmProfile(s, 5);
  EXPECT_EQ(Field(kNameField), u"A");
  LoadCmmProfile(s, -1);
  EXPECT_EQ(Field(kNameField), u"");
  EXPECT_EQ(Field(kFileField), u"");
}

TEST_F(ColourMatching, DisplayTextOfAProfile) {
  BindSheet();
  WriteProfile(0, u"First", u"a.icc");
  WriteProfile(1, u"Second", u"b.icc");
  SetCmmProfileCount(s, 2);
  // Ids from 565 up stand for profiles: 566 is index 1, and 570, index 5, is past the two profiles
  // and shows the first. 564 and 581 lie outside the range, so the answer is 0 and the buffer
  // keeps its dash.
  struct Case {
    uint16_t id;
    int answer;
    const char16_t* text;
  } cases[] = {{565, 1, u"First"}, {566, 1, u"Second"}, {570, 1, u"First"}, {564, 0, u"-"}, {581, 0, u"-"}};
  for (const auto& c : cases) {
    char16_t buf[260] = u"-";
    DisplayStringRequest p{c.id, buf, 260};
    EXPECT_EQ(ColorMatchingModuleEvent(s, 16, &p, nullptr), c.answer) << c.id;
    EXPECT_EQ(std::u16string(buf), c.text) << c.id;
  }
  // The caller's capacity bounds the copy.
  char16_t small[4] = u"---";
  // The capacity includes the terminating zero, so four characters of room leave three for the
  // text.
  DisplayStringRequest p{566, small, 4};
  EXPECT_EQ(ColorMatchingModuleEvent(s, 16, &p, nullptr), 1);
  EXPECT_EQ(std::u16string(small), u"Sec");
}

TEST_F(ColourMatching, ListHeaderCopyStartsWithTheBuiltInProfiles) {
  const char16_t* src = u"C:\\src.ini";
  const char16_t* dst = u"C:\\dst.ini";
  IniWriteString(lang_, u"CmmMax", u"12", src);
  IniWriteString(lang_, u"CmmDefault", u"3", src);
  IniWriteString(lang_, u"CmmCount", u"9", src);
  // The count stays when keep is 1 and the destination already has one, here 7. Otherwise it
  // becomes the source's CmmDefault, 3. The source's own count of 9 is not taken over in any case.
  struct Case {
    int keep;
    const char16_t* existing;  // destination's CmmCount before, or none
    int count;
  } cases[] = {{1, u"7", 7}, {0, u"7", 3}, {1, nullptr, 3}};
  for (const auto& c : cases) {
    // A null value removes the key, which clears the count that the previous case left in the same
    // file.
    IniWriteString(lang_, u"CmmCount", c.existing, dst);
    CmmIniCopyParameter p{src, dst, c.keep};
    EXPECT_EQ(ColorMatchingModuleEvent(s, 15, &p, nullptr), 1);
    EXPECT_EQ(IniGetInt(lang_, u"CmmMax", 0, dst), 12);
    EXPECT_EQ(IniGetInt(lang_, u"CmmDefault", 0, dst), 3);
    EXPECT_EQ(IniGetInt(lang_, u"CmmCount", -1, dst), c.count) << c.keep;
  }
}

TEST_F(ColourMatching, SaveMemoIsWrittenBackAndClearedByTheNestedSheetEvents) {
  // With mode 0 the main setting is saved whatever the object is; with mode 1 the object picks
  // text, line or image. Object 3 has no setting, so nothing is saved.
  struct Case {
    int mode, object;
    uint32_t id;  // the setting saved, 0 for none
  } cases[] = {{0, 2, Setting::pdmColorMatchingMode},
               {1, 0, Setting::wdmColorMatchingText},
               {1, 1, Setting::wdmColorMatchingLine},
               {1, 2, Setting::wdmColorMatchingImage},
               {1, 3, 0}};
  const uint32_t saved[] = {Setting::pdmColorMatchingMode, Setting::wdmColorMatchingText, Setting::wdmColorMatchingLine,
                            Setting::wdmColorMatchingImage};
  for (const auto& c : cases) {
    // The values tell the steps apart: 7 before the save, 204 in the field to be saved and 1
    // afterwards. If the memo held the wrong field, its 7 would come back in the check below.
    for (uint32_t id : saved) SetSetting(s, id, 7);
    SetSetting(s, Setting::pdmAdjustMode, c.mode);
    SetSetting(s, Setting::pdmAdjustObject, c.object);
    if (c.id) SetSetting(s, c.id, 204);
    SaveColorMatchingFields(s);
    for (uint32_t id : saved) SetSetting(s, id, 1);
    // Flag 0x20 marks the sheet as nested. The plain row further down has no flags.
    ModulePageRow nested{.pageId = 4010, .flags = 0x20};
    NotifyModules(s, 34, &nested);
    for (uint32_t id : saved) EXPECT_EQ(GetSetting(s, id), id == c.id ? 204u : 1u) << c.mode << c.object << " " << id;
    // Event 34 ends with event 35, which forgot the memo.
    for (uint32_t id : saved) SetSetting(s, id, 1);
    // With the memo gone this has nothing to write, so all four settings must stay at 1.
    WriteBackColorMatchingSave(s);
    for (uint32_t id : saved) EXPECT_EQ(GetSetting(s, id), 1u);
  }
  // A sheet that is not nested keeps the memo.
  SetSetting(s, Setting::pdmAdjustMode, 0);
  SetSetting(s, Setting::pdmColorMatchingMode, 203);
  SaveColorMatchingFields(s);
  ModulePageRow plain{.pageId = 4010};
  NotifyModules(s, 35, &plain);
  SetSetting(s, Setting::pdmColorMatchingMode, 1);
  // Event 35 for the plain sheet left the memo alone, so the write-back still restores 203 over
  // the 1.
  WriteBackColorMatchingSave(s);
  EXPECT_EQ(GetSetting(s, Setting::pdmColorMatchingMode), 203u);
}

TEST_F(ColourMatching, ConditionsOfTheProfileDialogs) {
  // No selection counts as a built-in profile.
  EXPECT_EQ(ModuleJudgeHook(s, Setting::wdmJudgeHookUcf20), 1);
  BindSheet();
  // Of six profiles the first four are built in, the default count, so 203 is the last built-in
  // value and 204 the first one added by a user.
  SetCmmProfileCount(s, 6);
  SetSetting(s, Setting::pdmColorMatchingMode, 199);
  EXPECT_EQ(ModuleJudgeHook(s, Setting::wdmJudgeHookUcf20), 1);
  SetSetting(s, Setting::pdmColorMatchingMode, 203);
  EXPECT_EQ(ModuleJudgeHook(s, Setting::wdmJudgeHookUcf20), 1);
  SetSetting(s, Setting::pdmColorMatchingMode, 204);
  EXPECT_EQ(ModuleJudgeHook(s, Setting::wdmJudgeHookUcf20), 0);

  // Compares the count with the maximum: 6 of 16 leaves room and gives 0, and lowering CmmMax to 6
  // makes the list full.
  EXPECT_EQ(ModuleJudgeHook(s, Setting::wdmJudgeHookUcf21), 0);
  WriteCount(u"CmmMax", 6);
  EXPECT_EQ(ModuleJudgeHook(s, Setting::wdmJudgeHookUcf21), 1);

  SetField(kFileField, u"C:\\p.icc");
  EXPECT_EQ(ModuleJudgeHook(s, Setting::wdmJudgeHookUcf22), 1);
  // Binding null takes the file field away, so the condition drops to 0 although the setting still
  // holds its text.
  BindCmmControl(s, 2825, nullptr);
  EXPECT_EQ(ModuleJudgeHook(s, Setting::wdmJudgeHookUcf22), 0);
  for (uint32_t id = 1295; id <= 1307; ++id) EXPECT_EQ(ModuleJudgeHook(s, id), 0) << id;
}

TEST_F(ColourMatching, DensityDialogPicturesAndScrollBars) {
  // Each picture reads its own density setting: 6990 image, 6982 text and 7668 line. Codes 0, 1
  // and 2 give 25, 13 and 0. The value starts at 99, so a 99 in the table means left alone: for
  // code 3, an unknown picture or another control.
  struct Case {
    int16_t control;
    uint16_t picture;
    uint32_t setting;
    uint32_t code;
    uint64_t value;
  } cases[] = {
      {3039, 6990, Setting::pdmTonerSaveDensityImage, 0, 25}, {3039, 6982, Setting::pdmTonerSaveDensityText, 1, 13},
      {3039, 7668, Setting::pdmTonerSaveDensityLine, 2, 0},   {3039, 7668, Setting::pdmTonerSaveDensityLine, 3, 99},
      {3039, 1234, Setting::pdmTonerSaveDensityText, 0, 99},  {3038, 6990, Setting::pdmTonerSaveDensityImage, 0, 99}};
  for (const auto& c : cases) {
    SetSettingCode(s, c.setting, c.code);
    ModuleControlRow control{.controlId = uint16_t(c.control)};
    SamplePictureParameter p{&control, c.picture, 99};
    EXPECT_EQ(ColorMatchingModuleEvent(s, 56, &p, nullptr), 1);
    EXPECT_EQ(p.value, c.value) << c.picture << " " << c.code;
  }
  for (int16_t id : {3032, 3035, 3038, 3039}) {
    ModuleControlRow control{.controlId = uint16_t(id)};
    ScrollDirectionParameter p{&control, 0};
    EXPECT_EQ(ColorMatchingModuleEvent(s, 58, &p, nullptr), 1);
    // Of these four scroll bars 3039 alone keeps its direction. The parameter starts at 0, so the
    // 1 of the others is set by the handler.
    EXPECT_EQ(p.reverse, id == 3039 ? 0u : 1u) << id;
  }
  // Event 56 must accept a missing parameter and still answer 1, while 57 is not an event of this
  // module and gives 0.
  EXPECT_EQ(ColorMatchingModuleEvent(s, 56, nullptr, nullptr), 1);
  EXPECT_EQ(ColorMatchingModuleEvent(s, 57, nullptr, nullptr), 0);
}
