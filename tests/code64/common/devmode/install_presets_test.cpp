// Installer presets: the application interface's import and the installer mode, the entries it drops (and the
// question before), the list limit, the preset test that leaves the session as it was, and bad installer files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devmode/install_presets.h"
#include "modules/chapter_module.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "record/variant.h"
#include "rules/settings_file_filters.h"
#include "storage/expand.h"
#include "storage/files.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/settings_files.h"

namespace hlcs::test {
namespace {

using namespace core;

// Runs the preset import on preset files and a defaults INI written by each test, then checks the
// outcome in the printer section of the user INI. The fixture supplies the input: presets saved
// from the session, the defaults file that names them under the language section, and the list
// entries already present. A test sets up these parts first, calls the import and compares the
// list as flat text lines. Everything hangs on one session, from which the INI path and both
// section names are taken.
constexpr char16_t kDefaults[] = u"C:\\presets\\def.ini";

// Holds the INI path and section names for one test, with helpers that write the import's input
// and read its result.
class InstallPresets : public StorageSessionTest {
 protected:
  void SetUp() override {
    // A fatal failure inside the base SetUp returns only from that function, so the macro is
    // needed to stop here before the session is used.
    ASSERT_NO_FATAL_FAILURE(StorageSessionTest::SetUp());
    CreateDirectoryW(u"C:\\presets", nullptr);
    ini_ = GetUserIniPath(s_);
    list_ = GetPrinterSectionOfInfo(s_);
    language_ = GetLanguageSection(s_);
  }
  void TearDown() override {
    // A test may install a variant that lives on its own stack. Resetting it here also covers a
    // test body left early by a failed ASSERT.
    SetCoreVariant(nullptr);
    PrinterTest::TearDown();
  }

  static std::u16string Preset(int i) { return u"C:\\presets\\inst" + W(std::to_string(i)) + u".rsd"; }
  // A preset file of this printer with its name and comment.
  void MakePreset(const std::u16string& path, const std::u16string& name) {
    // The save comes first, so the name and comment written below are the final ones whatever the
    // save put into the file.
    ASSERT_EQ(SaveSettingsFile(s_, printer_, path.c_str(), FileFlag::Preset), 1);
    IniWriteString(language_.c_str(), u"setname", name.c_str(), path.c_str());
    IniWriteString(language_.c_str(), u"setcomment", (name + u" comment").c_str(), path.c_str());
  }
  // The default-presets file naming count presets (the keys of the paths given), named by "DefaultRst".
  void WriteDefaults(const std::u16string& count, const std::vector<std::u16string>& paths) {
    // "DefaultRst" goes into the user INI and the other keys into the defaults file. An empty
    // count leaves "NumDeficonfiles" out. The path keys start at 1, so two paths give
    // "Deficonfiles1" and "Deficonfiles2". The count is independent of the number of paths, and
    // keys from an earlier call stay unless overwritten.
    IniWriteString(GetPrinterSection(s_), u"DefaultRst", kDefaults, ini_.c_str());
    if (!count.empty()) IniWriteString(language_.c_str(), u"NumDeficonfiles", count.c_str(), kDefaults);
    for (size_t i = 0; i < paths.size(); ++i)
      IniWriteString(language_.c_str(), (u"Deficonfiles" + W(std::to_string(i + 1))).c_str(), paths[i].c_str(),
                     kDefaults);
  }
  void SetList(const std::vector<std::u16string>& paths) {
    // The count is reset before appending, so the new entries replace the old list. Each gets the
    // name "user" and an empty comment, and C:\gone reads back as "C:\gone|user|".
    ResetIniListCount(s_);
    for (const auto& p : paths) AppendIniListEntry(s_, p.c_str(), u"user", u"");
  }
  // The list as "file|name|comment" lines.
  std::vector<std::u16string> List() {
    std::vector<std::u16string> out;
    // A missing, zero or negative count gives an empty result, because the loop then never runs.
    int n = IniGetInt(list_.c_str(), u"Count", 0, ini_.c_str());
    for (int i = 0; i < n; ++i) {
      std::u16string line;
      for (const char16_t* suffix : {u"", u"Name", u"Comment"}) {
        char16_t text[600] = {};
        IniGetString(list_.c_str(), (u"PresetList" + W(std::to_string(i)) + suffix).c_str(), u"", text, 600,
                     ini_.c_str());
        // Only the file part goes without a leading bar. An empty name or comment still adds its
        // bar, which keeps the three fields apart.
        line += (line.empty() && suffix[0] == 0 ? u"" : u"|") + std::u16string(text);
      }
      out.push_back(line);
    }
    return out;
  }
  std::u16string WorkingCopy(int i) {
    char16_t copy[260] = {};
    // The expected name comes from the same function the driver code offers for it, so the tests
    // don't fix how a working copy is named.
    MakeRsrName(s_, copy, Preset(i).c_str(), 260);
    return copy;
  }

  std::u16string ini_, list_, language_;
};

TEST_F(InstallPresets, MissingFilesAndCountsChangeNothing) {
  SetList({u"C:\\gone"});
  EXPECT_EQ(ImportInstallPresets(s_, 0), 0);  // no "DefaultRst"
  WriteDefaults(u"", {});
  EXPECT_EQ(ImportInstallPresets(s_, 0), 0);  // no "NumDeficonfiles"
  // The same file without a count gives 1 here but 0 through ImportInstallPresets above, so the
  // two results must not be treated as the same answer.
  EXPECT_EQ(ImportPresetFiles(kDefaults, language_.c_str(), PresetImport::Application, s_, 0, nullptr), 1);
  // A count of 0 that is present is a valid instruction with nothing to do, unlike a missing one.
  WriteDefaults(u"0", {});
  EXPECT_EQ(ImportInstallPresets(s_, 0), 1);
  // A missing file without extension stays listed.
  EXPECT_EQ(List(), (std::vector<std::u16string>{u"C:\\gone|user|"}));
}

TEST_F(InstallPresets, TheApplicationImportAddsNewPresetsButNeverTheFirst) {
  for (int i = 1; i <= 3; ++i) ASSERT_NO_FATAL_FAILURE(MakePreset(Preset(i), u"Inst" + W(std::to_string(i))));
  WriteDefaults(u"3", {Preset(1), Preset(2), Preset(3)});
  SetList({u"C:\\gone"});
  ASSERT_EQ(ImportInstallPresets(s_, 0), 1);
  // The user's entry keeps its place and the additions follow in file order. The list names the
  // working copies, not the preset files themselves.
  const std::vector<std::u16string> expect = {u"C:\\gone|user|", WorkingCopy(2) + u"|Inst2|Inst2 comment",
                                              WorkingCopy(3) + u"|Inst3|Inst3 comment"};
  EXPECT_EQ(List(), expect);
  // Listed working copies are recognised by the first 8 characters of their file name: nothing is added again.
  ASSERT_EQ(ImportInstallPresets(s_, 0), 1);
  EXPECT_EQ(List(), expect);
  // With 15 entries listed only one more fits.
  std::vector<std::u16string> full;
  // Presets 2 and 3 are both candidates again because SetList dropped their entries. 15 + 2 would
  // be 17, but the list ends at 16, so Inst2 gets in and Inst3 is left out.
  for (int i = 0; i < 15; ++i) full.push_back(u"C:\\user" + W(std::to_string(i)));
  SetList(full);
  ASSERT_EQ(ImportInstallPresets(s_, 0), 1);
  ASSERT_EQ(List().size(), 16u);
  EXPECT_EQ(List().back(), WorkingCopy(2) + u"|Inst2|Inst2 comment");
}

TEST_F(InstallPresets, InstallerModeCopiesThePresetsAndMarksTheFileDone) {
  for (int i = 1; i <= 2; ++i) {
    // The files are put only into the driver directory while the defaults file names C:\presets.
    // The test makes no file there itself, so finding one afterwards shows that the import copied
    // it.
    std::u16string inDriverDir = std::u16string(kDriverDir) + u"inst" + W(std::to_string(i)) + u".rsd";
    ASSERT_NO_FATAL_FAILURE(MakePreset(inDriverDir, u"Inst" + W(std::to_string(i))));
    IniWriteString(language_.c_str(), u"setname", (u"Inst" + W(std::to_string(i))).c_str(), inDriverDir.c_str());
  }
  WriteDefaults(u"2", {Preset(1), Preset(2)});
  const uint32_t flags = PresetImport::AddToList | PresetImport::CopyFiles | PresetImport::Filtered |
                         PresetImport::Installer;
  ASSERT_EQ(ImportPresetFiles(kDefaults, language_.c_str(), flags, s_, 0, nullptr), 1);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_TRUE(FileExists(Preset(i).c_str())) << i;
    EXPECT_TRUE(FileExists(WorkingCopy(i).c_str())) << i;
  }
  // Both presets are listed, so the first one is not skipped with these flags as it is in the
  // application import.
  EXPECT_EQ(List().size(), 2u);
  // The mark is written to the defaults file itself, in the language section, and not to the user
  // INI.
  EXPECT_EQ(IniGetInt(language_.c_str(), u"DrvInstPresetDone", 0, kDefaults), 1);
  // Deleting the working copies afterwards.
  ASSERT_EQ(ImportPresetFiles(kDefaults, language_.c_str(), PresetImport::DeleteCopies, s_, 0, nullptr), 1);
  EXPECT_FALSE(FileExists(WorkingCopy(1).c_str()));
}

// Keeps the message id from the last question. It is a global because the callback is a plain
// function without a context argument.
int g_asked = 0;
int Cancel(SettingsSession*, HWND, UINT id) {
  g_asked = static_cast<int>(id);
  return IDCANCEL;
}

TEST_F(InstallPresets, EntriesThatNoLongerFitAreDroppedAfterAsking) {
  ASSERT_NO_FATAL_FAILURE(MakePreset(Preset(1), u"Inst1"));
  WriteDefaults(u"1", {Preset(1)});
  // The listed working copy of an installer preset carries the watermark, which user files may not with the
  // tint-block interface on.
  const std::u16string copy = WorkingCopy(1);
  // The working copy is saved by hand, so the entry is already listed when the import first runs.
  ASSERT_EQ(SaveSettingsFile(s_, printer_, copy.c_str(), FileFlag::Preset), 1);
  IniWriteString(list_.c_str(), GetSettingName(s_, Setting::pdmFuncSelectWaterMark), u"1", copy.c_str());
  SetSetting(s_, Setting::pdmFunc2SelectTintBlockUI, 1);
  SetList({copy, u"C:\\gone"});
  // Starting from the current variant replaces only the question and keeps its other members.
  CoreVariant asking = CurrentVariant();
  asking.showWarningByIdAlt = Cancel;
  SetCoreVariant(&asking);
  // With 1 as second argument the import may ask. The answer is IDCANCEL, so it returns 0 and both
  // entries stay.
  EXPECT_EQ(ImportInstallPresets(s_, 1), 0);
  EXPECT_EQ(g_asked, static_cast<int>(kMessageDropPresets));
  EXPECT_EQ(List().size(), 2u);
  // The cancelling callback is still installed, so a question here would end in 0 again. The 1
  // shows that the entry was dropped without one.
  EXPECT_EQ(ImportInstallPresets(s_, 0), 1);  // not asked
  EXPECT_EQ(List(), (std::vector<std::u16string>{u"C:\\gone|user|"}));
}

TEST_F(InstallPresets, TestingAPresetLeavesTheSettingsAndTheChapterListAsTheyWere) {
  // A preset whose chapter list holds page 5.
  ASSERT_NO_FATAL_FAILURE(MakePreset(Preset(1), u"Chapters"));
  const std::u16string file = Preset(1);
  // The keys are written straight into the file, which leaves the session's own chapter list
  // alone. The file now holds one chapter, at page 5.
  for (const auto& [key, value] : {std::pair{u"wdmChapterMax", u"10"}, {u"wdmChapterNum", u"1"},
                                   {u"wdmChapterPage1", u"5"}, {u"wdmChapterKind1", u"1"}})
    IniWriteString(GetPrinterSection(s_), key, value, file.c_str());
  SetSetting(s_, Setting::wdmChapterMax, 10);
  SetSetting(s_, Setting::wdmChapterKind, 1);
  // The zero ends the list, so {3, 8, 0} makes two chapters.
  const int32_t pages[] = {3, 8, 0};
  ASSERT_EQ(ApplyChapterEntries(s_, nullptr, pages, 0, nullptr), 0);
  // Changed after the preset was saved, so that the session holds a value of its own that the test
  // restore has to leave standing.
  SetSetting(s_, Setting::dmOrientation, 2);
  EXPECT_EQ(IsPresetUsable(file.c_str(), s_), 1);
  EXPECT_EQ(GetSetting(s_, Setting::dmOrientation), 2u);
  EXPECT_EQ(GetSetting(s_, Setting::wdmChapterNum), 2u);
  ASSERT_NE(GetChapterEntry(s_, 1), nullptr);
  EXPECT_EQ(GetChapterEntry(s_, 0)->page, 3);
  EXPECT_EQ(GetChapterEntry(s_, 1)->page, 8);
  EXPECT_EQ(GetChapterEntry(s_, 2), nullptr);
  // A missing file also counts as usable, so a result of 1 does not prove that the file exists.
  EXPECT_EQ(IsPresetUsable(u"C:\\presets\\missing.rsd", s_), 1);
  // The same restore outside the test does load the preset's list.
  RestoreSettingsFile(s_, printer_, file.c_str(), FileFlag::Whole | FileFlag::Preset);
  ASSERT_NE(GetChapterEntry(s_, 0), nullptr);
  EXPECT_EQ(GetChapterEntry(s_, 0)->page, 5);
  EXPECT_EQ(GetSetting(s_, Setting::wdmChapterNum), 1u);
}

TEST_F(InstallPresets, BadInstallerFilesEndTheImportWithoutChange) {
  ASSERT_NO_FATAL_FAILURE(MakePreset(Preset(1), u"Inst1"));
  // Each row spoils one input and keeps the rest valid. Counts far too large are refused with 0,
  // while negative ones act like nothing to do and give 1. The long path has 11 + 290 + 4 = 305
  // characters, more than the 260 that WorkingCopy allows for a path.
  struct Case {
    const char* name;
    std::u16string count;
    std::vector<std::u16string> paths;
    std::u16string listCount;
    int expect;
  } cases[] = {
      {"count in the millions", u"99999999", {Preset(1)}, u"1", 0},
      {"negative count", u"-4", {Preset(1)}, u"1", 1},
      {"path of 300 characters", u"1", {u"C:\\presets\\" + std::u16string(290, u'a') + u".rsd"}, u"1", 0},
      {"name without a short extension", u"1", {u"C:\\presets\\inst1.preset"}, u"1", 0},
      {"list count in the millions", u"1", {Preset(1)}, u"99999999", 0},
      {"negative list count", u"1", {Preset(1)}, u"-3", 1},
  };
  for (const auto& c : cases) {
    // WriteDefaults only overwrites the keys it is given, so the file is removed to keep one row's
    // keys out of the next.
    DeleteFileForce(kDefaults);
    WriteDefaults(c.count, c.paths);
    SetList({u"C:\\gone"});
    // Must follow SetList, which stores the true count of 1.
    IniWriteString(list_.c_str(), u"Count", c.listCount.c_str(), ini_.c_str());
    EXPECT_EQ(ImportInstallPresets(s_, 0), c.expect) << c.name;
    if (c.expect == 0) {
      // A refused import has to leave even a nonsensical count as it was. The conversion narrows
      // character by character, which works because the counts hold only digits and a sign.
      EXPECT_EQ(IniGetInt(list_.c_str(), u"Count", 0, ini_.c_str()), std::stoi(std::string(c.listCount.begin(), c.listCount.end()))) << c.name;
    }
  }
}

}  // namespace
}  // namespace hlcs::test
