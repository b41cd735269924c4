// hlcs settings run as a process: settings by field name, changes and application requests merged through the
// DEVMODE, the choices block, whole-settings files saved (with their bundle), restored and deleted, errors.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "root_listing.h"
#include "sysroot_fixture.h"
#include "tool_runner.h"

namespace hlcs::test {
namespace {

class SettingsCommandTest : public SysRootTest {
 protected:
  void SetUp() override {
    ToolRun add = RunTool({"printer", "add", "Office"});
    ASSERT_EQ(0, add.code) << add.err;
  }
  static bool Has(const std::string& out, const std::string& line) {
    return out.rfind(line + "\n", 0) == 0 || out.find("\n" + line + "\n") != std::string::npos;
  }
};

TEST_F(SettingsCommandTest, ShowsEverySettingOrThoseNamed) {
  ToolRun all = RunTool({"settings", "Office"});
  ASSERT_EQ(0, all.code) << all.err;
  EXPECT_GT(std::count(all.out.begin(), all.out.end(), '\n'), 1000);
  for (const char* line : {"dmSize=220", "dmOrientation=1", "dmPaperSize=9", "pdmMachineID=138",
                           "wdmDriverVersion=9.00", "pdmHFFontName=Arial"})
    EXPECT_TRUE(Has(all.out, line)) << line;
  EXPECT_EQ(all.out.find("pdmFontTable="), std::string::npos);  // addresses are no settings to show

  ToolRun named = RunTool({"settings", "Office", "dmPaperSize", "pdmMachineID", "dmFormName"});
  EXPECT_EQ(0, named.code) << named.err;
  EXPECT_EQ("dmPaperSize=9\npdmMachineID=138\ndmFormName=A4\n", named.out);
}

TEST_F(SettingsCommandTest, ChangesGoThroughAMergeOfTheDevmode) {
  ToolRun merged = RunTool({"settings", "Office", "dmOrientation=2", "dmCopies=3"});
  ASSERT_EQ(0, merged.code) << merged.err;
  EXPECT_TRUE(Has(merged.out, "dmOrientation=2"));
  EXPECT_TRUE(Has(merged.out, "dmCopies=3"));
  EXPECT_TRUE(Has(merged.out, "pdmMachineID=138"));
  EXPECT_EQ(merged.out.find("wdmDriverVersion="), std::string::npos);  // only the DEVMODE's fields
  // The merge refuses what the model does not allow, and a private part of another machine.
  struct Case {
    const char* change;
    const char* field;
    const char* expect;
  } cases[] = {{"dmCopies=5000", "dmCopies", "dmCopies=1\n"},
               {"dmPaperSize=4000", "dmPaperSize", "dmPaperSize=9\n"},
               {"pdmMachineID=5", "pdmMachineID", "pdmMachineID=138\n"},
               {"dmCopies=0x10", "dmCopies", "dmCopies=16\n"}};
  for (const Case& c : cases) {
    ToolRun r = RunTool({"settings", "Office", c.change, c.field});
    EXPECT_EQ(0, r.code) << c.change << r.err;
    EXPECT_EQ(c.expect, r.out) << c.change;
  }
}

TEST_F(SettingsCommandTest, BadArgumentsAndUnknownPrintersHaveOneLineAndTheirExitCode) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* text;
  } cases[] = {
      {{"settings"}, 2, "needs a printer name"},
      {{"settings", "--all"}, 2, "unknown option"},
      {{"settings", "Office", "bogus"}, 2, "no setting named 'bogus'"},
      {{"settings", "Office", "bogus=1"}, 2, "no setting named 'bogus'"},
      {{"settings", "Office", "=1"}, 2, "names no setting"},
      {{"settings", "Office", "pdmFontTable"}, 2, "no setting named"},
      {{"settings", "Office", "wdmDriverVersion=1"}, 2, "not a field of the DEVMODE"},
      {{"settings", "Office", "dmCopies=two"}, 2, "not a number"},
      {{"settings", "Office", "dmCopies=99999999999"}, 2, "not a number"},
      {{"settings", "Nobody"}, 1, "no printer named 'Nobody'"},
  };
  for (const Case& c : cases) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(c.code, r.code) << c.text;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_EQ("", r.out) << c.text;
  }
}

// Replaces the value of a key line ("key=") of a settings file's text.
std::string WithValue(std::string text, const std::string& key, const std::string& value) {
  size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return text;
  at += key.size() + 2;
  text.replace(at, text.find('\r', at) - at, value);
  return text;
}

TEST_F(SettingsCommandTest, WholeSettingsFilesAreSavedAndRestoredWithWhatChanged) {
  const std::string saved = root_.Host("saved.rsd"), changed = root_.Host("changed.rsd");
  ToolRun save = RunTool({"settings", "Office", "--save", saved});
  ASSERT_EQ(0, save.code) << save.err;
  EXPECT_EQ("", save.out);
  const std::string text = ReadHostFile(saved);
  // The settings' section, after the bundle header a sheet's save writes into the file.
  ASSERT_NE(std::string::npos, text.find("[HLCS TV15C170]\r\nRstVersion=322\r\nRstMachine=138\r\n"));
  EXPECT_EQ(0u, text.find("[ScenarioInstallData]\r\n"));
  EXPECT_NE(text.find("\r\ndmPaperSize=9\r\n"), std::string::npos);

  WriteHostFile(changed, WithValue(WithValue(text, "dmCopies", "4"), "dmPaperSize", "11"));
  ToolRun restore = RunTool({"settings", "Office", "--restore", changed});
  ASSERT_EQ(0, restore.code) << restore.err;
  EXPECT_EQ(0u, restore.out.find("loaded\n"));
  EXPECT_TRUE(Has(restore.out, "dmCopies=4"));
  EXPECT_TRUE(Has(restore.out, "dmPaperSize=11"));
  EXPECT_FALSE(Has(restore.out, "dmOrientation=1"));  // unchanged settings are not shown

  // A file with only some of the keys loads; the rest keep their values.
  WriteHostFile(changed, "[HLCS TV15C170]\r\nRstVersion=322\r\nRstMachine=138\r\nRstLanguage=1\r\nRstOSKind=2\r\n"
                         "dmCopies=7\r\n");
  ToolRun part = RunTool({"settings", "Office", "--restore", changed});
  ASSERT_EQ(0, part.code) << part.err;
  EXPECT_EQ(0u, part.out.find("loaded (settings the file lacks kept their values)\n"));
  EXPECT_TRUE(Has(part.out, "dmCopies=7"));
}

TEST_F(SettingsCommandTest, AFileThatCannotBeLoadedOrIsRefusedExitsOneWithOneLine) {
  const std::string saved = root_.Host("saved.rsd"), other = root_.Host("other.rsd");
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  const std::string text = ReadHostFile(saved);
  WriteHostFile(other, WithValue(text, "RstMachine", "5"));
  WriteHostFile(root_.Host("empty.rsd"), "");
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* text;
  } cases[] = {
      {{"settings", "Office", "--restore", other}, 1, "saved for another model, language or version"},
      {{"settings", "Office", "--restore", root_.Host("missing.rsd")}, 1, "cannot read"},
      {{"settings", "Office", "--restore", root_.Host("empty.rsd")}, 1, "refused"},  // no header
      {{"settings", "Office", "--save", root_.Host("no/such/dir.rsd")}, 1, "cannot write"},
      {{"settings", "Office", "--save"}, 2, "needs one file"},
      {{"settings", "Office", "--restore", saved, "dmCopies"}, 2, "needs one file"},
      {{"settings", "Nobody", "--save", saved}, 1, "no printer named 'Nobody'"},
  };
  for (const Case& c : cases) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(c.code, r.code) << c.text;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_EQ("", r.out) << c.text;
  }
  // The refused file changed nothing.
  EXPECT_EQ("dmCopies=1\n", RunTool({"settings", "Office", "dmCopies"}).out);
}

}  // namespace
}  // namespace hlcs::test

namespace hlcs::test {
namespace {

TEST_F(SettingsCommandTest, PresetsAreListedAfterTheInstallerImport) {
  // Adding the printer ran its set-up, which imported the driver's default settings file: it holds no presets.
  ToolRun none = RunTool({"settings", "Office", "--presets"});
  EXPECT_EQ(0, none.code) << none.err;
  EXPECT_EQ("", none.out);
  EXPECT_EQ("", none.err);
  ToolRun extra = RunTool({"settings", "Office", "--presets", "x"});
  EXPECT_EQ(2, extra.code);
  EXPECT_NE(extra.err.find("--presets takes nothing else"), std::string::npos) << extra.err;
}

}  // namespace
}  // namespace hlcs::test

namespace hlcs::test {
namespace {

// The bundle folders of the data folder, by host path.
std::vector<std::string> BundleFolders(const TempSysRoot& root) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(root.Host("c/_hlcs/hlcs"), ec))
    if (e.is_directory()) out.push_back(e.path().filename().string());
  return out;
}

TEST_F(SettingsCommandTest, ASaveWritesTheBundleAndTheDeleteRemovesIt) {
  const std::string saved = root_.Host("name.rst"), list = root_.Host("name.lst");
  ToolRun save = RunTool({"settings", "Office", "--save", saved});
  ASSERT_EQ(0, save.code) << save.err;
  const std::string text = ReadHostFile(list);
  EXPECT_NE(text.find("TALVOHLCSDriverFileList=1"), std::string::npos) << text;
  const std::vector<std::string> folders = BundleFolders(root_);
  ASSERT_EQ(1u, folders.size());
  EXPECT_EQ(18u, folders[0].size());  // 14 time digits and the file's name
  EXPECT_EQ("name", folders[0].substr(14));
  EXPECT_NE(ReadHostFile(saved).find("DriverType=HLCS"), std::string::npos);
  // The bundle's main file, saved under the language's section first, carries the printer's chapter limits from
  // its settings INI as the plain file does.
  std::string main;
  for (const auto& e : std::filesystem::directory_iterator(root_.Host("c/_hlcs/hlcs/" + folders[0])))
    if (e.path().extension() == ".rsb") main = ReadHostFile(e.path().string());
  for (const std::string& text : {main, ReadHostFile(saved)}) {
    EXPECT_NE(text.find("\nwdmChapterMax=30\r\n"), std::string::npos);
    EXPECT_NE(text.find("\nwdmChapterTrayMax=3\r\n"), std::string::npos);
  }

  ToolRun del = RunTool({"settings", "Office", "--delete", saved});
  ASSERT_EQ(0, del.code) << del.err;
  EXPECT_FALSE(std::filesystem::exists(saved));
  EXPECT_FALSE(std::filesystem::exists(list));
  EXPECT_TRUE(BundleFolders(root_).empty());
}

// A bundle is the settings file's and the user's that saved it: a user who is no administrator cannot delete
// another's, neither through a list file of their own naming it nor through the other's settings file. Nothing
// of the machine changes then; the owner deletes it.
TEST_F(SettingsCommandTest, AnotherUsersBundleIsNotDeleted) {
  const std::vector<std::pair<std::string, const char*>> alice = {{"HLCS_USER", "alice"}},
                                                         bob = {{"HLCS_USER", "bob"}, {"HLCS_ADMIN", "0"}};
  ToolRun saved = RunTool({"settings", "Office", "--save", root_.Host("alice.rst")}, alice);
  ASSERT_EQ(0, saved.code) << saved.err;
  ToolRun own = RunTool({"settings", "Office", "--save", root_.Host("bob.rst")}, bob);
  ASSERT_EQ(0, own.code) << own.err;
  ASSERT_EQ(2u, BundleFolders(root_).size());
  // Three lines naming alice's bundle, beside a file of bob's.
  const std::string list = ReadHostFile(root_.Host("alice.lst"));
  const size_t at = list.find("DefaultRst=");
  ASSERT_NE(at, std::string::npos);
  WriteHostFile(root_.Host("x.lst"), "[ScenarioInstallData]\r\nTALVOHLCSDriverFileList=1\r\n" +
                                         list.substr(at, list.find('\n', at) + 1 - at));
  WriteHostFile(root_.Host("x.rst"), "bob's\r\n");
  for (const char* file : {"x.rst", "alice.rst"}) {
    SCOPED_TRACE(file);
    const std::string before = RootListing(root_.path());
    ToolRun del = RunTool({"settings", "Office", "--delete", root_.Host(file)}, bob);
    EXPECT_EQ(1, del.code);
    EXPECT_NE(del.err.find("names a bundle that is not yours to delete; nothing is deleted"), std::string::npos)
        << del.err;
    EXPECT_EQ(RootListing(root_.path()), before);
  }
  ToolRun mine = RunTool({"settings", "Office", "--delete", root_.Host("alice.rst")}, alice);
  ASSERT_EQ(0, mine.code) << mine.err;
  EXPECT_FALSE(std::filesystem::exists(root_.Host("alice.lst")));
  EXPECT_EQ(1u, BundleFolders(root_).size());
}

TEST_F(SettingsCommandTest, RequestsAreMergedAndTheChoicesShown) {
  // Duplex 3 (on, type 2) and paper code 2 (A4) with the valid mark.
  std::string hex(64, '0');
  hex.replace(2, 2, "01");
  hex.replace(4, 2, "03");
  hex.replace(26, 2, "02");
  ToolRun merged = RunTool({"settings", "Office", "--request", hex});
  ASSERT_EQ(0, merged.code) << merged.err;
  EXPECT_TRUE(Has(merged.out, "pdmFuncSelectDuplex=1")) << merged.out.substr(0, 400);
  // The sample model binds on the left (3) or the top (1) only: type 2 (right) has no option there and the merge
  // repairs it to the model's default; code 2 asks for the top, which it offers.
  EXPECT_TRUE(Has(merged.out, "pdmDuplexType=3"));
  hex.replace(4, 2, "02");
  ToolRun top = RunTool({"settings", "Office", "--request", hex});
  ASSERT_EQ(0, top.code) << top.err;
  EXPECT_TRUE(Has(top.out, "pdmDuplexType=1")) << top.out.substr(0, 400);
  EXPECT_TRUE(Has(top.out, "dmDuplex=3"));
  ToolRun bad = RunTool({"settings", "Office", "--request", "01"});
  EXPECT_EQ(2, bad.code);
  ToolRun choices = RunTool({"settings", "Office", "--choices"});
  ASSERT_EQ(0, choices.code) << choices.err;
  ASSERT_EQ(65u, choices.out.size());
  EXPECT_EQ("03", choices.out.substr(6, 2));   // byte 3
  EXPECT_EQ("06", choices.out.substr(20, 2));  // byte 10: the model's 600 and 1200 dpi
  EXPECT_EQ("3f", choices.out.substr(24, 2));  // byte 12
}

}  // namespace
}  // namespace hlcs::test
