// Per-user repairs: the terminal-server preset correction and its outcomes, the LocalAppDataLow migration that runs
// once per part and takes only plain names from the old folder, and the batch presets brought to a user.
#include <string>

#include "base/memory.h"
#include "hlcs/platform_test.h"
#include "setup/data_folder.h"
#include "setup/driver_paths.h"
#include "setup/plain_names.h"
#include "setup/user_repairs.h"
#include "setup_fixture.h"
#include "storage/files.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_info.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

// Runs the per-user repairs against real INI files in two folders, the user's own and the shared
// one, and reads the results back. SetUp asks for both INI paths and creates both folders, so a
// test only seeds keys with Set, calls a repair and compares with Key. The INI files are the
// shared state: inside a test each step builds on the keys left by the steps before it, so the
// order of the calls matters.
class UserRepairs : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // The fixture owns this block; TearDown gives it back with FreeMem.
    info_ = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer_, 2));
    ASSERT_NE(info_, nullptr);
    char16_t path[kPathChars] = {};
    // The third argument picks the INI: 1 gives the user's, 0 the shared one.
    ASSERT_TRUE(GetPrinterSettingsIniPath(path, 0, 1, printer_, info_));
    userIni_ = path;
    // The folder is cut before the last backslash, so tests add their own, as in userFolder_ +
    // "\\p0.rst".
    userFolder_ = userIni_.substr(0, userIni_.rfind(u'\\'));
    ASSERT_TRUE(GetPrinterSettingsIniPath(path, 0, 0, printer_, info_));
    sharedIni_ = path;
    sharedFolder_ = sharedIni_.substr(0, sharedIni_.rfind(u'\\'));
    // If both paths led to one folder, a preset moved from shared to own would look the same as
    // one left alone. Case is folded because Windows paths ignore it.
    ASSERT_NE(Folded(userFolder_), Folded(sharedFolder_));
    CreateFolderTree(userFolder_);
    CreateFolderTree(sharedFolder_);
    section_ = u"Office HLCS 1";
  }
  void TearDown() override {
    FreeMem(info_);
    ForgetPlatformAnswers();  // a test may have switched per-user mode on
    SetupTest::TearDown();
  }
  static std::u16string Folded(std::u16string s) {
    for (char16_t& c : s)
      if (c >= u'A' && c <= u'Z') c += 32;
    return s;
  }
  // Creates the parents first, as CreateDirectoryW makes one level at a time. The scan starts
  // behind the "C:\" root: for C:\a\b it creates C:\a at index 4 and C:\a\b at the end. A folder
  // that exists already makes the call fail, which is ignored on purpose.
  static void CreateFolderTree(const std::u16string& folder) {
    for (size_t i = 3; i <= folder.size(); ++i)
      if (i == folder.size() || folder[i] == u'\\') CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
  }
  // The fallback text keeps a missing key apart from a key stored with an empty value.
  std::u16string Key(const std::u16string& ini, const std::u16string& section, const char16_t* key) {
    char16_t v[kPathChars] = {};
    IniGetString(section.c_str(), key, u"<absent>", v, kPathChars, ini.c_str());
    return v;
  }
  void Set(const std::u16string& ini, const std::u16string& section, const char16_t* key, const std::u16string& v) {
    IniWriteString(section.c_str(), key, v.c_str(), ini.c_str());
  }

  PRINTER_INFO_2W* info_ = nullptr;
  std::u16string userIni_, userFolder_, sharedIni_, sharedFolder_, section_;
};

// Walks one INI through its states, each Set adding to the last: no file, no Count, a Count, then
// the done mark. The mark wins although Count is still 2.
TEST_F(UserRepairs, TsCorrectionOutcomes) {
  EXPECT_EQ(NeedsTsIniCorrection(printer_, nullptr), kTsNothing);
  EXPECT_EQ(NeedsTsIniCorrection(printer_, info_), kTsFirstUse);  // no user INI yet
  Set(userIni_, section_, u"Other", u"1");
  EXPECT_EQ(NeedsTsIniCorrection(printer_, info_), kTsFirstUse);  // no Count
  Set(userIni_, section_, u"Count", u"2");
  EXPECT_EQ(NeedsTsIniCorrection(printer_, info_), kTsNeeded);
  Set(userIni_, section_, u"TSIniCorrectDone", u"1");
  EXPECT_EQ(NeedsTsIniCorrection(printer_, info_), kTsNothing);
}

// Entry 0 lies in the shared folder and must be copied and repointed; entry 1 is in the user's
// folder already and must stay as it is.
TEST_F(UserRepairs, TsCorrectionMovesSharedEntries) {
  const std::u16string shared = sharedFolder_ + u"\\p0.rst", own = userFolder_ + u"\\p1.rst";
  WriteWindowsFile(shared, "[Office HLCS 1]\r\na=1\r\n[condition]\r\nc=1\r\n[disable]\r\nd=1\r\n[other]\r\no=1\r\n");
  Set(userIni_, section_, u"Count", u"2");
  Set(userIni_, section_, u"PresetList0", shared);
  Set(userIni_, section_, u"PresetList0Name", u"Zero");
  Set(userIni_, section_, u"PresetList1", own);
  Set(userIni_, section_, u"PresetList1Name", u"One");
  // Success is reported as kTsNothing, the same answer the check gives once nothing is left to
  // correct.
  EXPECT_EQ(CorrectTsIniPresets(printer_, info_), kTsNothing);
  const std::u16string moved = userFolder_ + u"\\p0.rst";
  EXPECT_EQ(Key(userIni_, section_, u"PresetList0"), moved);
  EXPECT_EQ(Key(moved, section_, u"a"), u"1");
  EXPECT_EQ(Key(moved, u"condition", u"c"), u"1");
  EXPECT_EQ(Key(moved, u"disable", u"d"), u"1");
  EXPECT_EQ(Key(moved, u"other", u"o"), u"<absent>");  // only the preset's sections, not the file
  EXPECT_EQ(Key(userIni_, section_, u"PresetList1"), own);
  // The user's own job-merge and preview folders, and the done mark.
  EXPECT_EQ(Key(userIni_, section_, u"DrvDefJobMergePath"), userFolder_ + u"\\TMP");
  EXPECT_EQ(Key(userIni_, section_, u"DrvDefPreviewPath"), userFolder_ + u"\\PREVIEW");
  EXPECT_EQ(Key(userIni_, section_, u"TSIniCorrectDone"), u"1");

  // A missing name gives up, even after earlier entries were moved.
  Set(userIni_, section_, u"PresetList0", shared);
  // Writing a null value removes the key, which is different from storing an empty name.
  IniWriteString(section_.c_str(), u"PresetList1Name", nullptr, userIni_.c_str());
  // The done mark from the first run is still set, yet entry 0 is moved again. The mark is
  // honoured by NeedsTsIniCorrection, not by this function, so a caller has to ask first.
  EXPECT_EQ(CorrectTsIniPresets(printer_, info_), kTsFirstUse);
  EXPECT_EQ(Key(userIni_, section_, u"PresetList0"), moved);
}

TEST_F(UserRepairs, TsCorrectionTakesOnlyPlainNames) {
  EXPECT_TRUE(IsPlainFileName(u"a.rst"));
  for (const char16_t* bad : {u"", u".", u"..", u"a/b", u"c:x", u"a\\b"}) EXPECT_FALSE(IsPlainFileName(bad));
  Set(userIni_, section_, u"Count", u"1");
  // The part behind the last backslash is "..", which joined to the user's folder would name its
  // parent. The entry must therefore stay untouched.
  Set(userIni_, section_, u"PresetList0", sharedFolder_ + u"\\..");
  Set(userIni_, section_, u"PresetList0Name", u"Up");
  CorrectTsIniPresets(printer_, info_);
  EXPECT_EQ(Key(userIni_, section_, u"PresetList0"), sharedFolder_ + u"\\..");
}

// Adds a filled old folder below LocalAppDataLow. Its INI has a printer section and a language
// section [us], which are migrated separately, and DefaultRst leads to a second file listing
// further files to bring along.
class LocalLow : public UserRepairs {
 protected:
  void SetUp() override {
    UserRepairs::SetUp();
    char16_t low[kPathChars] = {};
    ASSERT_TRUE(GetLocalAppDataLowFolder(low, kPathChars));
    old_ = std::u16string(low) + u"\\_hlcs";
    CreateFolderTree(old_);
    oldIni_ = old_ + u"\\TV15D170.ini";
    const std::string o = U8(old_);
    WriteWindowsFile(old_ + u"\\p0.rst", "[Office HLCS 1]\r\na=1\r\n[disable]\r\nd=1\r\n");
    WriteWindowsFile(old_ + u"\\fav.rsd", "preset");
    WriteWindowsFile(old_ + u"\\plain.rsd", "preset");
    // The two folder entries differ on purpose: TMP lies directly in the old folder and can be
    // rebased, while the preview path climbs out through ".." and must be kept as written.
    WriteWindowsFile(oldIni_, "[Office HLCS 1]\r\nCount=1\r\nPresetList0=" + o + "\\p0.rst\r\nPresetList0Name=P\r\n"
                              "DrvDefJobMergePath=" + o + "\\TMP\r\nDrvDefPreviewPath=" + o + "\\..\\x\r\n"
                              "DefaultRst=" + o + "\\def.rsb\r\n"
                              "[us]\r\nStampCount=1\r\nk=old\r\n[Stamp0us]\r\ns=1\r\n[PrinterInformation]\r\ni=1\r\n");
    // Three forms of a listed file: a plain name behind %sysdir%, a name without that prefix, and
    // a prefixed name that climbs out. Just the first one is copied.
    WriteWindowsFile(old_ + u"\\def.rsb", "[us]\r\nNumDeficonfiles=3\r\nDeficonfiles1=%sysdir%fav.rsd\r\n"
                                          "Deficonfiles2=plain.rsd\r\nDeficonfiles3=%sysdir%..\\escape.rsd\r\n");
    // The climbing name needs a real source file, or the checks that it was not copied would pass
    // merely because there was nothing to copy.
    WriteWindowsFile(old_ + u"\\..\\escape.rsd", "x");
  }
  std::u16string old_, oldIni_;
};

// Runs the migration three times: with everything due, with nothing due, and with one part due.
// Each part has its own LocalLowCorrectDone mark, in the printer's section and in [us].
TEST_F(LocalLow, MigratesOnce) {
  ASSERT_EQ(CorrectLocalLowIni(printer_, info_), 1);
  EXPECT_EQ(Key(userIni_, section_, u"PresetList0"), userFolder_ + u"\\p0.rst");
  EXPECT_EQ(Key(userFolder_ + u"\\p0.rst", u"disable", u"d"), u"1");
  EXPECT_EQ(Key(userIni_, section_, u"DrvDefJobMergePath"), userFolder_ + u"\\TMP");
  EXPECT_EQ(Key(userIni_, section_, u"DrvDefPreviewPath"), old_ + u"\\..\\x");  // not rebased through ".."
  EXPECT_EQ(Key(userIni_, u"Stamp0us", u"s"), u"1");
  EXPECT_EQ(Key(userIni_, u"PrinterInformation", u"i"), u"1");
  EXPECT_TRUE(FileExists((userFolder_ + u"\\fav.rsd").c_str()));
  EXPECT_FALSE(FileExists((userFolder_ + u"\\plain.rsd").c_str()));   // listed without %sysdir%
  EXPECT_FALSE(FileExists((userFolder_ + u"\\escape.rsd").c_str()));  // not a plain name
  EXPECT_FALSE(FileExists((userFolder_ + u"\\..\\escape.rsd").c_str()));
  EXPECT_EQ(Key(userIni_, section_, u"LocalLowCorrectDone"), u"1");
  EXPECT_EQ(Key(userIni_, u"us", u"LocalLowCorrectDone"), u"1");

  // Done: nothing is copied again.
  DeleteFileW((userFolder_ + u"\\fav.rsd").c_str());
  // The old INI still says k=old, so a second copy would show by overwriting this value.
  Set(userIni_, u"us", u"k", u"mine");
  // The answer is 1 here too, so it does not tell whether anything was copied.
  ASSERT_EQ(CorrectLocalLowIni(printer_, info_), 1);
  EXPECT_FALSE(FileExists((userFolder_ + u"\\fav.rsd").c_str()));
  EXPECT_EQ(Key(userIni_, u"us", u"k"), u"mine");

  // The language part due again: only it runs.
  Set(userIni_, u"us", u"LocalLowCorrectDone", u"0");
  // The printer part's mark is still 1. Had that part run again, this value would have become the
  // path of p0.rst.
  Set(userIni_, section_, u"PresetList0", u"kept");
  ASSERT_EQ(CorrectLocalLowIni(printer_, info_), 1);
  EXPECT_EQ(Key(userIni_, u"us", u"k"), u"old");
  EXPECT_EQ(Key(userIni_, section_, u"PresetList0"), u"kept");
  // The file deleted above is back, which shows that the listed files belong to the language part.
  EXPECT_TRUE(FileExists((userFolder_ + u"\\fav.rsd").c_str()));
}

TEST_F(UserRepairs, BatchPresetsToUser) {
  // Per-user mode: the batch file's settings reach the user's own INI.
  HlcsSetMachineValue("terminal_server", "1");
  // Answers about the platform are remembered, so the new machine value counts only after they are
  // dropped.
  ForgetPlatformAnswers();
  Set(sharedIni_, section_, u"DefaultRst", u"C:\\d.rsb");
  // The shared INI names no batch file yet, so DefaultRst arrives alone and BatchInstRst stays
  // absent.
  EXPECT_EQ(ApplyBatchPresetsToUser(printer_, info_, nullptr), 0);
  EXPECT_EQ(Key(userIni_, section_, u"DefaultRst"), u"C:\\d.rsb");
  EXPECT_EQ(Key(userIni_, section_, u"BatchInstRst"), u"<absent>");

  const std::u16string preset = sharedFolder_ + u"\\b0.rst";
  WriteWindowsFile(preset, "[Office HLCS 1]\r\na=1\r\n");
  // The batch file: a setting, a custom size and a stamp (the model's first, with its own text).
  const std::u16string batch = sharedFolder_ + u"\\batch.rsb";
  WriteWindowsFile(batch, "[us]\r\nRstVersion=322\r\nwdmChapterPage=1,5,9\r\nFreeSizeCount=1\r\nStampCount=1\r\n"
                          "[FreeSize0us]\r\nRstVersion=322\r\nwdmFreeSizeName=Card\r\nwdmFreeSizeWidth=5000\r\n"
                          "wdmFreeSizeLength=7000\r\nwdmFreeSizeTray=4\r\nwdmFreeSizeOrient=1\r\n");
  std::u16string stamp(4096, u'\0');
  // The section comes back as key=value strings, each ended by a null, with one more null at the
  // end. WritePrivateProfileSectionW takes the same form, so the buffer goes on unchanged.
  ASSERT_GT(GetPrivateProfileSectionW(u"Stamp0us", stamp.data(), 4096, GetModelIniPathEx(s_, nullptr)), 0u);
  ASSERT_TRUE(WritePrivateProfileSectionW(u"Stamp0us", stamp.c_str(), batch.c_str()));
  // Must follow the section write, which replaces the whole section. The changed text proves that
  // the user's stamp came from the batch file and not from the model.
  Set(batch, u"Stamp0us", u"wdmWmChar", u"BATCH");
  Set(sharedIni_, section_, u"BatchInstRst", batch);
  Set(sharedIni_, section_, u"Count", u"1");
  Set(sharedIni_, section_, u"PresetList0", preset);
  Set(sharedIni_, section_, u"PresetList0Name", u"Batch");
  EXPECT_EQ(ApplyBatchPresetsToUser(printer_, info_, nullptr), 0);
  EXPECT_EQ(Key(userIni_, section_, u"BatchInstRst"), batch);
  EXPECT_EQ(Key(userIni_, section_, u"Count"), u"1");
  EXPECT_EQ(Key(userIni_, section_, u"PresetList0"), userFolder_ + u"\\b0.rst");
  EXPECT_EQ(Key(userIni_, section_, u"PresetList0Name"), u"Batch");
  EXPECT_EQ(Key(userFolder_ + u"\\b0.rst", section_, u"a"), u"1");
  EXPECT_EQ(Key(userIni_, section_, u"wdmChapterPage"), u"1,5,9");
  EXPECT_EQ(Key(userIni_, u"FreeSize0us", u"wdmFreeSizeName"), u"Card");
  EXPECT_EQ(Key(userIni_, u"FreeSize0us", u"wdmFreeSizeWidth"), u"5000");
  EXPECT_EQ(Key(userIni_, u"Stamp0us", u"wdmWmChar"), u"BATCH");
  EXPECT_EQ(Key(userIni_, u"us", u"StampCount"), u"1");
  // The batch settings go to the user alone; the shared INI is read but does not receive them.
  EXPECT_EQ(Key(sharedIni_, section_, u"wdmChapterPage"), u"<absent>");
  // Without printer information the call still answers 0, so 0 alone does not prove that anything
  // was applied.
  EXPECT_EQ(ApplyBatchPresetsToUser(printer_, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace hlcs::test
