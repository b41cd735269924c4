// Settings bundles: time codes and names, the bundle a sheet's save writes and its delete removes, list files that
// name folders not ours, and the install-time distribution that never writes outside its folders.
#include <string>

#include "base/wide_text.h"
#include "hlcs/platform_test.h"
#include "setup/bundles.h"
#include "setup/driver_paths.h"
#include "setup/user_list_seeding.h"
#include "setup_fixture.h"
#include "storage/files.h"
#include "storage/identity.h"
#include "storage/ini.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

// The expected count is not the calendar's seconds since 1970, which would be 1797116731. It
// matches months of 31 days each: ((56 * 12 + 11) * 31 + 11) days plus 23:05:31. FormatTimeCode
// then writes it as six base-36 digits, where U is 30 and the last digit is 7.
TEST(BundleCodes, TimeCodesAndTheirSteps) {
  const SYSTEMTIME t{2026, 12, 6, 12, 23, 5, 31, 0};
  EXPECT_EQ(TimeCodeSeconds(t), 1830380731u);
  char16_t code[kTimeCodeChars];
  FormatTimeCode(TimeCodeSeconds(t), code);
  EXPECT_EQ(std::u16string(code), u"U9RET7");
  struct Case {
    // Z is the highest digit, so adding one to it carries to the left, and ZZZZZZ wraps to 000000.
    // Decrementing must undo each step, including the wrap back.
    const char16_t *from, *up;
  } const cases[] = {{u"00000Z", u"000010"}, {u"000009", u"00000A"}, {u"ZZZZZZ", u"000000"}, {u"0ZZZZZ", u"100000"}};
  for (const Case& c : cases) {
    // Both functions edit the six characters in place, so each case works on its own copy.
    std::u16string v = c.from;
    IncrementBackupCode(v.data());
    EXPECT_EQ(v, c.up) << std::string(c.from, c.from + 6);
    DecrementBackupCode(v.data());
    EXPECT_EQ(v, c.from);
  }
}

TEST(BundleCodes, IndexCharactersAreDistinctValidFileNameCharacters) {
  std::u16string seen;
  for (int i = 0; i < kMaxBundleQualityFiles; ++i) {
    const char16_t c = BundleIndexChar(i);
    ASSERT_NE(c, 0) << i;
    EXPECT_EQ(std::u16string(u"\\/:*?\"<>|.[]").find(c), std::u16string::npos) << i;
    // Windows file names ignore case by default, so two indexes differing just in case would name
    // the same file. Folding a to A before the search catches that.
    const char16_t folded = c >= u'a' && c <= u'z' ? c - 32 : c;
    EXPECT_EQ(seen.find(folded), std::u16string::npos) << i;
    seen += folded;
  }
  EXPECT_EQ(BundleIndexChar(9), u'9');
  EXPECT_EQ(BundleIndexChar(10), u'A');
  EXPECT_EQ(BundleIndexChar(35), u'Z');
  // Zero marks an index outside the range, at either end.
  EXPECT_EQ(BundleIndexChar(kMaxBundleQualityFiles), 0);
  EXPECT_EQ(BundleIndexChar(-1), 0);
}

// Each test runs with seeded user lists, an existing C:\dir to save into and a fixed local time.
// The fixed time makes the time code and the bundle folder's name predictable, so the tests can
// spell out full paths.
class Bundles : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    ini_ = UserIniWithFolder(s_);
    section_ = GetPrinterSectionOfInfo(s_);
    ASSERT_EQ(SeedUserLists(ini_.c_str(), GetModelIniPathEx(s_, nullptr), s_, nullptr), 1);
    CreateDirectoryW(u"C:\\dir", nullptr);
    const SYSTEMTIME t{2026, 12, 6, 12, 23, 5, 31, 0};
    HlcsSetLocalTime(&t);
  }
  void TearDown() override {
    // Lifts the fixed time, which is set through a global call and would otherwise outlast this
    // test.
    HlcsSetLocalTime(nullptr);
    SetupTest::TearDown();
  }
  static std::u16string Get(const std::u16string& ini, const char16_t* section, const char16_t* key) {
    char16_t text[260] = {};
    IniGetString(section, key, u"<none>", text, 260, ini.c_str());
    return text;
  }
  // Some cases pass a null value for a key that has to be absent.
  static void Put(const std::u16string& ini, const char16_t* section, const char16_t* key, const char16_t* value) {
    IniWriteString(section, key, value, ini.c_str());
  }
  // The user the test runs as, and a name in capitals.
  static std::u16string User() {
    char16_t name[257] = {};
    DWORD chars = 257;
    return GetUserNameW(name, &chars) ? name : u"";
  }
  static std::u16string Upper(std::u16string text) {
    for (char16_t& c : text)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return text;
  }
  // A preset or quality settings file with the printer's section, entered in the list under key.
  void AddListFile(const char16_t* key, const std::u16string& path, const char16_t* name) {
    Put(path, section_.c_str(), u"RstVersion", u"322");
    // Mark carries the entry's name into the file, so a copy in the bundle can be traced back to
    // the list entry it came from.
    Put(path, section_.c_str(), u"Mark", name);
    Put(ini_, section_.c_str(), key, path.c_str());
    Put(ini_, section_.c_str(), (std::u16string(key) + u"Name").c_str(), name);
  }
  std::u16string ini_, section_;
  // The fixed time as fourteen digits, 2026-12-12 23:05:31, followed by the base name of
  // C:\dir\name.rst.
  const std::u16string folder_ = u"C:\\_hlcs\\hlcs\\20261212230531name";
};

TEST_F(Bundles, ASheetSaveWritesTheBundleAndItsDeleteRemovesIt) {
  AddListFile(u"PresetList0", u"C:\\_hlcs\\p0.rst", u"First");
  AddListFile(u"PresetList1", u"C:\\_hlcs\\p1.rst", u"Second");
  // A section besides the printer's own, to show that it is carried into the bundle as well.
  Put(u"C:\\_hlcs\\p0.rst", u"condition", u"a", u"1");
  Put(ini_, section_.c_str(), u"Count", u"2");
  AddListFile(u"QualityList0", u"C:\\_hlcs\\q0.rst", u"Fine");
  Put(ini_, section_.c_str(), u"QualityCount", u"1");

  ASSERT_EQ(SaveSettingsFileWithBundle(s_, u"C:\\dir\\name.rst"), 1);
  // The fixed time gives the code U9RET7. The two presets use it with index 0 and 1, and the
  // quality file uses the next code, U9RET8, starting again at index 0.
  const std::u16string main = folder_ + u"\\TU9RET71.rsb";
  EXPECT_EQ(Get(main, u"us", u"NumDeficonfiles"), u"2");
  // List keys count from 0 but bundle keys from 1, so PresetList1 turns up as Deficonfiles2.
  EXPECT_EQ(Get(main, u"us", u"Deficonfiles2"), u"%sysdir%TU9RET71.rsd");
  EXPECT_EQ(Get(main, u"us", u"NumDefqualityfiles"), u"1");
  EXPECT_EQ(Get(main, u"us", u"Defqualityfiles1"), u"%sysdir%TU9RET80.rsq");
  EXPECT_EQ(Get(main, u"us", u"FreeSizeCount"), u"10");
  EXPECT_EQ(Get(main, u"us", u"RstVersion"), u"322");
  EXPECT_EQ(Get(main, u"ScenarioInstallData", u"DriverType"), u"HLCS");
  EXPECT_EQ(Get(main, u"ScenarioInstallData", u"DefaultRstName"), u"C:\\dir\\name.rst");
  EXPECT_EQ(Get(main, u"ScenarioInstallData", u"SavedBy"), User());
  EXPECT_NE(Get(main, u"FreeSize0us", u"wdmFreeSizeWidth"), u"<none>");
  const std::u16string rsd = folder_ + u"\\TU9RET70.rsd";
  // The source file holds Mark under the printer's section; the bundle's copy holds it under us,
  // and the list name is added as setname, or as qualityname for a quality file.
  EXPECT_EQ(Get(rsd, u"us", u"Mark"), u"First");
  EXPECT_EQ(Get(rsd, u"us", u"setname"), u"First");
  EXPECT_EQ(Get(rsd, u"condition", u"a"), u"1");
  EXPECT_EQ(Get(folder_ + u"\\TU9RET71.rsd", u"us", u"setname"), u"Second");
  EXPECT_EQ(Get(folder_ + u"\\TU9RET80.rsq", u"us", u"qualityname"), u"Fine");
  const std::u16string list = u"C:\\dir\\name.lst";
  EXPECT_EQ(Get(list, u"ScenarioInstallData", u"TALVOHLCSDriverFileList"), u"1");
  // The list file beside the settings file points at the main bundle file, and deleting finds the
  // bundle through this entry.
  EXPECT_EQ(Get(list, u"ScenarioInstallData", u"DefaultRst"), main);
  EXPECT_EQ(Get(list, u"ScenarioInstallData", u"OtherFiles3"), folder_ + u"\\TU9RET80.rsq");
  EXPECT_EQ(Get(u"C:\\dir\\name.rst", u"ScenarioInstallData", u"DrvInst"), std::u16string(GetDriverName(s_)));

  ASSERT_EQ(DeleteSettingsFileWithBundle(s_, u"C:\\dir\\name.rst"), 1);
  EXPECT_FALSE(FileExists(u"C:\\dir\\name.rst"));
  EXPECT_FALSE(FileExists(list.c_str()));
  // The folder itself can go because the bundle's own files were all it held.
  EXPECT_EQ(GetFileAttributesW(folder_.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Bundles, AFailedExportLeavesNoBundleFolder) {
  // Count promises one preset, but no PresetList0 entry exists, so the export cannot finish. The
  // save still returns 1; what must not remain is a half-written folder or a list pointing to it.
  Put(ini_, section_.c_str(), u"Count", u"1");  // a preset without a file
  ASSERT_EQ(SaveSettingsFileWithBundle(s_, u"C:\\dir\\name.rst"), 1);
  EXPECT_EQ(GetFileAttributesW(folder_.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(FileExists(u"C:\\dir\\name.lst"));
}

TEST_F(Bundles, ListsNotOursDeleteNothing) {
  CreateDirectoryW(u"C:\\victim", nullptr);
  CreateDirectoryW(u"C:\\_hlcs\\hlcs", nullptr);
  CreateDirectoryW(folder_.c_str(), nullptr);
  const char16_t* victims[] = {u"C:\\victim\\T0000001.rsb", u"C:\\dir\\keep.txt", u"C:\\_hlcs\\hlcs\\T0000001.rsb"};
  for (const char16_t* v : victims) Put(v, u"x", u"y", u"1");
  // Each target breaks one rule: outside the data folder, empty, a bare name, directly in the
  // bundle root, climbing out with .. to the first victim, a folder with x where the fourteenth
  // digit belongs, or a file name that is not a bundle's. The last case has an acceptable path but
  // a list without its mark.
  struct Case {
    const char16_t* mark;
    std::u16string defaultRst;
  } const cases[] = {
      {u"1", u"C:\\victim\\T0000001.rsb"},
      {u"1", u""},
      {u"1", u"keep.txt"},
      {u"1", u"C:\\_hlcs\\hlcs\\T0000001.rsb"},
      {u"1", folder_ + u"\\..\\..\\..\\victim\\T0000001.rsb"},
      {u"1", u"C:\\_hlcs\\hlcs\\2026121223053x\\T0000001.rsb"},
      {u"1", folder_ + u"\\keep.txt"},
      {nullptr, folder_ + u"\\T0000001.rsb"},
  };
  // The target of the last case really exists, so its survival is due to the missing mark.
  Put(folder_ + u"\\T0000001.rsb", u"x", u"y", u"1");
  for (const Case& c : cases) {
    Put(u"C:\\dir\\name.lst", u"ScenarioInstallData", u"TALVOHLCSDriverFileList", c.mark);
    Put(u"C:\\dir\\name.lst", u"ScenarioInstallData", u"DefaultRst", c.defaultRst.c_str());
    // 0 means the list names no bundle to delete, as opposed to -1 below for a bundle that belongs
    // to someone else.
    EXPECT_EQ(DeleteBundle(u"C:\\dir\\name.rst", s_), 0) << std::string(c.defaultRst.begin(), c.defaultRst.end());
    EXPECT_TRUE(FileExists(u"C:\\dir\\name.lst"));
    for (const char16_t* v : victims) EXPECT_TRUE(FileExists(v));
    EXPECT_TRUE(FileExists((folder_ + u"\\T0000001.rsb").c_str()));
  }
  // A bundle of the data folder is the settings file's and the user's that saved it: another's is refused, as is
  // one that does not say who saved it.
  const std::u16string bundleMain = folder_ + u"\\T0000001.rsb";
  // From here the mark and the path are both acceptable, which leaves the bundle's own
  // DefaultRstName and SavedBy to decide.
  Put(u"C:\\dir\\name.lst", u"ScenarioInstallData", u"TALVOHLCSDriverFileList", u"1");
  Put(u"C:\\dir\\name.lst", u"ScenarioInstallData", u"DefaultRst", bundleMain.c_str());
  Put(u"C:\\dir\\name.rst", u"x", u"y", u"1");
  // Both values must be present and match. The user's name with an x appended guards against
  // comparing just the beginning, and the same file name in another folder against comparing less
  // than the full path.
  const struct {
    const char16_t* savedWith;
    std::u16string savedBy;
  } others[] = {{u"C:\\dir\\name.rst", u"alice"}, {u"C:\\other\\name.rst", User()}, {u"C:\\dir\\name.rst", u""},
                {u"C:\\dir\\name.rst", User() + u"x"},  {nullptr, User()}};
  for (const auto& o : others) {
    Put(bundleMain, u"ScenarioInstallData", u"DefaultRstName", o.savedWith);
    Put(bundleMain, u"ScenarioInstallData", u"SavedBy", o.savedBy.empty() ? nullptr : o.savedBy.c_str());
    EXPECT_EQ(DeleteBundle(u"C:\\dir\\name.rst", s_), -1) << U8(o.savedBy);
    // The refusal stops the whole deletion: the settings file and its list stay too, not just the
    // bundle.
    EXPECT_EQ(DeleteSettingsFileWithBundle(s_, u"C:\\dir\\name.rst"), 0) << U8(o.savedBy);
    for (const char16_t* kept : {u"C:\\dir\\name.rst", u"C:\\dir\\name.lst", bundleMain.c_str()})
      EXPECT_TRUE(FileExists(kept)) << U8(kept);
  }
  // Ours, names compared as Windows compares them: the bundle's files go, a foreign file and so the folder stay.
  Put(bundleMain, u"ScenarioInstallData", u"DefaultRstName", u"c:\\DIR\\name.RST");
  Put(bundleMain, u"ScenarioInstallData", u"SavedBy", Upper(User()).c_str());
  Put(folder_ + u"\\other.txt", u"x", u"y", u"1");
  // Returns 1 even though the folder remains, since the bundle's own file and the list are gone.
  EXPECT_EQ(DeleteBundle(u"C:\\dir\\name.rst", s_), 1);
  EXPECT_FALSE(FileExists((folder_ + u"\\T0000001.rsb").c_str()));
  EXPECT_TRUE(FileExists((folder_ + u"\\other.txt").c_str()));
  EXPECT_FALSE(FileExists(u"C:\\dir\\name.lst"));
  // No list: nothing to do.
  EXPECT_EQ(DeleteBundle(u"C:\\dir\\name.rst", s_), 0);
}

TEST_F(Bundles, DistributionWritesOnlyPlainNamesOfTheDataFolderOrDriverDirectory) {
  const std::u16string driverDir = GetDriverDirOfInfo(s_, nullptr);
  const std::u16string bundle = driverDir + u"setup.rsb", source = driverDir + u"source.rsd";
  Put(GetModelIniPathEx(s_, nullptr), u"us", u"DefaultRst", u"setup.rsb");
  // Entry 0 names the source to copy from, and entries 1 to 6 name the targets, so the count of 6
  // leaves the source out.
  Put(bundle, u"us", u"Deficonfiles0", u"source.rsd");
  // The first two are accepted: %sysdir% leads to the data folder and a bare name to the driver
  // directory. The other four carry a path of their own and must be refused.
  const char16_t* targets[] = {u"%sysdir%good.rsd", u"drv.rsd", u"..\\evil.rsd", u"C:\\dir\\evil.rsd",
                               u"%sysdir%sub\\evil.rsd", u"%sysdir%..\\evil.rsd"};
  Put(bundle, u"us", u"NumDeficonfiles", u"6");
  for (int u = 1; u <= 6; ++u) {
    Put(bundle, u"us", (u"Deficonfiles" + std::u16string(1, char16_t(u'0' + u))).c_str(), targets[u - 1]);
  }
  // The source keeps a pair of sections per target, with the target's file name appended:
  // conditiongood.rsd becomes condition in good.rsd. evil.rsd gets sections too, so it is not
  // skipped for lack of content.
  for (const char16_t* name : {u"good.rsd", u"drv.rsd", u"evil.rsd"}) {
    Put(source, (u"condition" + std::u16string(name)).c_str(), u"c", name);
    Put(source, (u"us" + std::u16string(name)).c_str(), u"l", name);
  }
  Put(bundle, u"us", u"Defqualityfiles0", u"source.rsd");
  // A negative count must neither start a copy loop nor make the distribution fail.
  Put(bundle, u"us", u"NumDefqualityfiles", u"-5");
  // With the subfolder in place a write to it could succeed, so the file's absence shows that the
  // name was refused.
  CreateDirectoryW(u"C:\\_hlcs\\sub", nullptr);
  // Refused targets are passed over without failing the call, and the good ones are still written.
  ASSERT_EQ(DistributeBundleSections(s_), 1);
  EXPECT_EQ(Get(u"C:\\_hlcs\\good.rsd", u"condition", u"c"), u"good.rsd");
  EXPECT_EQ(Get(u"C:\\_hlcs\\good.rsd", u"us", u"l"), u"good.rsd");
  EXPECT_EQ(Get(driverDir + u"drv.rsd", u"condition", u"c"), u"drv.rsd");
  for (const char16_t* evil : {u"C:\\dir\\evil.rsd", u"C:\\_hlcs\\sub\\evil.rsd", u"C:\\evil.rsd"})
    EXPECT_FALSE(FileExists(evil)) << std::string(evil, evil + WideLength(evil));
}

}  // namespace
}  // namespace hlcs::test
