// hlcs settings run as a process: settings by field name, changes and application requests merged through the
// DEVMODE, the choices block, whole-settings files saved (with their bundle), restored and deleted, errors.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "hlcs/platform_test.h"
#include "jobcode_abi.h"
#include "restore_journal.h"
#include "root_listing.h"
#include "sysroot_fixture.h"
#include "tool_runner.h"

namespace hlcs::test {
namespace {

// The header of a settings file the sample printer saves: its model, version, machine, language and system.
const std::string kSettingsFileHeader =
    "[HLCS TV15C170]\r\nRstVersion=322\r\nRstMachine=138\r\nRstLanguage=1\r\nRstOSKind=2\r\n";

class SettingsCommandTest : public SysRootTest {
 protected:
  void SetUp() override {
    ToolRun add = RunTool({"printer", "add", "Office"});
    ASSERT_EQ(0, add.code) << add.err;
  }
  // Has - a line of the output, or a line that goes on with the name of its value: "field=value (name)".
  static bool Has(const std::string& out, const std::string& line) {
    for (const char* end : {"\n", " ("})
      if (out.rfind(line + end, 0) == 0 || out.find("\n" + line + end) != std::string::npos) return true;
    return false;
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
  EXPECT_EQ("dmPaperSize=9 (A4)\npdmMachineID=138\ndmFormName=A4\n", named.out);
  // A fresh printer's scale is the 100% the paper settings give the output size "Same", before any paper is chosen.
  EXPECT_EQ("pdmOutPaperSize=1024 (Same)\npdmScaleH=100\npdmScaleV=100\n",
            RunTool({"settings", "Office", "pdmOutPaperSize", "pdmScaleH", "pdmScaleV"}).out);
  // The settings a sheet or a lock shows start on the model's defaults, each a choice of its item.
  EXPECT_EQ("pdmScaleType=1 (By percentage)\npdmNUPPOSTKind=1 (2 pages)\npdmNUPType=1 (Left to right)\n"
            "pdmPunchType=3 (Left)\npdmMarkPaperType=1 (Not printed)\npdmMPInputTray=1 (Tray 1)\n"
            "pdmCoverType=1 (Not printed)\npdmCoverInputTray=1 (Tray 1)\npdmBackCoverInputTray=1 (Tray 1)\n"
            "pdmBalanceMacro=17 (Speed)\npdmUserPrintMacro=32\npdmTonerSave=1 (Less toner)\n"
            "pdmPaperFreeSizeWidth=9920 (210.0 mm)\npdmPaperFreeSizeLength=14030 (297.0 mm)\n"
            "pdmPaperFreeSizeTray=4 (Bypass)\npdmPaperFreeSizeOrient=1 (Landscape)\n"
            "pdmHiddenDstResolutionBoth=3 (600 dpi)\n",
            RunTool({"settings", "Office", "pdmScaleType", "pdmNUPPOSTKind", "pdmNUPType", "pdmPunchType",
                     "pdmMarkPaperType", "pdmMPInputTray", "pdmCoverType", "pdmCoverInputTray", "pdmBackCoverInputTray",
                     "pdmBalanceMacro", "pdmUserPrintMacro", "pdmTonerSave", "pdmPaperFreeSizeWidth",
                     "pdmPaperFreeSizeLength", "pdmPaperFreeSizeTray", "pdmPaperFreeSizeOrient",
                     "pdmHiddenDstResolutionBoth"})
                .out);
}

TEST_F(SettingsCommandTest, ValuesCarryTheirNamesAfterTheNumber) {
  ToolRun all = RunTool({"settings", "Office"});
  ASSERT_EQ(0, all.code) << all.err;
  // Display strings of the model's values, the value tables' names, the model's switches and lengths in units.
  for (const char* line : {"dmPaperSize=9 (A4)\n", "dmDefaultSource=7 (Auto)\n", "pdmMediaType=1 (Normal)\n",
                           "pdmAPIUseFlag=0 (OFF)\n", "pdmFuncSelectDuplex=0 (off)\n", "dmPaperLength=2970 (297.0 mm)\n",
                           "pdmSrcXOffset=118 (dots)\n", "dmCopies=1\n"})
    EXPECT_NE(all.out.find(std::string("\n") + line), std::string::npos) << line;
  // A value whose symbol names a resource (a picture, a button) is named by its display string, not the symbol.
  for (const char* symbol : {"(IDB_", "(IDS_", "(IDC_"}) EXPECT_EQ(all.out.find(symbol), std::string::npos) << symbol;
  EXPECT_TRUE(Has(all.out, "pdmStapleType=50")) << all.out;

  // Only what differs from the printer's own settings: nothing for the printer itself, a job's changes otherwise.
  ToolRun same = RunTool({"settings", "Office", "--non-default"});
  EXPECT_EQ(0, same.code) << same.err;
  EXPECT_EQ("", same.out);
  ToolRun changed = RunTool({"settings", "Office", "--non-default", "dmCopies=3", "dmPaperSize=11"});
  EXPECT_EQ(0, changed.code) << changed.err;
  EXPECT_TRUE(Has(changed.out, "dmCopies=3")) << changed.out;
  EXPECT_TRUE(Has(changed.out, "dmPaperSize=11 (A5)")) << changed.out;
  EXPECT_FALSE(Has(changed.out, "dmOrientation=1")) << changed.out;
  EXPECT_EQ("dmCopies=3\n", RunTool({"settings", "Office", "--non-default", "dmCopies=3", "dmCopies"}).out);
  EXPECT_EQ("", RunTool({"settings", "Office", "--non-default", "dmCopies=3", "dmOrientation"}).out);
}

// Values are named as the sheets show them: a staple picture of either orientation by the position it stands for, the
// user-quality slot by its set, a preset by the name the settings INI keeps for it (none while it has none), never by
// the list's INI key.
// The print type is the printer's, for every user: one it holds that needs a password a user's job lacks is shown with
// the print type that user's jobs take, wherever it is shown.
TEST_F(SettingsCommandTest, APrintTypeAUsersJobsDropIsShownWithTheOneTheyTake) {
  const std::string script = root_.Host("secure.txt");
  WriteHostFile(script, "select 2032 #2\nclick 2033\ntype 2245 \"1234\"\nok\ntype 2527 \"1234\"\nok\nok\n");
  ASSERT_EQ(0, RunTool({"sheet", "Office", "--script", script}).code);
  const std::vector<std::pair<std::string, const char*>> admin = {}, bob = {{"HLCS_USER", "bob"}, {"HLCS_ADMIN", "0"}};
  const struct {
    const std::vector<std::pair<std::string, const char*>>& user;
    std::string line;
  } cases[] = {
      {admin, "pdmPrnMethod=1 (Secure)\n"},
      {bob, "pdmPrnMethod=1 (Secure; a job takes 0 (Normal), as it has no password for it)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(RunTool({"settings", "Office", "pdmPrnMethod"}, c.user).out, c.line);
    ToolRun all = RunTool({"settings", "Office"}, c.user);
    ASSERT_EQ(0, all.code) << all.err;
    EXPECT_NE(all.out.find("\n" + c.line), std::string::npos) << all.out;
  }
}

TEST_F(SettingsCommandTest, PicturesAndListEntriesAreNamedAsTheSheetsShowThem) {
  EXPECT_EQ(RunTool({"settings", "Office", "dmOrientation=2", "pdmStapleType", "wdmUserSetType", "pdmPresetNo"}).out,
            "pdmStapleType=50 (Top left)\nwdmUserSetType=0 (User setting 1)\npdmPresetNo=0\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"Office", u"PresetList0Name", u"Letters", u"C:\\_hlcs\\TV15D170.ini"));
  EXPECT_EQ(RunTool({"settings", "Office", "pdmPresetNo"}).out, "pdmPresetNo=0 (Letters)\n");
}

// The job password and the stored job's password a sheet left with the job-code library are printed as "****"
// wherever the command prints a setting: by name, in the job's repair lines, in a restore's lines and in the
// application interface's record; the job itself carries them for the printer.
TEST_F(SettingsCommandTest, SecretsArePrintedAsStarsWhateverTheirLength) {
  const std::string script = root_.Host("secure.txt");
  WriteHostFile(script, "select 2032 #2\nclick 2033\npaste 2241 \"ABC12\"\ntype 2245 \"1234\"\ntype 2533 \"5555\"\nok\n"
                        "type 2527 \"1234\"\nok\nok\n");
  ToolRun sheet = RunTool({"sheet", "Office", "--script", script});
  ASSERT_EQ(0, sheet.code) << sheet.err;
  const auto clear = [](const ToolRun& r) {
    for (const char* secret : {"1234", "5555", "9876", "12345678"})
      if (r.out.find(secret) != std::string::npos || r.err.find(secret) != std::string::npos) return true;
    return false;
  };
  EXPECT_FALSE(clear(sheet)) << sheet.out << sheet.err;
  ToolRun named = RunTool({"settings", "Office", "dmCopies=1", "pdmJOBPassword", "pdmStoredPassword"});
  ASSERT_EQ(0, named.code) << named.err;
  EXPECT_EQ("pdmJOBPassword=****\npdmStoredPassword=****\n", named.out);
  ToolRun all = RunTool({"settings", "Office"});
  EXPECT_FALSE(clear(all)) << all.err;
  // A password given is not kept: the job takes the remembered one. Neither is printed.
  ToolRun print = RunTool({"print", "Office", "--test-page", "pdmJOBPassword=9876"});
  ASSERT_EQ(0, print.code) << print.err;
  EXPECT_EQ("pdmJOBPassword: **** -> ****, as the job takes the one the job-code library remembers\n", print.err);
  ToolRun job = RunTool({"job", "decode", root_.Host("c/ProgramData/HLCS/Ports/Office.prn")});
  EXPECT_NE(job.out.find("HOLDKEY = \\\"1234\\\""), std::string::npos) << job.out;
  // A settings file's password, which a restore never takes, and one too long for its field.
  const std::string saved = root_.Host("saved.rsd"), secret = root_.Host("secret.rsd");
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  WriteHostFile(secret, ReadHostFile(saved) + "[Secrets]\r\npdmJOBPassword=12345678\r\npdmStoredPassword=123456789\r\n");
  ToolRun restore = RunTool({"settings", "Office", "--restore", secret});
  ASSERT_EQ(0, restore.code) << restore.err;
  EXPECT_NE(restore.err.find("pdmStoredPassword: **** -> "), std::string::npos) << restore.err;
  EXPECT_FALSE(clear(restore)) << restore.out << restore.err;
  // The application interface's record of the job fields.
  ASSERT_TRUE(WritePrivateProfileStringW(u"HLCSAPI", u"HLCSAPIVer", u"16",
                                         u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15D172.ini"));
  ToolRun record = RunTool({"exc", "status", "Office", "10"});
  ASSERT_EQ(0, record.code) << record.err;
  for (const char* field : {"jobPassword8=\"****\"\n", "storedPassword8=\"****\"\n", "userId=\"ABC12\"\n"})
    EXPECT_NE(record.out.find(field), std::string::npos) << field << record.out;
  EXPECT_FALSE(clear(record)) << record.out;
}

TEST_F(SettingsCommandTest, ChangesGoThroughAMergeOfTheDevmode) {
  ToolRun merged = RunTool({"settings", "Office", "dmOrientation=2", "dmCopies=3"});
  ASSERT_EQ(0, merged.code) << merged.err;
  EXPECT_TRUE(Has(merged.out, "dmOrientation=2"));
  EXPECT_TRUE(Has(merged.out, "dmCopies=3"));
  EXPECT_TRUE(Has(merged.out, "pdmMachineID=138"));
  EXPECT_EQ(merged.out.find("wdmDriverVersion="), std::string::npos);  // only the DEVMODE's fields
  // The merge refuses what the model does not allow, and a private part of another machine; each value not kept as
  // given is said on standard error with the value kept.
  struct Case {
    const char* change;
    const char* field;
    const char* expect;
    const char* repair;
  } cases[] = {{"dmCopies=5000", "dmCopies", "dmCopies=1\n", "dmCopies: 5000 -> 1, as it takes 1 to 999\n"},
               {"dmPaperSize=4000", "dmPaperSize", "dmPaperSize=9 (A4)\n",
                "dmPaperSize: 4000 -> 9 (A4), as the model offers no 4000\n"},
               {"dmPaperSize=70", "dmPaperSize", "dmPaperSize=9 (A4)\n",
                "dmPaperSize: 70 -> 9 (A4), as the model offers no 70 (A6)\n"},
               {"pdmMachineID=5", "pdmMachineID", "pdmMachineID=138\n", "pdmMachineID: 5 -> 138\n"},
               {"dmCopies=0x10", "dmCopies", "dmCopies=16\n", ""},
               {"dmPaperSize=11", "dmPaperSize", "dmPaperSize=11 (A5)\n", ""}};
  for (const Case& c : cases) {
    ToolRun r = RunTool({"settings", "Office", c.change, c.field});
    EXPECT_EQ(0, r.code) << c.change << r.err;
    EXPECT_EQ(c.expect, r.out) << c.change;
    EXPECT_EQ(c.repair, r.err) << c.change;
  }
}

// The job's answer for the settings the test compares: media, duplex and the printable area of the page.
struct JobAnswer {
  std::string media, duplex, width, height;
};

// Value - the text after "key" in out, up to the first character of stop.
std::string Value(const std::string& out, const std::string& key, const char* stop) {
  const size_t at = out.find(key);
  if (at == std::string::npos) return "?";
  const size_t from = at + key.size();
  return out.substr(from, out.find_first_of(stop, from) - from);
}

TEST_F(SettingsCommandTest, TheSettingsOfChangesAreThoseTheJobPrintsWith) {
  const std::string port = root_.Host("c/ProgramData/HLCS/Ports/Office.prn");
  // With what standard error says of each: a value not kept, or kept in the DEVMODE and not used by the job.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      // Thick with duplex: the job's rules turn duplex off, which the DEVMODE's field does not show.
      {{"pdmMediaType=257", "dmDuplex=2"}, "dmDuplex: 2 is not used by the job, which prints 1\n"},
      {{"pdmMediaType=257", "pdmFuncSelectDuplex=1"},
       "pdmFuncSelectDuplex: 1 -> 0 (off), as dmDuplex=1 decides it: 2 or 3 print on both sides\n"},
      {{"dmDuplex=2"}, ""},
      {{"dmPaperSize=11", "dmCopies=5000"}, "dmCopies: 5000 -> 1, as it takes 1 to 999\n"},
      // The printer's DEVMODE has no media-type field: the merge leaves the job's media as it was.
      {{"dmMediaType=257"}, "dmMediaType: 257 is not used by the job, which prints 1\n"},
  };
  for (const auto& [changes, said] : cases) {
    std::vector<std::string> args = {"settings", "Office"};
    args.insert(args.end(), changes.begin(), changes.end());
    for (const char* field : {"pdmMediaType", "pdmFuncSelectDuplex", "pdmDstPaperPrnWidthDot", "pdmDstPaperPrnLengthDot"})
      args.push_back(field);
    ToolRun settings = RunTool(args);
    ASSERT_EQ(0, settings.code) << settings.err;
    const std::string media = Value(settings.out, "pdmMediaType=", " \n");
    const JobAnswer predicted{media == "257" ? "THICK" : media == "1" ? "PLAIN" : media,
                              Value(settings.out, "pdmFuncSelectDuplex=", " \n") == "1" ? "ON" : "OFF",
                              Value(settings.out, "pdmDstPaperPrnWidthDot=", " \n"),
                              Value(settings.out, "pdmDstPaperPrnLengthDot=", " \n")};

    args = {"print", "Office", "--test-page"};
    args.insert(args.end(), changes.begin(), changes.end());
    ToolRun print = RunTool(args);
    ASSERT_EQ(0, print.code) << print.err;
    ToolRun job = RunTool({"job", "decode", port});
    ASSERT_EQ(0, job.code) << job.err;
    const JobAnswer printed{Value(job.out, "MEDIATYPE = ", "\\"), Value(job.out, "DUPLEX = ", "\\"),
                            Value(job.out, "page-start width=", " "), Value(job.out, " height=", " ")};
    const std::string what = changes[0] + (changes.size() > 1 ? " " + changes[1] : "");
    EXPECT_EQ(printed.media, predicted.media) << what;
    EXPECT_EQ(printed.duplex, predicted.duplex) << what;
    EXPECT_EQ(printed.width, predicted.width) << what;
    EXPECT_EQ(printed.height, predicted.height) << what;
    // Both say the same, in the same words.
    EXPECT_EQ(said, settings.err) << what;
    EXPECT_EQ(settings.err, print.err) << what;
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

// The restore's journals in the machine's temporary folder, and its copies of its file in the user's.
size_t RestoreLeftovers(const TempSysRoot& root) {
  size_t count = 0;
  for (const char* folder : {"c/Windows/Temp", "c/Users/User/AppData/Local/Temp"}) {
    if (!std::filesystem::exists(root.Host(folder))) continue;
    for (const auto& e : std::filesystem::directory_iterator(root.Host(folder))) {
      const std::string name = e.path().filename().string();
      count += name.rfind("hlcs-restore", 0) == 0 || (name.rfind("hst", 0) == 0 && name.size() > 4 &&
                                                      name.compare(name.size() - 4, 4, ".TMP") == 0);
    }
  }
  return count;
}

// A settings file of the printer's saved settings with values of every store a restore writes changed: the settings
// INI's (the application flag), the printer's data (the authentication modes) and the user's DEVMODE (the copies).
std::string ChangedInEveryStore(const std::string& saved) {
  return WithValue(WithValue(WithValue(WithValue(saved, "dmCopies", "5"), "pdmAPIUseFlag", "3"),
                             "pdmPrnFuncAuthenticationMode", "1"),
                   "pdmPrnFuncAuthenticationSecureMode", "1");
}

// The user size (dmPaperSize=256) given a side not above 0 takes neither side: the lines say the size the job prints,
// which its header carries, for changes as for a restore's file (whose own user size it is then).
TEST_F(SettingsCommandTest, AUserSizeWithASideNotAboveZeroSaysTheSizeTheJobPrints) {
  const std::string port = root_.Host("c/ProgramData/HLCS/Ports/Office.prn");
  const std::string cause = ", as dmPaperSize=256 (Input) takes a length and a width only both above 0: the job prints ",
                    held = cause + "pdmPaperFreeSizeWidth=9920 (210.0 mm) by pdmPaperFreeSizeLength=14030 (297.0 mm)\n";
  const auto printed = [&](const std::vector<std::string>& changes) {
    std::vector<std::string> args = {"print", "Office", "--test-page"};
    args.insert(args.end(), changes.begin(), changes.end());
    const ToolRun print = RunTool(args);
    EXPECT_EQ(0, print.code) << print.err;
    const std::string job = RunTool({"job", "decode", port}).out;
    return std::pair{print.err, Value(job, "PAPERWIDTH = ", "\\") + " by " + Value(job, "PAPERLENGTH = ", "\\")};
  };
  const std::vector<std::string> changes = {"dmPaperSize=256", "dmPaperLength=5", "dmPaperWidth=-1"};
  std::vector<std::string> args = {"settings", "Office"};
  args.insert(args.end(), changes.begin(), changes.end());
  args.push_back("dmPaperSize");
  ToolRun settings = RunTool(args);
  ASSERT_EQ(0, settings.code) << settings.err;
  EXPECT_EQ("dmPaperLength: 5 -> 0 (0.0 mm)" + held + "dmPaperWidth: -1 -> 0 (0.0 mm)" + held, settings.err);
  EXPECT_EQ(printed(changes), std::pair(settings.err, std::string("9920 by 14030")));

  const std::string saved = root_.Host("saved.rsd"), user = root_.Host("user.rsd");
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  std::string file = ReadHostFile(saved);
  for (const auto& [key, value] : {std::pair{"dmPaperSize", "256"}, std::pair{"dmPaperLength", "5"},
                                   std::pair{"dmPaperWidth", "-1"}, std::pair{"pdmPaperFreeSizeWidth", "4724"}})
    file = WithValue(file, key, value);
  WriteHostFile(user, file);
  ToolRun restore = RunTool({"settings", "Office", "--restore", user});
  ASSERT_EQ(0, restore.code) << restore.err;
  const std::string own = cause + "pdmPaperFreeSizeWidth=4724 (100.0 mm) by pdmPaperFreeSizeLength=14030 (297.0 mm)\n";
  for (const std::string line : {"dmPaperLength: 5 -> 0 (0.0 mm)", "dmPaperWidth: -1 -> 0 (0.0 mm)",
                                 "pdmDstPaperLengthMM: 2970 -> 0 (0.0 mm)", "pdmDstPaperWidthMM: 2100 -> 0 (0.0 mm)"})
    EXPECT_NE(restore.err.find(line + own), std::string::npos) << line << "\n" << restore.err;
  EXPECT_EQ(printed({}).second, "4724 by 14030");
}

// A change that a public field of the DEVMODE overrides names the field, its value and what its values do; a change
// refused for another reason names that one, and one the field lets be says nothing of it. A restore says the same of
// a file's value.
TEST_F(SettingsCommandTest, AChangeAPublicFieldOverridesNamesTheField) {
  const std::string quality = ", as dmPrintQuality=600 (600DPI) decides it: 600 dpi and less print fast, finer "
                              "resolutions fine\n";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"pdmFuncSelectDuplex=1"},
       "pdmFuncSelectDuplex: 1 -> 0 (off), as dmDuplex=1 decides it: 2 or 3 print on both sides\n"},
      {{"pdmFuncSelectDuplex=1", "dmDuplex=2"}, ""},
      {{"pdmBalanceMacro=18"}, "pdmBalanceMacro: 18 -> 17 (Speed)" + quality},
      {{"pdmBalanceMacro=18", "dmPrintQuality=1200"}, ""},
      // With a user quality set in use the resolution does not decide the balance.
      {{"pdmUseUserMacro=1", "pdmBalanceMacro=32"},
       "pdmBalanceMacro: 32 -> 17 (Speed), as the model offers no 32\n"},
      {{"pdmFuncSelectSort=0"},
       "pdmFuncSelectSort: 0 -> 1 (on), as dmCollate=1 decides it: 1 collates; without its bit in dmFields the job "
       "does not\n"},
      {{"dmCopies=5000"}, "dmCopies: 5000 -> 1, as it takes 1 to 999\n"},
  };
  for (const auto& [changes, said] : cases) {
    std::vector<std::string> args = {"settings", "Office"};
    args.insert(args.end(), changes.begin(), changes.end());
    args.push_back("dmCopies");
    ToolRun settings = RunTool(args);
    ASSERT_EQ(0, settings.code) << settings.err;
    EXPECT_EQ(said, settings.err) << changes[0];
  }

  // A file that holds the fine quality at 600 dpi, as the printer's own file with its balance changed.
  const std::string saved = root_.Host("saved.rsd"), fine = root_.Host("fine.rsd");
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  WriteHostFile(fine, WithValue(ReadHostFile(saved), "pdmBalanceMacro", "18"));
  ToolRun restore = RunTool({"settings", "Office", "--restore", fine});
  ASSERT_EQ(0, restore.code) << restore.err;
  // The printer's own file holds no preset and locale 0, which a restore sets itself.
  EXPECT_EQ("pdmPresetNo: 0 -> -1, as a restore leaves no preset chosen\npdmLocaleID: 0 -> 1, as a restore takes the "
            "one the system's locale gives\npdmBalanceMacro: 18 -> 17 (Speed)" + quality,
            restore.err);
  // A model that does not tie the balance to the resolution keeps the file's value in the restore; the next session
  // takes it from the resolution, and the mark says so.
  ASSERT_EQ(0, RunTool({"printer", "add", "M", "--model", SourceDir() + "/tests/fixtures/models/monochrome.dat"}).code);
  ASSERT_EQ(0, RunTool({"settings", "M", "--save", saved}).code);
  WriteHostFile(fine, WithValue(ReadHostFile(saved), "pdmBalanceMacro", "18"));
  ToolRun marked = RunTool({"settings", "M", "--restore", fine});
  ASSERT_EQ(0, marked.code) << marked.err;
  EXPECT_NE(marked.out.find("\npdmBalanceMacro=18 (Fine; not kept by the printer" + quality.substr(0, quality.size() - 1) +
                            ")\n"),
            std::string::npos)
      << marked.out;
}

// A printer that staples and prints on both sides, whose model hides the top-right staple on pages printed on both
// sides.
const char kStapleDuplexModel[] =
    "*FileVersion: 9.00\n"
    "*UIResDLLName: \"HLCSRSXX.DLL\"\n"
    "*OpenUI *KPD_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
    "*DefaultKPD_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPERSIZE_A4\n"
    "*PageMMValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"2100 2970\"\n"
    "*PageValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: IDS_RESOLUTION_600 IDC_PRESET_RADIO_PORTRAIT "
    "\"118 118 4724 6780 4960 7016\"\n"
    "*CloseUI: *KPD_IDC_PRESET_CHOICE_PAPERSIZE\n"
    "*OpenUI *KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION: PickOne\n"
    "*KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_600: \"600\"\n"
    "*DefaultKPD_IDC_USER_QUALITY_CHOICE_RESOLUTION: IDS_RESOLUTION_600\n"
    "*CloseUI: *KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION\n"
    "*OpenUI *KPD_IDC_EDIT_CHOICE_DUPLEX: Boolean\n"
    "*DefaultKPD_IDC_EDIT_CHOICE_DUPLEX: False\n"
    "*CloseUI: *KPD_IDC_EDIT_CHOICE_DUPLEX\n"
    "*OpenUI *KPD_IDC_FINISH_CHOICE_STAPLE: Boolean\n"
    "*DefaultKPD_IDC_FINISH_CHOICE_STAPLE: False\n"
    "*CloseUI: *KPD_IDC_FINISH_CHOICE_STAPLE\n"
    "*OpenUI *KPD_IDC_FINISH_CHOICE_STAPLE_TYPE: PickOne\n"
    "*KPD_IDC_FINISH_CHOICE_STAPLE_TYPE IDB_E_STP_1L_P: \"TOPLEFT\"\n"
    "*KPD_IDC_FINISH_CHOICE_STAPLE_TYPE IDB_E_STP_1R_P: \"TOPRIGHT\"\n"
    "*DefaultKPD_IDC_FINISH_CHOICE_STAPLE_TYPE: IDB_E_STP_1L_P\n"
    "*CloseUI: *KPD_IDC_FINISH_CHOICE_STAPLE_TYPE\n"
    "*Judge 1=DuplexOn: KPD_IDC_EDIT_CHOICE_DUPLEX == 1\n"
    "*Item 1=StapleTypeRules: { IDB_E_STP_1R_P DuplexOn NULL NULL }\n"
    "*Exclusive: {\n"
    "  KPD_IDC_FINISH_CHOICE_STAPLE_TYPE NULL NULL StapleTypeRules NULL NULL NULL NULL\n"
    "}\n";

// A printer as the one above that also takes A5, turns stapling off on A5 and then, were stapling still on, takes
// the top-left staple (a line its first line makes false), and whose staple position's own rule takes the top-left
// staple on any A5 page.
std::string StapleA5Model() {
  std::string model = kStapleDuplexModel;
  model.insert(model.find("*DefaultKPD_IDC_PRESET_CHOICE_PAPERSIZE"),
               "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: \"A5\"\n");
  model.insert(model.find("*CloseUI: *KPD_IDC_PRESET_CHOICE_PAPERSIZE"),
               "*PageMMValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: \"1480 2100\"\n"
               "*PageValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: IDS_RESOLUTION_600 "
               "IDC_PRESET_RADIO_PORTRAIT \"118 118 3260 4724 3496 4960\"\n");
  model.resize(model.find("*Judge 1=DuplexOn"));
  return model +
         "*Judge 1=PaperA5: KPD_IDC_PRESET_CHOICE_PAPERSIZE == IDS_PAPERSIZE_A5\n"
         "*Judge 2=StapleOn: KPD_IDC_FINISH_CHOICE_STAPLE == 1\n"
         "*Judge 3=StapleOnA5: PaperA5 && StapleOn\n"
         "*Action 1=TurnStapleOff: { KPD_IDC_FINISH_CHOICE_STAPLE 0 }\n"
         "*Action 2=StapleTypeDefault: { KPD_IDC_FINISH_CHOICE_STAPLE_TYPE Default }\n"
         "*Transact 1=NoStapleOnA5: { StapleOnA5 TurnStapleOff StapleOnA5 StapleTypeDefault }\n"
         "*Transact 2=LeftOnA5: { PaperA5 StapleTypeDefault }\n"
         "*Exclusive: {\n"
         "  KPD_IDC_FINISH_CHOICE_STAPLE NULL NULL NULL NULL NoStapleOnA5 NULL NULL\n"
         "  KPD_IDC_FINISH_CHOICE_STAPLE_TYPE NULL NULL NULL NULL LeftOnA5 NULL NULL\n"
         "}\n";
}

// A change the model's range or rules repair names the range, or the condition of the rule that set the setting or
// hid the value given, or the orientation whose list lacks it, or the most its field holds; where a deciding field's
// value was changed by a rule, the rule; a value the model does not offer at all, that. Print says the same.
TEST_F(SettingsCommandTest, ARepairByRangeOrRuleNamesIt) {
  const std::string model = root_.Host("staple_duplex.dat"), a5 = root_.Host("staple_a5.dat");
  WriteHostFile(model, kStapleDuplexModel);
  WriteHostFile(a5, StapleA5Model());
  ASSERT_EQ(0, RunTool({"printer", "add", "Stapler", "--model", model}).code);
  ASSERT_EQ(0, RunTool({"printer", "add", "A5Stapler", "--model", a5}).code);
  struct Case {
    const char* printer;
    std::vector<std::string> changes;
    std::string said;
  } cases[] = {
      {"Office", {"dmCopies=1000"}, "dmCopies: 1000 -> 1, as it takes 1 to 999\n"},
      {"Office", {"dmCopies=0"}, "dmCopies: 0 -> 1, as it takes 1 to 999\n"},
      {"Office", {"pdmScaleH=500"}, "pdmScaleH: 500 -> 100, as it takes 25 to 400\n"},
      {"Office", {"pdmScaleH=400"}, ""},
      // The sample staples no A5 paper: its rule turns stapling off.
      {"Office",
       {"pdmFuncSelectStaple=1", "dmPaperSize=11"},
       "pdmFuncSelectStaple: 1 -> 0 (off), as the model's rule sets it when dmPaperSize=11 (A5) and "
       "pdmFuncSelectStaple=1 (on)\n"},
      {"Office", {"pdmFuncSelectStaple=1", "dmPaperSize=9"}, ""},
      // Duplex hides the top-right staple.
      {"Stapler",
       {"pdmFuncSelectStaple=1", "pdmStapleType=49", "dmDuplex=2"},
       "pdmStapleType: 49 -> 50 (Top left), as the model hides 49 (Top right) when pdmFuncSelectDuplex=1 (on)\n"},
      {"Stapler", {"pdmFuncSelectStaple=1", "pdmStapleType=49"}, ""},
      {"Office",
       {"pdmFuncSelectNup=1", "pdmNUPPOSTKind=7"},
       "pdmNUPPOSTKind: 7 -> 1 (2 pages), as the model offers no 7\n"},
      // Values the model offers nowhere, which a restore names the same.
      {"Office",
       {"pdmFuncSelectStaple=1", "pdmStapleType=99"},
       "pdmStapleType: 99 -> 50 (Top left), as the model offers no 99\n"},
      {"Office", {"dmColor=3"}, "dmColor: 3 -> 1 (Mono), as the model offers no 3\n"},
      // Public fields the model does not describe take the numbers of the driver's own; the print quality follows the
      // device's resolution, and takes the default one for a resolution class.
      {"Office", {"dmDuplex=4"}, "dmDuplex: 4 -> 1, as it takes 1 to 3\n"},
      {"Office", {"dmMediaType=999"},
       "dmMediaType: 999 -> 1, as it takes 1 to 3, 257 to 276, 279 to 302, 385 to 386, 513 to 520 or 1025 to 1040\n"},
      {"Office", {"dmPrintQuality=300"},
       "dmPrintQuality: 300 -> 600 (600DPI), as it follows pdmDstResolutionW, where the model offers no 300\n"},
      {"Office", {"dmPrintQuality=-3"},
       "dmPrintQuality: -3 -> 600 (600DPI), as it names a resolution class, for which the default resolution is "
       "taken\n"},
      {"Office", {"dmPrintQuality=1200", "dmDuplex=3"}, ""},
      // Duplex on thick paper: the field turns duplex on, and the rule turns it off again.
      {"Office",
       {"pdmFuncSelectDuplex=1", "dmDuplex=2", "pdmMediaType=257"},
       "pdmFuncSelectDuplex: 1 -> 0 (off), as the model's rule sets it when pdmFuncSelectDuplex=1 (on) and "
       "(pdmMediaType=257 (Thick) or pdmMediaType=2 (Transparency))\n"
       "dmDuplex: 2 is not used by the job, which prints 1\n"},
      // The sample offers its staple positions on portrait sheets only.
      {"Office",
       {"pdmFuncSelectStaple=1", "pdmStapleType=49", "pdmFuncSelectDuplex=1", "dmDuplex=2", "dmOrientation=2"},
       "pdmStapleType: 49 -> 50 (Top left), as the sheet lies landscape (dmOrientation=2 (Landscape)), where the "
       "model offers no 49 (Top right)\n"},
      {"Office", {"pdmFuncSelectStaple=1", "pdmStapleType=49", "dmOrientation=1"}, ""},
      {"Office", {"pdmUserID=ABCDEFGHIJK"}, "pdmUserID: ABCDEFGHIJK -> ABCDEFGH, as it holds at most 8 bytes\n"},
      {"Office", {"pdmUserID=ABCDEFGH"}, ""},
      // The A5 rule's second line is no cause once its first turned stapling off: the position's own rule is.
      {"A5Stapler",
       {"pdmFuncSelectStaple=1", "pdmStapleType=49", "dmPaperSize=11"},
       "pdmFuncSelectStaple: 1 -> 0 (off), as the model's rule sets it when dmPaperSize=11 (A5) and "
       "pdmFuncSelectStaple=1 (on)\n"
       "pdmStapleType: 49 -> 50 (Top left), as the model's rule sets it when dmPaperSize=11 (A5)\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"settings", c.printer};
    args.insert(args.end(), c.changes.begin(), c.changes.end());
    args.push_back("dmCopies");
    ToolRun settings = RunTool(args);
    ASSERT_EQ(0, settings.code) << settings.err;
    EXPECT_EQ(c.said, settings.err) << c.changes[0];
  }
  ToolRun print = RunTool({"print", "Stapler", "--test-page", "pdmFuncSelectStaple=1", "pdmStapleType=49", "dmDuplex=2"});
  ASSERT_EQ(0, print.code) << print.err;
  EXPECT_EQ(cases[6].said, print.err);
  ToolRun refused = RunTool({"print", "Office", "--test-page", "dmPrintQuality=300", "dmDuplex=4"});
  ASSERT_EQ(0, refused.code) << refused.err;
  EXPECT_EQ("dmPrintQuality: 300 -> 600 (600DPI), as it follows pdmDstResolutionW, where the model offers no 300\n"
            "dmDuplex: 4 -> 1, as it takes 1 to 3\n",
            refused.err);
}

// A count of pages per sheet given without an order takes the count's own order, as the sheet does when the count is
// chosen, whatever order the user's settings hold; an order of the count given with it stays. Given with an order of
// another count, the count follows the order, and the repair line says so.
TEST_F(SettingsCommandTest, ACountOfPagesPerSheetGivenAloneTakesItsOwnOrder) {
  // The user's settings hold two pages a sheet, left to right.
  const std::string saved = root_.Host("saved.rsd"), twoUp = root_.Host("two_up.rsd");
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  WriteHostFile(twoUp, WithValue(WithValue(ReadHostFile(saved), "pdmNUPPOSTKind", "1"), "pdmNUPType", "1"));
  ASSERT_EQ(0, RunTool({"settings", "Office", "--restore", twoUp}).code);
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"pdmNUPPOSTKind=2"}, "pdmNUPPOSTKind=2 (4 pages)\npdmNUPType=33 (Across, from the left)\n"},
      {{"pdmNUPPOSTKind=4", "dmOrientation=2"}, "pdmNUPPOSTKind=4 (16 pages)\npdmNUPType=97 (Across, from the left)\n"},
      {{"pdmNUPPOSTKind=1"}, "pdmNUPPOSTKind=1 (2 pages)\npdmNUPType=1 (Left to right)\n"},
      {{"pdmNUPPOSTKind=2", "pdmNUPType=37"}, "pdmNUPPOSTKind=2 (4 pages)\npdmNUPType=37 (Down, from the left)\n"},
  };
  for (const auto& [changes, shown] : cases) {
    std::vector<std::string> args = {"settings", "Office", "pdmFuncSelectNup=1"};
    args.insert(args.end(), changes.begin(), changes.end());
    args.insert(args.end(), {"pdmNUPPOSTKind", "pdmNUPType"});
    ToolRun settings = RunTool(args);
    ASSERT_EQ(0, settings.code) << settings.err;
    EXPECT_EQ(shown, settings.out) << changes[0];
    EXPECT_EQ("", settings.err) << changes[0];
  }
  ToolRun follows = RunTool({"settings", "Office", "pdmFuncSelectNup=1", "pdmNUPPOSTKind=2", "pdmNUPType=1",
                             "pdmNUPPOSTKind"});
  EXPECT_EQ("pdmNUPPOSTKind=1 (2 pages)\n", follows.out);
  EXPECT_EQ("pdmNUPPOSTKind: 2 -> 1 (2 pages), as pdmNUPType=1 (Left to right) is an order of 2 pages\n", follows.err);

  // The job puts four pages on a sheet, in the count's order.
  ToolRun print = RunTool({"print", "Office", "--test-page", "pdmFuncSelectNup=1", "pdmNUPPOSTKind=2"});
  ASSERT_EQ(0, print.code) << print.err;
  EXPECT_EQ("", print.err);
  ToolRun job = RunTool({"job", "decode", root_.Host("c/ProgramData/HLCS/Ports/Office.prn")});
  ASSERT_EQ(0, job.code) << job.err;
  EXPECT_NE(job.out.find("\"@PJL SET NUP = 4\\r\\n\""), std::string::npos) << job.out;
  EXPECT_NE(job.out.find("\"@PJL SET NUPORDER = ACROSSFROMLEFT\\r\\n\""), std::string::npos) << job.out;
}

// A change of a setting the job's credentials fill is said as the job takes it from the job-code library, by print
// as by settings.
TEST_F(SettingsCommandTest, AChangeOfACredentialIsSaidAsTheJobCodeLibraryFillsIt) {
  HMODULE lib = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TALJC64.DLL");
  ASSERT_NE(lib, nullptr);
  auto get = reinterpret_cast<PFN_JCGetInterface>(GetProcAddress(lib, kJCGetInterfaceExport));
  auto dispose = reinterpret_cast<PFN_JCDisposeInterface>(GetProcAddress(lib, kJCDisposeInterfaceExport));
  const void* table = nullptr;
  ASSERT_TRUE(get && dispose && get(kJobCodeInterfaceOps, &table) == kJobCodeOk && table);
  const auto* ops = static_cast<const JobCodeOps*>(table);
  JOBCODE_HANDLE h = 0;
  ASSERT_EQ(kJobCodeOk, ops->JobCodeOpen(u"Office", &h));
  const char16_t held[] = u"2222";
  EXPECT_EQ(kJobCodeOk, ops->JobCodeSetItem(h, kJobCodeItemUserCode, kJobCodeKindText, held, sizeof held));
  ops->JobCodeClose(h);
  dispose(ops);
  FreeLibrary(lib);

  ToolRun settings = RunTool({"settings", "Office", "pdmUserCode=1111", "pdmUserCode"});
  ASSERT_EQ(0, settings.code) << settings.err;
  EXPECT_EQ("pdmUserCode: 1111 -> 2222, as the job takes the one the job-code library remembers\n", settings.err);
  ToolRun print = RunTool({"print", "Office", "--test-page", "pdmUserCode=1111"});
  ASSERT_EQ(0, print.code) << print.err;
  EXPECT_EQ(settings.err, print.err);
  // The user's settings, which hold none, say what every job takes.
  EXPECT_EQ("pdmUserCode= (a job takes 2222, which the job-code library remembers)\npdmUserID=\n",
            RunTool({"settings", "Office", "pdmUserCode", "pdmUserID"}).out);
  EXPECT_EQ("pdmUserCode=2222\n", RunTool({"settings", "Office", "dmCopies=1", "pdmUserCode"}).out);
  // Such lines restore as the texts before their notes.
  const std::string shown = root_.Host("shown.rsd");
  WriteHostFile(shown, kSettingsFileHeader +
                           "pdmUserCode= (a job takes 2222, which the job-code library remembers)\r\n"
                           "pdmUserID=AB12 (a job takes 2222, which the job-code library remembers)\r\n");
  ToolRun restore = RunTool({"settings", "Office", "--restore", shown});
  ASSERT_EQ(0, restore.code) << restore.err;
  EXPECT_EQ("", restore.err);
  EXPECT_EQ("pdmUserCode= (a job takes 2222, which the job-code library remembers)\npdmUserID=AB12\n",
            RunTool({"settings", "Office", "pdmUserCode", "pdmUserID"}).out);
}

// Without pairs, a value that a lock in force replaces in every job is noted with the value the jobs take, as the
// job-code library's values are; a value the model's rule keeps from the lock (thick paper takes no duplex) and the
// values of a printer with no lock get no note.
TEST_F(SettingsCommandTest, AValueALockReplacesInEveryJobIsNotedWithTheValueJobsTake) {
  const std::vector<std::string> duplex = {"settings", "Office", "dmDuplex", "pdmFuncSelectDuplex", "pdmDuplexType"};
  const std::string unlocked = "dmDuplex=1\npdmFuncSelectDuplex=0 (off)\npdmDuplexType=3 (Long edge)\n";
  EXPECT_EQ(RunTool(duplex).out, unlocked);
  const std::vector<std::pair<std::string, const char*>> bob = {{"HLCS_ADMIN", "0"}, {"HLCS_USER", "bob"}};
  const std::string script = root_.Host("script.txt");
  WriteHostFile(script, "answer ok\nok\nselect 2009 \"Thick\"\nok\n");
  ASSERT_EQ(0, RunTool({"sheet", "Office", "--script", script, "--preferences"}, bob).code);
  WriteHostFile(script, "click 3206\nclick 3140\ncheck 3152 on\nok\nanswer ok\nok\nok\n");  // the first use is answered
  ToolRun locked = RunTool({"sheet", "Office", "--script", script, "--device"});
  ASSERT_EQ(0, locked.code) << locked.err;
  ASSERT_NE(locked.out.find("result=OK"), std::string::npos) << locked.out;
  EXPECT_EQ(RunTool(duplex).out,
            "dmDuplex=1 (a job takes 2, as the administrator locked it)\n"
            "pdmFuncSelectDuplex=0 (off; a job takes 1 (on), as the administrator locked it)\n"
            "pdmDuplexType=3 (Long edge)\n");
  ToolRun print = RunTool({"print", "Office", "--test-page"});
  ASSERT_EQ(0, print.code) << print.err;
  EXPECT_NE(RunTool({"job", "decode", root_.Host("c/ProgramData/HLCS/Ports/Office.prn")}).out.find(
                "text \"@PJL SET DUPLEX = ON\\r\\n\""),
            std::string::npos);
  ToolRun thick = RunTool({"settings", "Office", "pdmFuncSelectDuplex", "pdmMediaType"}, bob);
  EXPECT_EQ(thick.out, "pdmFuncSelectDuplex=0 (off)\npdmMediaType=257 (Thick)\n");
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
    const std::string before = RootListing(root_.path());
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(c.code, r.code) << c.text;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_EQ("", r.out) << c.text;
    EXPECT_EQ(RootListing(root_.path()), before) << c.text;
  }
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
  WriteHostFile(changed, kSettingsFileHeader + "dmCopies=7\r\n");
  ToolRun part = RunTool({"settings", "Office", "--restore", changed});
  ASSERT_EQ(0, part.code) << part.err;
  EXPECT_EQ(0u, part.out.find("loaded (settings the file lacks kept their values)\n"));
  EXPECT_TRUE(Has(part.out, "dmCopies=7"));
}

// At every limit of address space below the one at which the settings are shown whole, down to where the command
// starts, the command fails with one line naming memory: a value is never named by its symbol for display strings that
// did not load, and settings that did not open say why.
TEST_F(SettingsCommandTest, MemoryThatRunsOutWhileTheSettingsAreShownIsNamed) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer cannot run within a limit of address space";
  const ToolRun whole = RunTool({"settings", "Office"});
  ASSERT_EQ(0, whole.code) << whole.err;
  auto shown = [](size_t limit) { return FinishTool(StartTool({"settings", "Office"}, {}, limit)); };
  const size_t lowest = LowestLimitWhere([&](size_t limit) { return shown(limit).out == whole.out; });
  ASSERT_GT(lowest, 0u);
  MemorySweep(lowest, [&](size_t limit) {
    const ToolRun r = shown(limit);
    if (r.code == 0 && r.out == whole.out) return;  // shown whole here as well: or else not at all
    EXPECT_TRUE(NamesMemory(r, limit));
  });
}

// RemoveUserTempFolder - the user's temporary folder of the machine removed when it holds nothing (but the attribute
// store the platform keeps in a folder), as a machine is before a command first asks for it; whether it is gone.
bool RemoveUserTempFolder(const TempSysRoot& root) {
  const std::string temp = root.Host("c/Users/User/AppData/Local/Temp");
  std::error_code ec;
  const std::string attributes = temp + "/.hlcs-attrs";
  if (std::filesystem::exists(attributes) && std::distance(std::filesystem::directory_iterator(temp), {}) == 1)
    std::filesystem::remove(attributes, ec);
  std::filesystem::remove(temp, ec);
  return !std::filesystem::exists(temp);
}

// A restore does what can fail for memory before it keeps the settings: at every limit of address space below the one
// at which it succeeds whole, down to where the command starts, it fails with one line naming memory and the machine
// as it was, or keeps the file's settings, says so, and exits 0 (what it lists after keeping them may be cut short,
// and then says that it is). Each restore starts without the user's temporary folder, which it makes when it first
// asks for it; the file carries a long comment, so that reading it takes memory of its own that can run out.
TEST_F(SettingsCommandTest, ARestoreThatRunsOutOfMemorySaysWhetherItKeptTheSettings) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer cannot run within a limit of address space";
  const std::string saved = root_.Host("saved.rst"), changed = root_.Host("changed.rst");
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  std::string comment;
  while (comment.size() < (size_t(900) << 10)) comment += "; a line of comment, which the reader passes over\r\n";
  WriteHostFile(changed,
                WithValue(WithValue(ReadHostFile(saved), "dmCopies", "5"), "pdmAPIUseFlag", "3") + comment);
  auto reset = [&] {
    ASSERT_EQ(0, RunTool({"settings", "Office", "--restore", saved}).code);
    ASSERT_TRUE(RemoveUserTempFolder(root_));
  };
  auto kept = [&] { return RunTool({"settings", "Office", "dmCopies", "pdmAPIUseFlag"}).out; };
  auto restore = [&](size_t limit) {
    return FinishTool(StartTool({"settings", "Office", "--restore", changed}, {}, limit));
  };
  reset();
  const std::string keptBefore = kept();
  const ToolRun whole = restore(0);
  ASSERT_EQ(0, whole.code) << whole.err;
  const std::string keptFile = kept();
  ASSERT_NE(keptFile, keptBefore);
  const size_t lowest = LowestLimitWhere([&](size_t limit) {
    reset();
    const ToolRun r = restore(limit);
    return r.out == whole.out && r.err == whole.err;
  });
  ASSERT_GT(lowest, 0u);
  const std::string cutShort =
      "hlcs: settings file '" + changed + "' was restored and kept; what it changed cannot be listed: out of memory\n";
  MemorySweep(lowest, [&](size_t limit) {
    reset();
    const std::string before = RootListing(root_.path());
    const ToolRun r = restore(limit);
    if (r.code == 1) {
      EXPECT_TRUE(NamesMemory(r, limit));
      EXPECT_EQ(RootListing(root_.path()), before) << (limit >> 10) << " KiB";
      return;
    }
    EXPECT_EQ(0, r.code) << (limit >> 10) << " KiB: " << r.err;
    EXPECT_EQ(kept(), keptFile) << (limit >> 10) << " KiB";
    EXPECT_TRUE((r.out == whole.out && r.err == whole.err) || (r.out.empty() && r.err == cutShort))
        << (limit >> 10) << " KiB: out:\n" << r.out << "err:\n" << r.err;
  });
}

TEST_F(SettingsCommandTest, ARestoreSaysWhatItCutOrDroppedAndMarksWhatThePrinterDoesNotKeep) {
  const std::string file = root_.Host("values.rsd");
  WriteHostFile(file, kSettingsFileHeader +
                          "pdmAPIUseFlag=4294967295\r\npdmPrnMethod=99999\r\npdmMediaType=abc\r\ndmCopies=7\r\n");
  ToolRun restore = RunTool({"settings", "Office", "--restore", file});
  ASSERT_EQ(0, restore.code) << restore.err;
  // Standard error: the file's text and the value kept, for each value cut to its field or taken as no number.
  EXPECT_EQ("pdmAPIUseFlag: 4294967295 -> 255, as its field holds 0 to 255\n"
            "pdmPrnMethod: 99999 -> 0 (Normal), as its field holds 0 to 255\n"
            "pdmMediaType: abc -> 1 (Normal), as it takes a number: what is none is 0, and the model offers no 0\n",
            restore.err);
  // The changed list stays; the next session has them all again.
  EXPECT_TRUE(Has(restore.out, "dmCopies=7")) << restore.out;
  EXPECT_TRUE(Has(restore.out, "pdmAPIUseFlag=255")) << restore.out;
  EXPECT_EQ(restore.out.find("not kept"), std::string::npos) << restore.out;
  EXPECT_EQ("dmCopies=7\npdmAPIUseFlag=255\n", RunTool({"settings", "Office", "dmCopies", "pdmAPIUseFlag"}).out);
  // A number outside its setting's range names the range.
  WriteHostFile(file, kSettingsFileHeader + "dmCopies=5000\r\n");
  ToolRun range = RunTool({"settings", "Office", "--restore", file});
  ASSERT_EQ(0, range.code) << range.err;
  EXPECT_EQ("dmCopies: 5000 -> 1, as it takes 1 to 999\n", range.err);

  // A file the printer saved itself comes back without a word on standard error.
  const std::string saved = root_.Host("saved.rsd");
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  ToolRun again = RunTool({"settings", "Office", "--restore", saved});
  EXPECT_EQ(0, again.code);
  EXPECT_EQ("", again.err);
  // So does it with its CR LF line ends made LF, or CR CR LF as a second conversion leaves them: the same values load.
  const std::string text = ReadHostFile(saved), converted = root_.Host("converted.rsd");
  for (const std::string ends : {"\n", "\r\r\n"}) {
    SCOPED_TRACE(ends.size());
    std::string lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines += text.substr(at, end - at) + ends;
    WriteHostFile(converted, lines);
    ToolRun r = RunTool({"settings", "Office", "--restore", converted});
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(again.out, r.out);
    EXPECT_EQ("", r.err);
  }
}

// A restore says each value of the file it does not keep as written, with the cause that decided it, and none it keeps:
// the paper decides its lengths and dots as the page lies, the model offers a staple position only on an upright
// sheet, the loader reads the digits a number starts with and nothing after a NUL byte, and a restore sets some
// settings itself. A value followed by the text the host prints after it is read as the value: the settings as
// `settings` prints them restore without a word.
TEST_F(SettingsCommandTest, ARestoreSaysEachValueItDidNotKeepAsWrittenWithTheCauseThatDecidedIt) {
  const std::string saved = root_.Host("saved.rsd"), edited = root_.Host("edited.rsd");
  // The settings as a restore leaves them, saved.
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  ASSERT_EQ(0, RunTool({"settings", "Office", "--restore", saved}).code);
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  const std::string text = ReadHostFile(saved);
  const std::string a3 = ": the paper's size and printable area as the page lies, dmOrientation=2 (Landscape)\n",
                    source = ", as dmPaperSize=8 (A3) decides it" + a3,
                    output = ", as pdmOutPaperSize=1024 (Same) decides it with dmPaperSize=8 (A3)" + a3;
  const std::string nulLine = std::to_string(std::count(text.begin(), text.begin() + text.find("\ndmCopies="), '\n') + 2);
  // The line of dmCopies, the lines before and after it (where it stands with one line more before it), and the line
  // of pdmHFFontName.
  const std::string copiesLine = nulLine, scaleLine = std::to_string(std::stoi(nulLine) - 1),
                    nextLine = std::to_string(std::stoi(nulLine) + 1),
                    textLine = std::to_string(
                        std::count(text.begin(), text.begin() + text.find("\npdmHFFontName="), '\n') + 2);
  const std::string blank = ", as the loader takes no blank before a key or between it and its '='\n";
  const std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, std::string>> cases = {
      {{{"dmPaperSize", "8"}, {"dmPaperWidth", "2100"}, {"dmOrientation", "2"}, {"pdmFuncSelectStaple", "1"},
        {"pdmStapleType", "49"}},
       "dmPaperWidth: 2100 -> 4200 (420.0 mm)" + source + "pdmSrcPaperWidthDot: 4960 -> 9920 (dots)" + source +
           "pdmSrcPaperPrnWidthDot: 4724 -> 9684 (dots)" + source + "pdmDstPaperWidthDot: 4960 -> 9920 (dots)" + output +
           "pdmDstPaperPrnWidthDot: 4724 -> 9684 (dots)" + output +
           "pdmStapleType: 49 -> 50 (Top left), as the sheet lies landscape (dmOrientation=2 (Landscape)), where the "
           "model offers no 49 (Top right)\n"
           "pdmDstPaperWidthMM: 2100 -> 4200 (420.0 mm)" + output},
      {{{"pdmStapleType", "999"}}, "pdmStapleType: 999 -> 50 (Top left), as the model offers no 999\n"},
      {{{"dmCopies", "7x"}}, "dmCopies: 7x -> 7, as it takes a number: only the 7 it starts with is read\n"},
      {{{"dmCopies", "5000x"}},
       "dmCopies: 5000x -> 1, as it takes a number: only the 5000 it starts with is read, and it takes 1 to 999\n"},
      // The name of another value after a number is not read; the host's own name and notes are no part of it.
      {{{"dmColor", "1 (Color)"}}, "dmColor: 1 (Color) -> 1 (Mono), as it takes a number: only the 1 it starts with is read\n"},
      {{{"dmColor", "1 (Mono)"}, {"pdmAPIUseFlag", "1 (ON; not kept by the printer)"}, {"dmCopies", " 3 "}}, ""},
      {{{"dmCopies", std::string("4\0" "5", 3)}, {"dmColor", "1"}},
       "dmCopies: 4\\x005 -> 4, as a NUL byte on line " + nulLine + " ends what is read of the file\n"
       "dmColor: 1 -> 2 (Color), as a NUL byte on line " + nulLine + " ends what is read of the file\n"},
      {{{"pdmPresetNo", "3"}}, "pdmPresetNo: 3 -> -1, as a restore leaves no preset chosen\n"},
      {{{"dmSpecVersion", "5"}}, "dmSpecVersion: 5 -> 1025, as a restore does not read it from a settings file\n"},
      // A rule's condition on a choice of the sheets that no field keeps names its model item and the choice shown.
      {{{"pdmDitherType", "259"}},
       "pdmDitherType: 259 -> 257 (Auto), as the model's rule sets it when KPD_IDC_USER_QUALITY_CHOICE_MODE=482 "
       "(Standard, fast)\n"},
      // Two lines of one key, in any case of letters: the loader takes the one its cursor reaches first, after the
      // key it read before (dmScale, the line before dmCopies; the header's keys before the settings).
      {{{"dmCopies", "3\r\ndmCopies=5"}},
       "dmCopies: 5 -> 3, as the loader takes line " + copiesLine + ", which names it too\n"},
      {{{"dmScale", "100\r\nDMCOPIES=5"}, {"dmCopies", "3"}},
       "dmCopies: 3 -> 5, as the loader takes line " + copiesLine + ", which names it too\n"},
      {{{"RstOSKind", "2\r\ndmCopies=5"}},
       "dmCopies: 5 -> 1, as the loader takes line " + nextLine + ", which names it too\n"},
      {{{"dmScale", "100\r\ndmcopies=5"}, {"dmCopies", "5"}}, ""},
      // Lines the loader passes over: a blank beside the key, a key of another section.
      {{{"dmScale", "100\r\ndmCopies = 5"}}, "dmCopies: 5 -> 1" + blank},
      {{{"dmScale", "100\r\n dmCopies=5"}}, "dmCopies: 5 -> 1" + blank},
      {{{"DriverType", "HLCS\r\ndmCopies=4"}},
       "dmCopies: 4 -> 1, as it stands outside the section [HLCS TV15C170] that the loader reads\n"},
      // A CR inside a line ends what the loader reads of it: text after it is no part of the value, nor a line of
      // the setting it names. The CRs that end a line are none of it.
      {{{"pdmHFFontName", "Arial\rNote=1"}},
       "pdmHFFontName: Arial\\x0DNote=1 -> Arial, as the text after a CR inside line " + textLine + " is not read\n"},
      {{{"dmCopies", "3\rx"}},
       "dmCopies: 3\\x0Dx -> 3, as the text after a CR inside line " + copiesLine + " is not read\n"},
      {{{"dmScale", "100\rdmCopies=7"}},
       "dmCopies: 7 -> 1, as the text after a CR inside line " + scaleLine + " is not read\n"},
      {{{"dmCopies", "3\r"}}, ""},
      // An empty value leaves the setting as it was; a text held empty is kept as given.
      {{{"dmCopies", ""}}, "dmCopies:  -> 1, as an empty value leaves the value held before\n"},
      {{{"pdmUserID", ""}}, ""},
  };
  for (const auto& [values, said] : cases) {
    SCOPED_TRACE(values[0].first + "=" + values[0].second);
    ASSERT_EQ(0, RunTool({"settings", "Office", "--restore", saved}).code);
    std::string file = text;
    for (const auto& [key, value] : values) file = WithValue(file, key, value);
    WriteHostFile(edited, file);
    ToolRun restore = RunTool({"settings", "Office", "--restore", edited});
    ASSERT_EQ(0, restore.code) << restore.err;
    EXPECT_EQ(said, restore.err);
  }
  // A value the settings held already is said as well where the restore does not keep it: staple position 49, kept
  // on an upright sheet, goes where the file turns the sheet landscape.
  const std::string upright = root_.Host("upright.rsd");
  WriteHostFile(upright, WithValue(WithValue(text, "pdmFuncSelectStaple", "1"), "pdmStapleType", "49"));
  WriteHostFile(edited, ReadHostFile(upright));
  ASSERT_EQ("", RunTool({"settings", "Office", "--restore", edited}).err);
  WriteHostFile(edited, WithValue(ReadHostFile(edited), "dmOrientation", "2"));
  ToolRun turned = RunTool({"settings", "Office", "--restore", edited});
  ASSERT_EQ(0, turned.code) << turned.err;
  EXPECT_NE(turned.err.find("pdmStapleType: 49 -> 50 (Top left), as the sheet lies landscape"), std::string::npos)
      << turned.err;
  // So it is where the file gives none: an empty value leaves 49, which the landscape sheet then moves.
  ASSERT_EQ(0, RunTool({"settings", "Office", "--restore", upright}).code);
  WriteHostFile(edited, WithValue(ReadHostFile(edited), "pdmStapleType", ""));
  ToolRun empty = RunTool({"settings", "Office", "--restore", edited});
  ASSERT_EQ(0, empty.code) << empty.err;
  EXPECT_NE(empty.err.find("pdmStapleType:  -> 50 (Top left), as an empty value leaves the value held before, 49 (Top "
                           "right), and the sheet lies landscape"),
            std::string::npos)
      << empty.err;

  // The settings as `settings` prints them, each value with its name, under a settings header.
  ASSERT_EQ(0, RunTool({"settings", "Office", "--restore", saved}).code);
  const std::string shown = RunTool({"settings", "Office"}).out;
  ASSERT_NE(shown.find("\ndmPaperWidth=2100 (210.0 mm)\n"), std::string::npos) << shown;
  std::string lines;
  for (size_t at = 0, end; (end = shown.find('\n', at)) != std::string::npos; at = end + 1)
    lines += shown.substr(at, end - at) + "\r\n";
  WriteHostFile(edited, kSettingsFileHeader + lines);
  ToolRun shownBack = RunTool({"settings", "Office", "--restore", edited});
  ASSERT_EQ(0, shownBack.code) << shownBack.err;
  EXPECT_EQ("", shownBack.err);
  EXPECT_EQ("loaded\n", shownBack.out);
  EXPECT_EQ(shown, RunTool({"settings", "Office"}).out);
}

// A save holds the settings `settings` shows, the user's Printing Preferences where set, and a restore brings them
// back there: A5 chosen in the preferences is saved, and comes back after the preferences changed to A4.
TEST_F(SettingsCommandTest, ASaveHoldsWhatTheSettingsShowAndARestoreBringsItBack) {
  const std::string script = root_.Host("script.txt"), saved = root_.Host("saved.rst");
  auto preferences = [&](const std::string& steps) {
    WriteHostFile(script, steps);
    return RunTool({"sheet", "Office", "--preferences", "--script", script});
  };
  ASSERT_EQ(0, preferences("answer ok\nok\nselect 2017 \"A5\"\nok\n").code);  // behind the first-use windows
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  EXPECT_NE(ReadHostFile(saved).find("\r\ndmPaperSize=11\r\n"), std::string::npos);
  ASSERT_EQ(0, preferences("select 2017 \"A4\"\nok\n").code);
  EXPECT_EQ("dmPaperSize=9 (A4)\n", RunTool({"settings", "Office", "dmPaperSize"}).out);
  ToolRun restore = RunTool({"settings", "Office", "--restore", saved});
  ASSERT_EQ(0, restore.code) << restore.err;
  EXPECT_TRUE(Has(restore.out, "dmPaperSize=11 (A5)")) << restore.out;
  EXPECT_EQ(restore.out.find("not kept"), std::string::npos) << restore.out;
  EXPECT_EQ("dmPaperSize=11 (A5)\n", RunTool({"settings", "Office", "dmPaperSize"}).out);
}

// A user who may not administer the printer restores into their own settings: another user's stay as they were, and
// so do the printer-wide ones of the settings INI (the print type, the application flag), which the restore marks as
// not kept.
TEST_F(SettingsCommandTest, ANonAdministratorsRestoreKeepsToTheirOwnSettings) {
  const std::vector<std::pair<std::string, const char*>> bob = {{"HLCS_USER", "bob"}, {"HLCS_ADMIN", "0"}},
                                                         carol = {{"HLCS_USER", "carol"}, {"HLCS_ADMIN", "0"}};
  const std::string saved = root_.Host("saved.rst"), changed = root_.Host("changed.rst"),
                    ini = root_.Host("c/_hlcs/TV15D170.ini");
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}, bob).code);
  WriteHostFile(changed, WithValue(WithValue(ReadHostFile(saved), "dmCopies", "4"), "pdmAPIUseFlag", "1"));
  const std::string printerWide = ReadHostFile(ini);
  ToolRun restore = RunTool({"settings", "Office", "--restore", changed}, bob);
  ASSERT_EQ(0, restore.code) << restore.err;
  EXPECT_TRUE(Has(restore.out, "dmCopies=4")) << restore.out;
  EXPECT_TRUE(Has(restore.out, "pdmAPIUseFlag=1 (ON; not kept by the printer)")) << restore.out;
  EXPECT_EQ(printerWide, ReadHostFile(ini));
  EXPECT_EQ("dmCopies=4\npdmAPIUseFlag=0 (OFF)\n",
            RunTool({"settings", "Office", "dmCopies", "pdmAPIUseFlag"}, bob).out);
  EXPECT_EQ("dmCopies=1\npdmAPIUseFlag=0 (OFF)\n",
            RunTool({"settings", "Office", "dmCopies", "pdmAPIUseFlag"}, carol).out);
}

// A restore keeps what it stores (the printer-wide settings written one by one into the settings INI, the printer's
// data, the user's DEVMODE) as one change. Stopped between those stores as a kill stops it, it leaves a journal that
// the next command settles: until the journal says the printer-wide settings are all written, any user's command puts
// back what the restore wrote and the machine is as it was; from then on every user has the new printer-wide
// settings, and the user's own next command stores the DEVMODE, so that the user has the file's settings whole. The
// settling removes the restore's copy of its file.
TEST_F(SettingsCommandTest, ARestoreStoppedBetweenItsStoresLeavesTheFormerSettingsOrTheNewWhole) {
  const std::vector<std::pair<std::string, const char*>> bob = {{"HLCS_USER", "bob"}, {"HLCS_ADMIN", "0"}};
  const std::string saved = root_.Host("saved.rst"), changed = root_.Host("changed.rst"),
                    ini = root_.Host("c/_hlcs/TV15D170.ini");
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  WriteHostFile(changed, ChangedInEveryStore(ReadHostFile(saved)));
  const std::vector<std::string> listing = {"settings", "Office"}, printerWide = {"settings", "Office", "pdmAPIUseFlag",
                                                                                  "pdmPrnFuncAuthenticationMode"};
  ASSERT_EQ(0, RunTool({"settings", "Office", "--restore", changed}).code);
  const std::string restored = RunTool(listing).out, restoredWide = RunTool(printerWide, bob).out;
  const struct {
    const char* stop;
    bool kept;
  } cases[] = {{"printer-wide", false}, {"decided", true}, {"user", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop);
    ASSERT_EQ(0, RunTool({"settings", "Office", "--restore", saved}).code);
    const std::string former = RunTool(listing).out, formerWide = RunTool(printerWide, bob).out,
                      formerIni = ReadHostFile(ini);
    ASSERT_NE(former, restored);
    ASSERT_NE(formerWide, restoredWide);
    ASSERT_TRUE(HlcsSetMachineValue(HLCS_RESTORE_STOP_KEY, c.stop));
    const ToolRun stopped = RunTool({"settings", "Office", "--restore", changed});
    ASSERT_TRUE(HlcsSetMachineValue(HLCS_RESTORE_STOP_KEY, nullptr));
    ASSERT_EQ(-1, stopped.code) << stopped.err;
    EXPECT_EQ(2u, RestoreLeftovers(root_));
    // Another user, who may not administer the printer, has the printer-wide settings of one file.
    EXPECT_EQ(c.kept ? restoredWide : formerWide, RunTool(printerWide, bob).out);
    EXPECT_EQ(c.kept ? 2u : 0u, RestoreLeftovers(root_));  // a decided one waits for its user
    EXPECT_EQ(c.kept ? restored : former, RunTool(listing).out);
    EXPECT_EQ(0u, RestoreLeftovers(root_));
    EXPECT_TRUE(c.kept || ReadHostFile(ini) == formerIni);
  }
}

// A restore one of whose printer-wide writes fails keeps nothing it stored: it fails with one line naming the cause,
// and the settings, the settings INI and the printer's store are as they were.
TEST_F(SettingsCommandTest, ARestoreWhoseWriteFailsKeepsNothingItStored) {
  const std::string saved = root_.Host("saved.rst"), changed = root_.Host("changed.rst"),
                    ini = root_.Host("c/_hlcs/TV15D170.ini"), store = root_.Host("spooler/printers/office.prn");
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  WriteHostFile(changed, ChangedInEveryStore(ReadHostFile(saved)));
  const std::string listing = RunTool({"settings", "Office"}).out, iniText = ReadHostFile(ini),
                    stored = ReadHostFile(store);
  ASSERT_TRUE(HlcsSetMachineValue("profile.write_fault", "APIUseFlag"));
  const ToolRun r = RunTool({"settings", "Office", "--restore", changed});
  ASSERT_TRUE(HlcsSetMachineValue("profile.write_fault", nullptr));
  EXPECT_EQ(1, r.code);
  EXPECT_EQ("", r.out);
  EXPECT_EQ("hlcs: the settings of printer 'Office' were not kept: cannot write into the system root\n", r.err);
  EXPECT_EQ(listing, RunTool({"settings", "Office"}).out);
  EXPECT_TRUE(ReadHostFile(ini) == iniText);
  EXPECT_TRUE(ReadHostFile(store) == stored);
  EXPECT_EQ(0u, RestoreLeftovers(root_));
}

#if defined(__x86_64__)
// The settling of a killed restore leaves what another process stored after the kill: a preferences sheet, open as
// the restore is killed, chooses Proof once the restore was killed before its printer-wide settings were all written
// (what the restore wrote goes back, the print type stays), or types 3 copies once they were (the printer-wide
// settings stay, and the user's DEVMODE the sheet stored is not replaced by the restore's).
TEST_F(SettingsCommandTest, TheSettlingOfAKilledRestoreLeavesWhatAnotherProcessStoredAfterTheKill) {
  const std::string saved = root_.Host("saved.rst"), changed = root_.Host("changed.rst"),
                    script = root_.Host("script.txt");
  WriteHostFile(script, "answer ok\nok\nok\n");  // the first-use windows
  ASSERT_EQ(0, RunTool({"sheet", "Office", "--preferences", "--script", script}).code);
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  WriteHostFile(changed, ChangedInEveryStore(ReadHostFile(saved)));
  const struct {
    const char *stop, *steps, *settings;
  } cases[] = {
      {"printer-wide", "select 2032 \"Proof\"\nok\n",
       "pdmPrnMethod=2 (Proof)\npdmAPIUseFlag=0 (OFF)\npdmPrnFuncAuthenticationMode=0 (off)\ndmCopies=1\n"},
      {"decided", "type \"Copies:\" \"3\"\nok\n",
       "pdmPrnMethod=0 (Normal)\npdmAPIUseFlag=3\npdmPrnFuncAuthenticationMode=1 (on)\ndmCopies=3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop);
    ASSERT_EQ(0, RunTool({"settings", "Office", "--restore", saved}).code);
    WriteHostFile(script, c.steps);
    // The sheet is held as it loads the driver's interface, past the settling of its own start.
    bool killed = false;
    const ToolRun sheet = RunToolStoppedAtCall(
        {"sheet", "Office", "--preferences", "--script", script}, {},
        [](pid_t thread, const user_regs_struct& regs) {
          if (regs.orig_rax != SYS_openat) return false;
          const std::string path = TraceeText(thread, regs.rsi);
          return path.size() > 10 && path.compare(path.size() - 10, 10, "hlcsui.dll") == 0;
        },
        [&] {
          killed = true;
          ASSERT_TRUE(HlcsSetMachineValue(HLCS_RESTORE_STOP_KEY, c.stop));
          EXPECT_EQ(-1, RunTool({"settings", "Office", "--restore", changed}).code);
          ASSERT_TRUE(HlcsSetMachineValue(HLCS_RESTORE_STOP_KEY, nullptr));
        });
    ASSERT_TRUE(killed);
    ASSERT_EQ(0, sheet.code) << sheet.err;
    EXPECT_EQ(c.settings, RunTool({"settings", "Office", "pdmPrnMethod", "pdmAPIUseFlag",
                                   "pdmPrnFuncAuthenticationMode", "dmCopies"})
                              .out);
    EXPECT_EQ(0u, RestoreLeftovers(root_));
  }
}
#endif

TEST_F(SettingsCommandTest, AFileThatCannotBeLoadedOrIsRefusedExitsOneWithOneLine) {
  const std::string saved = root_.Host("saved.rsd"), other = root_.Host("other.rsd");
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  const std::string text = ReadHostFile(saved);
  WriteHostFile(other, WithValue(text, "RstMachine", "5"));
  WriteHostFile(root_.Host("empty.rsd"), "");
  WriteHostFile(root_.Host("garbage.rsd"), "\x89PNG\r\n\x1a\n[x]\nRst=1\n");
  WriteHostFile(root_.Host("nul.rsd"), std::string(4, '\0') + text);
  // Line ends the reader does not take, and blanks beside the header key.
  auto replaced = [](std::string s, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
    return s;
  };
  WriteHostFile(root_.Host("lfcr.rsd"), replaced(text, "\r\n", "\n\r"));
  WriteHostFile(root_.Host("cr.rsd"), replaced(text, "\r\n", "\r"));
  WriteHostFile(root_.Host("blank.rsd"), replaced(text, "\nRstVersion=", "\nRstVersion ="));
  // One such line among CR LF lines, before a value the file changes: the reader would not find the key after it.
  const std::string copies = WithValue(text, "dmCopies", "7");
  const std::string copiesAfter =
      std::to_string(std::count(copies.begin(), copies.begin() + copies.find("\r\ndmCopies="), '\n') + 1);
  const std::string oneLfCr = "refused: line " + copiesAfter + " ends in LF CR, not CR LF or LF";
  WriteHostFile(root_.Host("onelfcr.rsd"), replaced(copies, "\r\ndmCopies=", "\n\rdmCopies="));
  // The file as UTF-16 text after its byte-order mark, either way round.
  std::string little = "\xff\xfe", big = "\xfe\xff";
  for (const char c : copies) little += {c, '\0'}, big += {'\0', c};
  WriteHostFile(root_.Host("utf16le.rsd"), little);
  WriteHostFile(root_.Host("utf16be.rsd"), big);
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* text;
  } cases[] = {
      {{"settings", "Office", "--restore", other}, 1, "saved for another model, language or version"},
      {{"settings", "Office", "--restore", root_.Host("missing.rsd")}, 1, "cannot read"},
      // No settings file at all: empty, another kind of file, NUL bytes before a header the loader never reaches.
      {{"settings", "Office", "--restore", root_.Host("empty.rsd")}, 1, "refused: it is empty, no settings file"},
      {{"settings", "Office", "--restore", root_.Host("garbage.rsd")}, 1,
       "refused: it is no settings file (no line holds its header key RstVersion)"},
      {{"settings", "Office", "--restore", root_.Host("nul.rsd")}, 1,
       "refused: it is no settings file (no line holds its header key RstVersion)"},
      {{"settings", "Office", "--restore", root_.Host("lfcr.rsd")}, 1,
       "refused: its lines end in LF CR, not CR LF or LF: the reader ends a line at LF and finds no key or section "
       "after a CR"},
      {{"settings", "Office", "--restore", root_.Host("cr.rsd")}, 1, "refused: its lines end in CR alone, not CR LF"},
      {{"settings", "Office", "--restore", root_.Host("onelfcr.rsd")}, 1,
       oneLfCr.c_str()},
      {{"settings", "Office", "--restore", root_.Host("utf16le.rsd")}, 1,
       "refused: it is UTF-16 little-endian text (its byte-order mark FF FE), which the reader does not take"},
      {{"settings", "Office", "--restore", root_.Host("utf16be.rsd")}, 1,
       "refused: it is UTF-16 big-endian text (its byte-order mark FE FF)"},
      {{"settings", "Office", "--restore", root_.Host("blank.rsd")}, 1,
       "refused: a blank stands before its header key RstVersion or its '='"},
      {{"settings", "Office", "--save", root_.Host("no/such/dir.rsd")}, 1, "cannot write"},
      {{"settings", "Office", "--save"}, 2, "needs one file"},
      {{"settings", "Office", "--restore", saved, "dmCopies"}, 2, "needs one file"},
      {{"settings", "Nobody", "--save", saved}, 1, "no printer named 'Nobody'"},
  };
  for (const Case& c : cases) {
    const std::string before = RootListing(root_.path());
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(c.code, r.code) << c.text;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_EQ("", r.out) << c.text;
    EXPECT_EQ(RootListing(root_.path()), before) << c.text;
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

TEST_F(SettingsCommandTest, ASaveReplacesItsFilesWholeAndNamesTheListAfterThem) {
  // The old file is replaced by another, never written into: a second name of it keeps the old bytes.
  const std::string saved = root_.Host("saved.rsd"), link = root_.Host("saved-link.rsd");
  WriteHostFile(saved, "old");
  std::filesystem::create_hard_link(saved, link);
  ToolRun save = RunTool({"settings", "Office", "--save", saved});
  ASSERT_EQ(0, save.code) << save.err;
  EXPECT_NE(ReadHostFile(saved).find("[HLCS TV15C170]"), std::string::npos);
  EXPECT_EQ("old", ReadHostFile(link));
  for (const auto& e : std::filesystem::directory_iterator(root_.Host("")))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();

  // A name without an extension gets its list file and its bundle named after it; nothing is left in Temp.
  const std::string plain = root_.Host("plain");
  ToolRun bare = RunTool({"settings", "Office", "--save", plain});
  ASSERT_EQ(0, bare.code) << bare.err;
  EXPECT_NE(ReadHostFile(plain + ".lst").find("TALVOHLCSDriverFileList=1"), std::string::npos);
  bool named = false;
  for (const std::string& folder : BundleFolders(root_)) named = named || folder.substr(14) == "plain";
  EXPECT_TRUE(named);
  for (const auto& e : std::filesystem::recursive_directory_iterator(root_.Host("c")))
    EXPECT_NE(e.path().filename(), "lst") << e.path();
}

TEST_F(SettingsCommandTest, ASaveThatCannotBeWrittenIsRefusedBeforeItLeavesAnything) {
  std::filesystem::create_directories(root_.Host("taken.lst"));
  // A symbolic link at the file's or its list's place is refused, not replaced by a file.
  WriteHostFile(root_.Host("real.rsd"), "old");
  std::filesystem::create_symlink(root_.Host("real.rsd"), root_.Host("link.rsd"));
  std::filesystem::create_symlink(root_.Host("real.rsd"), root_.Host("linked.lst"));
  const std::string before = RootListing(root_.path());
  for (const std::string& target : {std::string("/dev/full"), root_.Host("taken.rsd"), root_.Host("no/such/dir.rsd"),
                                    root_.Host("taken.lst"), root_.Host("link.rsd"), root_.Host("linked.rsd")}) {
    ToolRun r = RunTool({"settings", "Office", "--save", target});
    EXPECT_EQ(1, r.code) << target;
    EXPECT_NE(r.err.find("cannot write '"), std::string::npos) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_EQ(before, RootListing(root_.path())) << target;
  }
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  EXPECT_TRUE(BundleFolders(root_).empty());
  ToolRun link = RunTool({"settings", "Office", "--save", root_.Host("link.rsd")});
  EXPECT_EQ(link.err, "hlcs: cannot write '" + root_.Host("link.rsd") + "': it is a symbolic link\n");
  EXPECT_TRUE(std::filesystem::is_symlink(root_.Host("link.rsd")));
  EXPECT_TRUE(std::filesystem::is_symlink(root_.Host("linked.lst")));
  EXPECT_EQ(ReadHostFile(root_.Host("real.rsd")), "old");
}

// A save that memory fails takes back what it made in the machine: at every limit of address space below the one at
// which it succeeds, down to where the command starts, it fails with one line naming memory and leaves the machine,
// the file it was to write and that file's list as they were (no bundle folder made, the one the list names whole, no
// copies in the temporary folder, the settings snapshot file as it was), or it saves (near its lowest limit memory
// does not fail in one order). The file was saved once before, so that its list names a bundle and the snapshot file
// is there to be put back. Every save runs within one second, so that it writes into the bundle folder the list
// names; for a step below the lowest limit the sweep goes page by page, where memory fails in the bundle's export.
// Each save saves other settings than those files hold (a restore sets the size of the header and footer font the
// snapshot holds), so that a file left rewritten differs, and starts without the user's temporary folder, which it
// makes when it first asks for it.
TEST_F(SettingsCommandTest, ASaveThatRunsOutOfMemoryTakesBackWhatItMade) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer cannot run within a limit of address space";
  const std::string saved = root_.Host("saved.rst"), other = root_.Host("other.rst");
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  const std::string text = ReadHostFile(saved);
  ASSERT_NE(text.find("\r\npdmHFFontPoint=10\r\n"), std::string::npos);
  // The machine's clock is held.
  ASSERT_TRUE(HlcsSetMachineValue("clock.local", "2026-12-17 10:20:30"));
  struct ClockRelease {
    ~ClockRelease() { HlcsSetMachineValue("clock.local", nullptr); }
  } clockRelease;
  auto save = [&](size_t limit) { return FinishTool(StartTool({"settings", "Office", "--save", saved}, {}, limit)); };
  const size_t lowest = LowestLimitWhere([&](size_t limit) { return save(limit).code == 0; });
  ASSERT_GT(lowest, 0u);
  std::string before, point = "10";
  auto otherSettings = [&] {
    point = point == "12" ? "14" : "12";
    WriteHostFile(other, WithValue(text, "pdmHFFontPoint", point));
    ASSERT_EQ(0, RunTool({"settings", "Office", "--restore", other}).code);
    ASSERT_TRUE(RemoveUserTempFolder(root_));
    before = RootListing(root_.path());
  };
  otherSettings();
  MemorySweep(lowest, [&](size_t limit) {
    const ToolRun r = save(limit);
    if (r.code == 0) {  // saved here as well: the next failure is measured from other settings again
      otherSettings();
      return;
    }
    EXPECT_TRUE(NamesMemory(r, limit));
    EXPECT_EQ(RootListing(root_.path()), before) << (limit >> 10) << " KiB";
  }, lowest - kLimitStepBytes);
  EXPECT_EQ(1u, BundleFolders(root_).size());
}

// A save whose bundle cannot be written (here the printer's settings INI counts more quality lists than a bundle's
// file names can tell apart) saves the file alone and says so; the list beside it still names the bundle of the save
// before, which stays whole, whether that save was a second before or within the same second (where the export
// writes into that bundle's folder, and removes it once it fails).
TEST_F(SettingsCommandTest, ASaveWithoutItsBundleKeepsTheBundleItsListNames) {
  for (const bool sameSecond : {false, true}) {
    SCOPED_TRACE(sameSecond ? "within the same second" : "a second later");
    const std::string saved = root_.Host(sameSecond ? "same.rst" : "later.rst");
    ASSERT_TRUE(HlcsSetMachineValue("clock.local", sameSecond ? "2026-12-17 10:20:30" : "2026-12-17 10:21:30"));
    ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
    const std::string list = ReadHostFile(saved.substr(0, saved.size() - 3) + "lst");
    const auto bundles = [&] {
      std::vector<std::pair<std::string, std::string>> files;
      for (const auto& e : std::filesystem::recursive_directory_iterator(root_.Host("c/_hlcs/hlcs")))
        files.emplace_back(e.path().string(), e.is_regular_file() ? ReadHostFile(e.path().string()) : "");
      return files;
    };
    const auto before = bundles();
    ASSERT_TRUE(WritePrivateProfileStringW(u"Office", u"QualityCount", u"99", u"C:\\_hlcs\\TV15D170.ini"));
    if (!sameSecond) {
      ASSERT_TRUE(HlcsSetMachineValue("clock.local", "2026-12-17 10:21:31"));
    }
    const ToolRun r = RunTool({"settings", "Office", "--save", saved});
    HlcsSetMachineValue("clock.local", nullptr);
    ASSERT_TRUE(WritePrivateProfileStringW(u"Office", u"QualityCount", nullptr, u"C:\\_hlcs\\TV15D170.ini"));
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("hlcs: the settings were saved without their bundle\n", r.err);
    EXPECT_EQ(list, ReadHostFile(saved.substr(0, saved.size() - 3) + "lst"));
    EXPECT_EQ(before, bundles());
  }
}

// A save within the same second as another save of the file's name writes into that save's bundle folder (named by
// the second and the name): one that then fails puts the folder's files back as they were. Here bob saves, and the
// user, whose settings differ, fails to save the name within that second (a folder stands where the save copies the
// settings file in the user's temporary folder).
TEST_F(SettingsCommandTest, ASaveThatFailsPutsBackTheBundleFolderItWroteInto) {
  const std::vector<std::pair<std::string, const char*>> bob = {{"HLCS_USER", "bob"}};
  const std::string saved = root_.Host("saved.rst"), other = root_.Host("other.rst");
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  WriteHostFile(other, WithValue(ReadHostFile(saved), "pdmHFFontPoint", "12"));
  ASSERT_EQ(0, RunTool({"settings", "Office", "--restore", other}).code);
  ASSERT_TRUE(std::filesystem::create_directories(root_.Host("c/Users/User/AppData/Local/Temp/saved.rst")));
  // The files of the bundle folders, by path.
  auto bundles = [&] {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_.Host("c/_hlcs/hlcs")))
      if (e.is_regular_file()) files.emplace_back(e.path().string(), ReadHostFile(e.path().string()));
    return files;
  };
  // Both saves within one second: the machine's clock is held.
  ASSERT_TRUE(HlcsSetMachineValue("clock.local", "2026-12-17 10:20:30"));
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}, bob).code);
  const auto before = bundles();
  const ToolRun failed = RunTool({"settings", "Office", "--save", saved});
  HlcsSetMachineValue("clock.local", nullptr);
  EXPECT_EQ(1, failed.code);
  EXPECT_EQ("hlcs: cannot save the settings into '" + saved + "'\n", failed.err);
  EXPECT_EQ(bundles(), before);
}

// A save replaces the bundle its file's former list named, and clears what a killed save of the same name left: the
// writes aside in the file's folder of writers no longer running, and the copies in the user's temporary folder
// with the bundle their list names. A write aside of a writer still running stays.
TEST_F(SettingsCommandTest, ASaveReplacesItsBundleAndClearsWhatAKilledSaveLeft) {
  const std::string saved = root_.Host("saved.rst"), temp = root_.Host("c/Users/User/AppData/Local/Temp/");
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  // The copies a save killed before it wrote the host files leaves: they name a bundle no host list names.
  std::filesystem::copy_file(saved, temp + "saved.rst");
  std::filesystem::copy_file(root_.Host("saved.lst"), temp + "saved.lst");
  std::filesystem::remove(saved);
  std::filesystem::remove(root_.Host("saved.lst"));
  ASSERT_EQ(1u, BundleFolders(root_).size());
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string dead = root_.Host(".saved.rst." + std::to_string(gone) + ".tmp"),
                    running = root_.Host(".saved.rst." + std::to_string(getpid()) + ".tmp");
  // A writer that exited and waits for its parent to collect it has ended too.
  const pid_t exited = fork();
  if (exited == 0) _exit(0);
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(exited), &info, WEXITED | WNOWAIT), 0);
  const std::string uncollected = root_.Host(".saved.rst." + std::to_string(exited) + ".tmp");
  WriteHostFile(dead, "cut");
  WriteHostFile(uncollected, "cut");
  WriteHostFile(running, "being written");
  sleep(1);  // a bundle folder is named by the second of its save
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  waitpid(exited, nullptr, 0);
  const std::vector<std::string> first = BundleFolders(root_);
  EXPECT_EQ(1u, first.size());
  EXPECT_FALSE(std::filesystem::exists(temp + "saved.rst"));
  EXPECT_FALSE(std::filesystem::exists(temp + "saved.lst"));
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_FALSE(std::filesystem::exists(uncollected));
  EXPECT_TRUE(std::filesystem::exists(running));
  sleep(1);
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  const std::vector<std::string> second = BundleFolders(root_);
  ASSERT_EQ(1u, second.size());
  EXPECT_NE(first, second);
  EXPECT_NE(ReadHostFile(root_.Host("saved.lst")).find(second[0]), std::string::npos);
}

// A save killed after it made its bundle folder, before a list named it, leaves a folder nothing names: the next save
// of the name clears it, and keeps the bundles lists name, of this name and of others.
TEST_F(SettingsCommandTest, ABundleASaveKilledMidwayLeftIsClearedByTheNextSave) {
  const std::string saved = root_.Host("saved.rst"), other = root_.Host("other.rst");
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", other}).code);
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  const size_t before = BundleFolders(root_).size();
  ASSERT_EQ(before, 2u);
  // A save ended the moment its bundle folder is there; one that slipped past that moment is tried again.
  size_t left = before;
  for (int attempt = 0; attempt < 5 && left == before; ++attempt) {
    sleep(1);  // a bundle folder is named by the second of its save
    const StartedTool save = StartTool({"settings", "Office", "--save", saved});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (BundleFolders(root_).size() == before && std::chrono::steady_clock::now() < end) usleep(100);
    kill(save.pid, SIGKILL);
    FinishTool(save);
    left = BundleFolders(root_).size();
  }
  ASSERT_EQ(left, before + 1) << "no save was ended with its bundle folder made";
  sleep(1);
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  const std::vector<std::string> after = BundleFolders(root_);
  ASSERT_EQ(after.size(), before);
  for (const std::string& folder : after)
    EXPECT_TRUE(ReadHostFile(root_.Host("saved.lst")).find(folder) != std::string::npos ||
                ReadHostFile(root_.Host("other.lst")).find(folder) != std::string::npos)
        << folder << " is named by no list";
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
