// hlcs sheet run as a process: a scripted document or device sheet, its result, message boxes and changes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hlcs/platform_test.h"
#include "journaled_stores.h"
#include "root_listing.h"
#include "sysroot_fixture.h"
#include "tool_runner.h"

namespace hlcs::test {
namespace {

class SheetCommandTest : public SysRootTest {
 protected:
  void SetUp() override {
    ToolRun add = RunTool({"printer", "add", "Office"});
    ASSERT_EQ(0, add.code) << add.err;
  }
  // Runs a script on a sheet of the printer.
  ToolRun Sheet(const std::string& script, const std::vector<std::string>& more = {}) {
    return SheetOf("Office", script, more);
  }
  ToolRun SheetOf(const std::string& printer, const std::string& script, const std::vector<std::string>& more = {}) {
    const std::string file = root_.Host("script.txt");
    WriteHostFile(file, script);
    std::vector<std::string> args = {"sheet", printer, "--script", file};
    args.insert(args.end(), more.begin(), more.end());
    return RunTool(args);
  }
  // Has - a line of the output, or a line that goes on with the name of its value: "field=value (name)".
  static bool Has(const std::string& out, const std::string& line) {
    for (const char* end : {"\n", " ("})
      if (out.rfind(line + end, 0) == 0 || out.find("\n" + line + end) != std::string::npos) return true;
    return false;
  }
  static size_t Count(const std::string& out, const std::string& line) {
    size_t n = 0;
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
    return n;
  }
  // The picture's width and height from its header.
  static std::string PictureSize(const std::string& png) { return png.size() > 24 ? png.substr(16, 8) : std::string(); }
  // Each picture was written and is a dialog's, not the sheet's.
  static void ExpectDialogPictures(const std::string& out, const std::string& sheet, const std::vector<std::string>& pngs) {
    const std::string sheetSize = PictureSize(ReadHostFile(sheet));
    ASSERT_FALSE(sheetSize.empty());
    for (const std::string& png : pngs) {
      EXPECT_TRUE(Has(out, "png=" + png)) << out;
      const std::string bytes = ReadHostFile(png);
      EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << png;
      EXPECT_GT(bytes.size(), 500u) << png;
      EXPECT_NE(PictureSize(bytes), sheetSize) << png;
    }
  }
  // A picture step for a dialog; its file joins pngs.
  std::string Picture(const std::string& name, std::vector<std::string>& pngs) {
    pngs.push_back(root_.Host(name + ".png"));
    return "png \"" + pngs.back() + "\"\n";
  }
};

TEST_F(SheetCommandTest, AWaitLongerThanAMinuteIsRefusedWithItsLineAndChangesNothing) {
  const std::string file = root_.Host("script.txt");
  WriteHostFile(file, "click 1\nwait 99999999999\n");
  const std::string before = RootListing(root_.path());
  ToolRun r = RunTool({"sheet", "Office", "--script", file});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("line 2: wait of 99999999999 ms is longer than a minute (60000 ms)"), std::string::npos)
      << r.err;
  EXPECT_EQ(RootListing(root_.path()), before);
}

TEST_F(SheetCommandTest, TheResultTheBoxesAndTheChangedSettings) {
  const std::string change = "select 2009 \"Transparency\"\npage #2\ncheck 2086 on\n";
  ToolRun kept = Sheet(change + "answer ok\nok\n");
  ASSERT_EQ(0, kept.code) << kept.err;
  EXPECT_TRUE(Has(kept.out, "result=OK")) << kept.out;
  EXPECT_TRUE(Has(kept.out, "message: Office | Duplex on. -> 1")) << kept.out;
  EXPECT_TRUE(Has(kept.out, "dmDuplex=2")) << kept.out;
  EXPECT_EQ(kept.out.find("dmMediaType="), std::string::npos) << kept.out;  // plain media, as before

  // Cancel on an OK and Cancel box undoes the tick: no stapling on A5.
  ToolRun undone = Sheet("select 2017 \"A5\"\npage #3\ncheck 2099 on\nanswer cancel\nok\n");
  ASSERT_EQ(0, undone.code) << undone.err;
  EXPECT_TRUE(Has(undone.out, "message: Office | Staple punch off. -> 2")) << undone.out;
  EXPECT_TRUE(Has(undone.out, "dmPaperSize=11")) << undone.out;
  EXPECT_EQ(undone.out.find("pdmFuncSelectStaple="), std::string::npos) << undone.out;

  ToolRun cancelled = Sheet("select 2017 \"A5\"\ncancel\n");
  ASSERT_EQ(0, cancelled.code) << cancelled.err;
  EXPECT_EQ("window: Office Printing Preferences\nresult=Cancel\n", cancelled.out);
}

TEST_F(SheetCommandTest, TheDeviceSheetStoresItsSettingsOnOk) {
  ToolRun ok = Sheet("answer ok\nok\n", {"--device"});  // a new printer's first device sheet tells of its presets
  ASSERT_EQ(0, ok.code) << ok.err;
  EXPECT_TRUE(Has(ok.out, "result=OK")) << ok.out;
  ToolRun cancel = Sheet("cancel\n", {"--device"});
  ASSERT_EQ(0, cancel.code) << cancel.err;
  EXPECT_EQ("window: Office Properties\nresult=Cancel\n", cancel.out);  // captioned as the printers folder has it
}

// A new printer's printing preferences open behind the first-use message box and the options dialog, every time
// until that dialog gets OK; each window is named before the result, so that a script's steps can be matched to
// the windows they went to.
TEST_F(SheetCommandTest, TheFirstUseWindowsAreNamedBeforeTheResult) {
  const char* firstUse = "window: Office\nwindow: Options\nwindow: Office Printing Preferences\n";
  // The script's ok meant for the sheet answers the box; the options dialog and the sheet are cancelled.
  ToolRun missed = Sheet("ok\n", {"--preferences"});
  ASSERT_EQ(0, missed.code) << missed.err;
  EXPECT_EQ(0u, missed.out.find(std::string(firstUse) + "result=Cancel\n")) << missed.out;
  EXPECT_TRUE(Has(missed.out, "message: Office | The presets of the printer installation are taken over. Check the "
                              "device options. -> 1"))
      << missed.out;
  // Answered in order: the box, the options dialog's OK, then the sheet's.
  ToolRun answered = Sheet("answer ok\nok\nok\n", {"--preferences"});
  ASSERT_EQ(0, answered.code) << answered.err;
  EXPECT_EQ(0u, answered.out.find(std::string(firstUse) + "result=OK\n")) << answered.out;
  // Set up: the sheet alone.
  ToolRun later = Sheet("cancel\n", {"--preferences"});
  ASSERT_EQ(0, later.code) << later.err;
  EXPECT_EQ("window: Office Printing Preferences\nresult=Cancel\n", later.out);
}

// A picture goes only into a regular file: a pipe that nothing reads fails the command with one line, before the sheet
// opens for --png (nothing it would store is stored) and at the step for a script's png, instead of waiting for a
// reader.
TEST_F(SheetCommandTest, PngWritesAPictureOfTheSheet) {
  const std::string png = root_.Host("sheet.png");
  ToolRun r = Sheet("ok\n", {"--png", png});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "png=" + png)) << r.out;
  const std::string bytes = ReadHostFile(png);
  ASSERT_GT(bytes.size(), 1000u);  // a whole sheet, not an empty surface
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const std::string fifo = root_.Host("sheet.fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  ToolRun option = Sheet("answer ok\nok\nselect 2017 \"A5\"\nok\n", {"--preferences", "--png", fifo});
  EXPECT_EQ(1, option.code);
  EXPECT_EQ("hlcs: cannot write '" + fifo + "': not a regular file\n", option.err);
  EXPECT_EQ("dmPaperSize=9 (A4)\n", RunTool({"settings", "Office", "dmPaperSize"}).out);
  ToolRun step = Sheet("png \"" + fifo + "\"\nok\n");
  EXPECT_EQ(1, step.code);
  EXPECT_NE(step.err.find("the picture could not be written to " + fifo), std::string::npos) << step.err;
  EXPECT_EQ(1, std::count(step.err.begin(), step.err.end(), '\n')) << step.err;
  struct stat st {};
  EXPECT_TRUE(stat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// The preset page: a button's tooltip a second after the pointer rests on it, and the list's context menu.
TEST_F(SheetCommandTest, ThePresetPageShowsTooltipsAndItsListMenu) {
  const std::string png = root_.Host("tooltip.png");
  ToolRun r = Sheet("hover 2002\nwait 1100\npng \"" + png +
                    "\" \"Manage the stored presets.\"\nclick 2001 right\nmenu \"Maintenance...\"\ncancel\n");
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "png=" + png)) << r.out;
  const std::string bytes = ReadHostFile(png);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // A popup of the text's size, not the sheet.
  ASSERT_GT(bytes.size(), 24u);
  const auto width = (uint8_t(bytes[18]) << 8) | uint8_t(bytes[19]);
  const auto height = (uint8_t(bytes[22]) << 8) | uint8_t(bytes[23]);
  EXPECT_GT(width, 40);
  EXPECT_LT(width, 400);
  EXPECT_LT(height, 40);
}

TEST_F(SheetCommandTest, OkReportsTheUsersChangesNotWhatTheSheetFilledInAsItOpened) {
  // The printer's DEVMODE lacks the device settings the driver loads as it takes a DEVMODE in: they are no changes.
  ToolRun ok = Sheet("ok\n");
  ASSERT_EQ(0, ok.code) << ok.err;
  EXPECT_TRUE(Has(ok.out, "result=OK")) << ok.out;
  for (const char* field : {"pdmMPInputTray=", "pdmCoverInputTray=", "pdmBalanceMacro=", "pdmUserPrintMacro=",
                            "pdmPaperFreeSizeWidth=", "pdmPaperFreeSizeTray=", "pdmPaperFreeSizeOrient="})
    EXPECT_EQ(ok.out.find(field), std::string::npos) << field << "\n" << ok.out;
  ToolRun copies = Sheet("page #1\nscroll 2060 lineup\nok\n");
  ASSERT_EQ(0, copies.code) << copies.err;
  EXPECT_TRUE(Has(copies.out, "dmCopies=2")) << copies.out;
  EXPECT_EQ(copies.out.find("pdmMPInputTray="), std::string::npos) << copies.out;
}

TEST_F(SheetCommandTest, TheCopiesSpinStepsTheNumberBox) {
  const std::string png = root_.Host("spin.png");
  ToolRun r = Sheet("page #1\nscroll 2060 lineup 3\nscroll 2060 linedown\nok\n", {"--png", png});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "dmCopies=3")) << r.out;
  EXPECT_EQ(ReadHostFile(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(SheetCommandTest, AStampIsAddedThroughItsDialogAndShownInPictures) {
  const std::string edit = root_.Host("edit.png"), dialog = root_.Host("stamp.png");
  // The edit page's watermark switch, then a new text stamp named in its dialog.
  ToolRun r = Sheet("page #2\ncheck 2088 on\nclick 2091\ntype 2310 \"Mine\"\npng \"" + dialog +
                    "\"\nok\npng \"" + edit + "\"\nok\n");
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
  EXPECT_TRUE(Has(r.out, "pdmFuncSelectWaterMark=1")) << r.out;
  EXPECT_TRUE(Has(r.out, "pdmWmKind=1")) << r.out;
  for (const std::string& png : {dialog, edit}) {
    EXPECT_TRUE(Has(r.out, "png=" + png)) << r.out;
    EXPECT_GT(ReadHostFile(png).size(), 1000u) << png;
  }
}

TEST_F(SheetCommandTest, AUserQualitySetIsSavedThroughItsDialogAndListedByName) {
  const std::string dialog = root_.Host("save_user.png"), page = root_.Host("quality.png");
  // The print-quality page: the first set's entry, its save button, the set named and put in slot 1.
  ToolRun r = Sheet("page #6\nselect 2134 #0\nclick 2136\ntype 2455 \"Fine\"\nselect 2457 #1\npng \"" + dialog +
                    "\"\nok\npng \"" + page + "\"\nok\n");
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
  EXPECT_TRUE(Has(r.out, "pdmUserPrintMacro=33")) << r.out;
  for (const std::string& png : {dialog, page}) {
    EXPECT_TRUE(Has(r.out, "png=" + png)) << r.out;
    EXPECT_GT(ReadHostFile(png).size(), 1000u) << png;
  }
}

// The device sheet's TTF page: a device font assigned to a TrueType family, seen in a picture.
TEST_F(SheetCommandTest, ATrueTypeFamilyTakesADeviceFontOnTheFontsPage) {
  const std::string png = root_.Host("ttf.png");
  // A new printer's first device sheet tells of its presets first.
  ToolRun r =
      Sheet("answer ok\npage \"Fonts\"\nselect 2385 #1\nselect 2384 #2\npng \"" + png + "\"\nok\n", {"--device"});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
  EXPECT_TRUE(Has(r.out, "png=" + png)) << r.out;
  EXPECT_GT(ReadHostFile(png).size(), 1000u);
}

// The device sheet's options page: an option toggled in the owner-drawn list, a tray row of the list view chosen
// and its paper and lock changed, seen in a picture.
TEST_F(SheetCommandTest, TheOptionsPageTogglesOptionsAndEditsATrayRow) {
  const std::string png = root_.Host("options.png");
  ToolRun r = Sheet("answer ok\nselect 2164 #7\nselect 2166 \"Tray 2\"\nselect 2168 \"A3\"\ncheck 2551 on\npng \"" + png +
                        "\"\nok\n",
                    {"--device"});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
  EXPECT_TRUE(Has(r.out, "png=" + png)) << r.out;
  EXPECT_GT(ReadHostFile(png).size(), 1000u);
  // The printer keeps what its device sheet stored: the option, the tray's paper (A3) and its lock.
  ToolRun kept = RunTool({"settings", "Office", "pdmOutputOptionTypeFin1000", "pdmTray2Paper", "pdmTrayLock1"});
  ASSERT_EQ(0, kept.code) << kept.err;
  for (const char* line : {"pdmOutputOptionTypeFin1000=1", "pdmTray2Paper=8", "pdmTrayLock1=1"})
    EXPECT_TRUE(Has(kept.out, line)) << line << "\n" << kept.out;
}

TEST_F(SheetCommandTest, TheJobTypeDialogFiltersPastesAndConfirmsThePassword) {
  const std::string dialog = root_.Host("printtype.png"), confirm = root_.Host("password.png");
  // Secure print; a user ID with a '-' is not pasted, one of letters and digits is; the password is typed
  // again in its confirmation dialog.
  const std::string open = "select 2032 #2\nclick 2033\npaste 2241 \"AB-1\"\npaste 2241 \"AB12cd34\"\n";
  ToolRun r = Sheet(open + "type 2245 \"1234\"\npng \"" + dialog + "\"\nok\ntype 2527 \"1234\"\npng \"" + confirm +
                    "\"\nok\nok\n");
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
  EXPECT_TRUE(Has(r.out, "pdmPrnMethod=1")) << r.out;
  for (const std::string& png : {dialog, confirm}) {
    EXPECT_TRUE(Has(r.out, "png=" + png)) << r.out;
    EXPECT_GT(ReadHostFile(png).size(), 1000u) << png;
  }
  // A different confirmation is refused with its warning and PRINTTYPE stays open until cancelled.
  ToolRun refused = Sheet(open + "type 2245 \"1234\"\nok\ntype 2527 \"9999\"\nok\nanswer ok\ncancel\nok\n");
  ASSERT_EQ(0, refused.code) << refused.err;
  EXPECT_NE(refused.out.find("message: Office | The passwords do not match."), std::string::npos) << refused.out;
}

// The PJL lines of a test page the printer prints now into its port.
std::string TestPageHeader(const std::string& port, const std::string& printer = "Office") {
  std::filesystem::remove(port);
  EXPECT_EQ(0, RunTool({"print", printer, "--test-page"}).code);
  std::string lines;
  for (const std::string& line : LinesOf(RunTool({"job", "decode", port}).out, "  text \"@PJL SET "))
    lines += line + "\n";
  return lines;
}

// A secure-print password of up to 8 digits, typed in the Print Type dialog and again in its confirmation, reaches the
// job. The dialog keeps no secure print without a password: a confirmation that differs empties the password, and OK
// then says that one is needed, or that it needs 4 to 8 digits for one shorter, and keeps the dialog open for the
// password typed again. The sheet shows no password.
TEST_F(SheetCommandTest, ASecurePrintJobTakesThePasswordTypedTwiceAndIsNeverLeftWithoutOne) {
  const auto typedTwice = [](const std::string& password, const std::string& again) {
    return "type 2245 \"" + password + "\"\nok\ntype 2527 \"" + again + "\"\nok\n";
  };
  const std::string differs = "| The passwords do not match.", needed = "| This print method needs a password.",
                    digits = "| The password needs 4 to 8 digits.";
  const struct {
    std::string steps;
    std::vector<std::string> messages;  // in the order shown
    std::string key;
  } cases[] = {
      {typedTwice("12345678", "12345678"), {}, "12345678"},
      {typedTwice("12345", "12345"), {}, "12345"},
      {typedTwice("12345678", "1234567") + "answer ok\nok\nanswer ok\n" + typedTwice("87654321", "87654321"),
       {differs, needed}, "87654321"},
      {"ok\nanswer ok\n" + typedTwice("4321", "4321"), {needed}, "4321"},
      // The boxes take digits only; a password shorter than 4 digits is refused as an empty one is, before it is
      // typed again, and the box keeps it to be completed.
      {typedTwice("12ab34", "12ab34"), {}, "1234"},
      {"type 2245 \"123\"\nok\nanswer ok\ntype 2245 \"4\"\nok\ntype 2527 \"1234\"\nok\n", {digits}, "1234"},
      {"type 2245 \"34cd\"\nok\nanswer ok\ntype 2245 \"56\"\nok\ntype 2527 \"3456\"\nok\n", {digits}, "3456"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A printer of its own for each: the job-code library remembers a printer's last password.
    const std::string printer = "Secure" + std::to_string(++n);
    SCOPED_TRACE(printer);
    ASSERT_EQ(0, RunTool({"printer", "add", printer}).code);
    ToolRun r = SheetOf(printer, "select 2032 #2\nclick 2033\n" + c.steps + "ok\n");
    EXPECT_EQ(0, r.code) << r.err;
    if (r.code != 0) continue;
    EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
    EXPECT_EQ(Count(r.out, "message: "), c.messages.size()) << r.out;
    size_t at = 0;
    for (const std::string& m : c.messages) {
      at = r.out.find(m, at);
      EXPECT_NE(at, std::string::npos) << m << "\n" << r.out;
    }
    EXPECT_EQ(r.out.find(c.key), std::string::npos) << r.out;
    const std::string header = TestPageHeader(root_.Host("c/ProgramData/HLCS/Ports/" + printer + ".prn"), printer);
    EXPECT_NE(header.find("JOBTYPE = SECURE"), std::string::npos) << header;
    EXPECT_NE(header.find("HOLDKEY = \\\"" + c.key + "\\\""), std::string::npos) << header;
  }
}

// The stored job's password box takes what its confirmation takes, digits only: letters typed in both are dropped
// from both alike, so the two agree. One shorter than 4 digits is refused before it is typed again, as it needs 4 to 8.
TEST_F(SheetCommandTest, TheStoredJobsPasswordTakesTheDigitsItsConfirmationTakes) {
  const auto typedTwice = [](const std::string& password, const std::string& again) {
    return "type 2533 \"" + password + "\"\nok\ntype 2527 \"" + again + "\"\nok\n";
  };
  const struct {
    std::string steps;
    std::string message;  // none: the dialog and the sheet take the password
  } cases[] = {
      {typedTwice("12ab34", "12ab34"), ""},
      {typedTwice("12ab34", "1234"), ""},
      // Refused, the dialog stays open and is cancelled.
      {"type 2533 \"1x2\"\nok\nanswer ok\ncancel\n", "message: Office | The password needs 4 to 8 digits. -> 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    ToolRun r = Sheet("select 2032 #3\nclick 2033\n" + c.steps + "ok\n");
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
    EXPECT_EQ(Count(r.out, "message: "), c.message.empty() ? 0u : 1u) << r.out;
    if (!c.message.empty()) {
      EXPECT_TRUE(Has(r.out, c.message)) << r.out;
    }
  }
}

// The sheet's OK keeps no secure print without its password, however it was chosen: in the list of the preset or the
// basic page without the Print Type dialog, or with that dialog cancelled. The refused OK says why and leaves the sheet
// open, which then takes another print type; the printer's jobs never became secure ones.
TEST_F(SheetCommandTest, AnOkKeepsNoSecurePrintWithoutItsPassword) {
  const std::string port = root_.Host("c/ProgramData/HLCS/Ports/Office.prn");
  const struct {
    std::string chosen, list;
  } ways[] = {
      {"select 2032 #2\n", "2032"},
      {"page #1\nselect 2041 #2\n", "2041"},
      {"select 2032 #2\nclick 2033\ncancel\n", "2032"},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.chosen);
    ToolRun r = Sheet(w.chosen + "ok\nanswer ok\nselect " + w.list + " #1\nok\n");
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
    EXPECT_EQ(Count(r.out, "message: "), 1u) << r.out;
    EXPECT_TRUE(Has(r.out, "message: Office | This print method needs a password. -> 1")) << r.out;
    EXPECT_TRUE(Has(r.out, "pdmPrnMethod=2")) << r.out;
    EXPECT_NE(TestPageHeader(port).find("JOBTYPE = PROOF"), std::string::npos);
    ASSERT_EQ(0, Sheet("select 2032 #0\nok\n").code);  // back to normal print for the next way
  }
}

// Every paste reaches the job-type dialog's filters, by Ctrl+V (the paste step) and Shift+Insert alike: the password
// box and its confirmation discard pastes, and the user ID refuses one with a character that is no ASCII letter or
// digit. What is typed reaches the job.
TEST_F(SheetCommandTest, EveryPasteOfTheJobTypeDialogGoesThroughItsFilters) {
  const auto pastedThenTyped = [](int box, const std::string& pasted, const std::string& typed) {
    const std::string id = std::to_string(box);
    return "paste " + id + " \"" + pasted + "\"\nkey " + id + " shift+INSERT\ntype " + id + " \"" + typed + "\"\n";
  };
  ToolRun r = Sheet("select 2032 #2\nclick 2033\n" + pastedThenTyped(2241, "ab!d", "") +
                    pastedThenTyped(2245, "5678", "1234") + "ok\n" + pastedThenTyped(2527, "5678", "1234") +
                    "ok\nok\n");
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
  EXPECT_EQ(Count(r.out, "message: "), 0u) << r.out;
  const std::string header = TestPageHeader(root_.Host("c/ProgramData/HLCS/Ports/Office.prn"));
  EXPECT_NE(header.find("JOBTYPE = SECURE"), std::string::npos) << header;
  EXPECT_NE(header.find("HOLDKEY = \\\"1234\\\""), std::string::npos) << header;
  EXPECT_EQ(header.find("USERID"), std::string::npos) << header;
}

// The Print Type dialog's user ID takes typed characters by the rule of its paste, ASCII letters and digits only: the
// others are left out of the job's USERID, and a paste of letters and digits still goes in by Ctrl+V.
TEST_F(SheetCommandTest, AUserIdTypedInThePrintTypeDialogTakesLettersAndDigitsOnly) {
  const struct {
    std::string steps, id;  // "none": no USERID line
  } cases[] = {
      {"type 2241 \"ab!d-\xc3\xa9\"\n", "abd"},
      {"type 2241 \"!- \xc3\xa9\"\n", "none"},
      {"paste 2241 \"XY12\"\ntype 2241 \"-3\"\n", "XY123"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A printer of its own for each: the job-code library remembers a printer's last user ID.
    const std::string printer = "UserId" + std::to_string(++n);
    SCOPED_TRACE(printer);
    ASSERT_EQ(0, RunTool({"printer", "add", printer}).code);
    ToolRun r = SheetOf(printer, "select 2032 #2\nclick 2033\n" + c.steps +
                                     "type 2245 \"1234\"\nok\ntype 2527 \"1234\"\nok\nok\n");
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
    const std::string header = TestPageHeader(root_.Host("c/ProgramData/HLCS/Ports/" + printer + ".prn"), printer);
    const std::string line = "@PJL SET USERID = \\\"";
    const size_t from = header.find(line), start = from + line.size();
    EXPECT_EQ(from == std::string::npos ? "none" : header.substr(start, header.find('\\', start) - start), c.id)
        << header;
  }
}

// A user ID typed in the set-up dialog is kept by the job-code library, and every later sheet takes it back: the next
// job carries it, and so does the job after an OK that changed only the copies (its sheet stores the ID it shows).
TEST_F(SheetCommandTest, AUserIdTypedInTheSetUpDialogReachesEveryLaterJob) {
  // The sample printer, and two of the longest names printer add takes that differ only in their last character:
  // each keeps its own remembered ID.
  const std::string prefix(219, 'x'), first = prefix + "1", second = prefix + "2";
  for (const std::string& name : {first, second}) ASSERT_EQ(0, RunTool({"printer", "add", name}).code) << name;
  const struct {
    std::string printer, id;
  } printers[] = {{"Office", "ABC12"}, {first, "LONG1"}, {second, "LONG2"}};
  // The user ID of a test page printed now ("none" without a USERID line).
  const auto jobUserId = [&](const std::string& printer) {
    const std::string header = TestPageHeader(root_.Host("c/ProgramData/HLCS/Ports/" + printer + ".prn"), printer);
    const std::string line = "@PJL SET USERID = \\\"";
    const size_t from = header.find(line);
    if (from == std::string::npos) return std::string("none");
    const size_t start = from + line.size();
    return header.substr(start, header.find('\\', start) - start);
  };
  for (const auto& p : printers) {
    ToolRun typed = SheetOf(p.printer, "click 2014\ntype 2241 \"" + p.id + "\"\nok\nok\n");
    ASSERT_EQ(0, typed.code) << typed.err;
  }
  for (const auto& p : printers) {
    SCOPED_TRACE(p.id);
    EXPECT_EQ(jobUserId(p.printer), p.id);
    ToolRun copies = SheetOf(p.printer, "page #1\ntype \"Copies:\" \"2\"\nok\n");
    ASSERT_EQ(0, copies.code) << copies.err;
    EXPECT_TRUE(Has(copies.out, "dmCopies=2")) << copies.out;
    EXPECT_EQ(jobUserId(p.printer), p.id);
  }
}

// The buttons that open the preset, settings-file and status dialogs (most of them through the sample model's
// assignments): each dialog opens from its button and is pictured.
TEST_F(SheetCommandTest, ThePresetFileAndStatusDialogsOpenFromTheirButtons) {
  struct Step {
    int dialog;
    const char* before;  // the steps that lead to the button
    int button;
    const char* after;   // the steps back to the sheet
  } steps[] = {
      {4009, "click 2002\n", 2705, "cancel\n"}, {1007, "", 2002, ""},
      {4001, "click 2002\n", 2142, "cancel\n"}, {4023, "", 3010, ""}, {4007, "click 3010\n", 3045, "cancel\n"},
      {1032, "page #1\n", 2038, ""}, {4002, "page #5\n", 2113, ""},         {1020, "page #6\n", 2137, ""},
      {4015, "click 2014\n", 2886, "cancel\n"},
      {4003, "page #2\ncheck 2088 on\nclick 2092\n", 2342, "cancel\n"},
      {4008, "page #2\ncheck 2088 on\nclick 2407\n", 2582, "cancel\n"},
  };
  const std::string sheet = root_.Host("sheet.png");
  std::string script = "png \"" + sheet + "\"\n";
  std::vector<std::string> pngs;
  for (const Step& s : steps) {
    pngs.push_back(root_.Host("dialog" + std::to_string(s.dialog) + ".png"));
    script += std::string(s.before) + "click " + std::to_string(s.button) + "\npng \"" + pngs.back() + "\"\ncancel\n" +
              s.after + "page #0\n";
  }
  ToolRun r = Sheet(script + "cancel\n");
  ASSERT_EQ(0, r.code) << r.err;
  ExpectDialogPictures(r.out, sheet, pngs);
}

// Every list of the sample's sheets offers the choices of the machine: a choice in each list (and three copies typed
// in full) reaches the settings. The output bins follow the installed options: the finisher and the mailbox are
// installed first, and the mailbox's bins carry the names the tray-names page gives them.
TEST_F(SheetCommandTest, EveryListOfTheSampleOffersTheMachinesChoices) {
  ToolRun device = Sheet("answer ok\nselect 2164 #5\nkey 2164 SPACE\nselect 2164 #7\nkey 2164 SPACE\n"
                         "select 2617 \"256 MB\"\npage #3\ntype 2193 \"Sales\"\nok\n", {"--device"});
  ASSERT_EQ(0, device.code) << device.err;
  EXPECT_TRUE(Has(device.out, "result=OK")) << device.out;
  EXPECT_EQ(RunTool({"settings", "Office", "pdmPrinterMemory"}).out, "pdmPrinterMemory=256 (256 MB)\n");
  ToolRun r = Sheet("type 2029 \"123\"\n"
                    "page #1\nselect 2053 \"A3\"\nselect 2064 \"Recycled\"\nselect 2007 \"Tray 2\"\n"
                    "check 2069 on\nselect 2070 \"Each way on its own\"\nselect 2066 \"Tray 1:Sales\"\n"
                    "select 2066 \"Finisher shift tray\"\n"
                    "page #2\ncheck 2082 on\nselect 2083 \"9 pages\"\nselect 2085 #1\n"
                    "page #3\ncheck 2101 on\nselect 2102 #2\n"
                    "page #6\ncheck 2126 on\n"
                    "page #7\nselect 2152 \"Wider\"\nanswer ok\ncheck 2514 on\nok\n");
  ASSERT_EQ(0, r.code) << r.err;
  for (const char* line : {"result=OK", "dmCopies=123", "pdmOutPaperSize=8", "pdmMediaType=260", "dmDefaultSource=3",
                           "pdmFuncSelectScale=1", "pdmScaleType=3", "pdmOutputTrayID=43", "pdmFuncSelectNup=1",
                           "pdmNUPPOSTKind=3", "pdmNUPType=66", "pdmFuncSelectPunch=1", "pdmPunchType=2",
                           "pdmPrintMacro=1", "pdmExtPrintArea=1", "pdmUIModeChange=1"})
    EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
}

// The pages that are also dialogs (set-up, tray names, options) end with their own OK and Cancel when they run as
// one (the sheets' pages hold none: the template tests walk them).
TEST_F(SheetCommandTest, APageRunAsADialogEndsWithItsOwnButtons) {
  struct Case {
    const char* script;
    std::vector<std::string> more;
    std::vector<std::string> windows;
  } cases[] = {
      {"click 2014\nclick 2156\nclick 2\nclick 1\ncancel\n", {},
       {"window: Office Printing Preferences", "window: Setup", "window: Tray Names"}},
      {"answer ok\nclick 1\ncancel\n", {"--preferences"},  // the first use's options dialog
       {"window: Office", "window: Options", "window: Office Printing Preferences"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ToolRun r = Sheet(c.script, c.more);
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ(LinesOf(r.out, "window: "), c.windows);
  }
}

// The basic page's preset buttons, drawn as pictures, name what they do in their tooltips.
TEST_F(SheetCommandTest, TheBasicPagesPresetButtonsHaveTheirTooltips) {
  for (const auto& [button, tip] : {std::pair{2037, "Manage the stored presets."},
                                    {2038, "Save these settings as a preset."}}) {
    const std::string png = root_.Host("tip" + std::to_string(button) + ".png");
    ToolRun r = Sheet("page #1\nhover " + std::to_string(button) + "\nwait 1100\npng \"" + png + "\" \"" + tip +
                      "\"\ncancel\n");
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(Has(r.out, "png=" + png)) << r.out;
  }
}

// The other pages' preset lists repeat the preset page's list: a preset saved on the basic page is there by name.
TEST_F(SheetCommandTest, ThePagesPresetListsNameTheSavedPresets) {
  ToolRun r = Sheet("page #1\nclick 2038\ntype 2452 \"Mine\"\nok\nselect 2036 \"Mine\"\npage #2\n"
                    "select 2078 \"Mine\"\ncancel\n");
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_EQ(r.err, "");
}

// Save Preset opens with the name it proposes selected, as a dialog gives its first box the focus: the name typed
// replaces it.
TEST_F(SheetCommandTest, ANameTypedInSavePresetReplacesTheProposedOne) {
  ToolRun three = Sheet("page #1\ntype \"Copies:\" \"3\"\nclick 2038\ntype 2452 \"ThreeCopies\"\nok\nok\n");
  ASSERT_EQ(0, three.code) << three.err;
  ToolRun r = Sheet("page #1\nclick 2038\ntype 2452 \"Mine\"\nok\nok\n");
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_NE(r.out.find("pdmPresetNo=1 (Mine)\n"), std::string::npos) << r.out;
  ToolRun list = RunTool({"settings", "Office", "--presets"});
  ASSERT_EQ(0, list.code) << list.err;
  EXPECT_EQ(Count(list.out, "\tThreeCopies\t"), 1u) << list.out;
  EXPECT_EQ(Count(list.out, "\tMine\t"), 1u) << list.out;
}

// The set-up page's extensions button shows the extensions dialog; the basic page's maintenance button opens the
// preset maintenance as the preset page's does.
TEST_F(SheetCommandTest, TheExtensionsAndMaintenanceButtonsOpenTheirDialogs) {
  ToolRun r = Sheet("page #7\nclick 3204\nok\npage #1\nclick 2037\nclick 8\ncancel\n");
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_EQ(LinesOf(r.out, "window: "), (std::vector<std::string>{"window: Office Printing Preferences",
                                                                  "window: Extensions", "window: Preset Maintenance"}));
}

// Leaving the maintenance dialog keeps the current preset: opened again, its save button is enabled and saves the
// settings into a chosen file, and the sheet's settings still name the preset.
TEST_F(SheetCommandTest, TheMaintenanceDialogSavesAfterItWasLeftOnce) {
  const std::string named = "page #1\nclick 2038\ntype 2452 \"Mine\"\nok\npage #0\n";  // a preset of the user's
  struct Case {
    const char* before;  // what makes the current preset
    const char* leave;   // how the first maintenance dialog ends
  } cases[] = {{"", "cancel\n"}, {"", "click 8\n"}, {named.c_str(), "cancel\n"}, {named.c_str(), "click 8\n"}};
  for (const Case& c : cases) {
    const std::string file = root_.Host("c/kept.rst");
    std::remove(file.c_str());
    ToolRun r = Sheet(std::string(c.before) + "click 2002\n" + c.leave +
                      "click 2002\nclick 2705\ntype 1152 \"C:\\\\kept.rst\"\nok\ncancel\nok\n");
    ASSERT_EQ(0, r.code) << c.before << c.leave << r.err;
    EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
    EXPECT_FALSE(Has(r.out, "pdmPresetNo=-1")) << c.before << c.leave << r.out;  // not marked modified
    EXPECT_NE(ReadHostFile(file).find("[HLCS TV15C170]"), std::string::npos) << c.before << c.leave;
  }
}

// A dialog opened from the preset page and left unchanged keeps the preset that a later sheet loads from its file.
TEST_F(SheetCommandTest, ADialogLeftOnThePresetPageKeepsThePreset) {
  ToolRun saved = Sheet("page #1\nclick 2038\ntype 2452 \"Mine\"\nok\nok\n");
  ASSERT_EQ(0, saved.code) << saved.err;
  for (const char* button : {"2014", "2002"}) {
    ToolRun r = Sheet(std::string("click ") + button + "\ncancel\nok\n");
    ASSERT_EQ(0, r.code) << button << r.err;
    EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
    EXPECT_FALSE(Has(r.out, "pdmPresetNo=-1")) << button << r.out;
  }
}

// The paper-size dialogs: the set-up dialog's button opens the user sizes, whose unit button opens the unit dialog.
TEST_F(SheetCommandTest, TheUserSizeAndUnitDialogsOpenFromTheSetUpDialog) {
  const std::string sheet = root_.Host("sheet.png"), sizes = root_.Host("freesize.png"), unit = root_.Host("unit.png");
  // The first user size's edits show its stored 7000 x 5000 dots in millimetres: each is a picture target by its
  // text.
  const std::string length = root_.Host("length.png"), width = root_.Host("width.png");
  ToolRun r = Sheet("png \"" + sheet + "\"\nclick 2014\nclick 2158\npng \"" + sizes + "\"\npng \"" + length +
                    "\" \"148.2\"\npng \"" + width + "\" \"105.9\"\nclick 2366\npng \"" + unit +
                    "\"\ncancel\ncancel\ncancel\ncancel\n");
  ASSERT_EQ(0, r.code) << r.err;
  ExpectDialogPictures(r.out, sheet, {sizes, unit});
  EXPECT_NE(PictureSize(ReadHostFile(sizes)), PictureSize(ReadHostFile(unit)));
  EXPECT_TRUE(Has(r.out, "png=" + length)) << r.out;
  EXPECT_TRUE(Has(r.out, "png=" + width)) << r.out;
}

// The user-size list dialog's OK stores the edited sizes in the printer's settings INI; its Cancel drops them.
TEST_F(SheetCommandTest, TheUserSizeListStoresItsEditsOnOk) {
  ASSERT_EQ(0, Sheet("cancel\n").code);  // a first sheet makes the settings INI
  const std::string ini = root_.Host("c/_hlcs/TV15D170.ini");
  auto slot0 = [&] {
    const std::string text = ReadHostFile(ini);
    const size_t at = text.find("[FreeSize0us]");
    return at == std::string::npos ? std::string() : text.substr(at, text.find("[FreeSize1us]", at) - at);
  };
  ASSERT_NE(slot0().find("wdmFreeSizeLength=7000\r\n"), std::string::npos) << slot0();
  const std::string edit = "click 2014\nclick 2158\nkey 2220 END\nkey 2220 BACK\ntype 2220 \"5\"\n"
                           "key 2365 END\ntype 2365 \" B\"\n";
  ToolRun cancelled = Sheet(edit + "cancel\ncancel\ncancel\n");
  ASSERT_EQ(0, cancelled.code) << cancelled.err;
  EXPECT_NE(slot0().find("wdmFreeSizeLength=7000\r\n"), std::string::npos) << slot0();
  ToolRun kept = Sheet(edit + "ok\ncancel\ncancel\n");
  ASSERT_EQ(0, kept.code) << kept.err;
  const std::string stored = slot0();
  EXPECT_NE(stored.find("wdmFreeSizeName=Office card B\r\n"), std::string::npos) << stored;
  // 148.2 mm typed as 148.5 mm: the even dot count that does not exceed it.
  EXPECT_NE(stored.find("wdmFreeSizeLength=7014\r\n"), std::string::npos) << stored;
  EXPECT_NE(stored.find("wdmFreeSizeWidth=5000\r\n"), std::string::npos) << stored;
  // The other slots are written back as they were.
  EXPECT_NE(ReadHostFile(ini).find("wdmFreeSizeName=Envelope DL\r\nwdmFreeSizeWidth=5197\r\nwdmFreeSizeLength=10394"),
            std::string::npos);
}

// Choosing the user paper size opens its input dialog; sizes typed there in millimetres or inches are stored in
// dots (inches also as such), and those past the chosen tray's limits are pulled to the nearer limit when the box
// loses the focus.
TEST_F(SheetCommandTest, TheUserPaperSizeIsTypedWithinTheTraysLimits) {
  // Empties a size box and types a size into it.
  auto size = [](int box, const std::string& value) {
    std::string keys = "key " + std::to_string(box) + " END\n";
    for (int i = 0; i < 8; ++i) keys += "key " + std::to_string(box) + " BACK\n";
    return keys + "type " + std::to_string(box) + " \"" + value + "\"\n";
  };
  const std::string inches = "click 2695\ncheck 2183 on\nok\n";  // the unit dialog, from the input dialog
  struct Case {
    std::string before;  // steps in the input dialog before the sizes are typed
    const char *length, *width;
    std::vector<std::string> expect;
  } cases[] = {
      // The bypass tray takes 139.7 to 600 mm by 100 to 305 mm (the tray the sheet showed: no change).
      {"", "200", "150", {"pdmPaperFreeSizeLength=9448", "pdmPaperFreeSizeWidth=7086"}},
      {"", "700", "150", {"pdmPaperFreeSizeLength=28340", "pdmPaperFreeSizeWidth=7086"}},
      // Tray 2 takes lengths up to 432 mm.
      {"select 2697 #0\n", "500", "150", {"pdmPaperFreeSizeLength=20404", "pdmPaperFreeSizeWidth=7086",
                                           "pdmPaperFreeSizeTray=3"}},
      // In inches the bypass tray takes lengths up to 23.62.
      {inches, "30", "5", {"pdmDspUnit=1", "pdmPaperINCHLength=2362", "pdmPaperINCHWidth=500",
                           "pdmPaperFreeSizeLength=28344", "pdmPaperFreeSizeWidth=6000"}},
  };
  for (const Case& c : cases) {
    const std::string sheet = root_.Host("sheet.png"), input = root_.Host("freesize_input.png");
    ToolRun r = Sheet("png \"" + sheet + "\"\nselect 2017 \"Input\"\n" + c.before + size(2682, c.length) +
                      size(2689, c.width) + "key 2682 END\npng \"" + input + "\"\nok\nok\n");
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
    EXPECT_TRUE(Has(r.out, "dmPaperSize=256")) << r.out;
    for (const std::string& line : c.expect) EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
    ExpectDialogPictures(r.out, sheet, {input});
  }
  // A width below the bypass tray's 100 mm is raised to about it (the limit as the box shows it).
  ToolRun narrow = Sheet("select 2017 \"Input\"\n" + size(2689, "5") + "key 2682 END\nok\nok\n");
  ASSERT_EQ(0, narrow.code) << narrow.err;
  const size_t at = narrow.out.find("pdmPaperFreeSizeWidth=");
  ASSERT_NE(at, std::string::npos) << narrow.out;
  const unsigned long width = std::stoul(narrow.out.substr(at + 22));
  EXPECT_GE(width, 4700ul);
  EXPECT_LE(width, 4724ul);
}

// Switching the unit from the user paper size's input dialog shows the size again in the new unit, so that the user
// passing through its boxes keeps it.
TEST_F(SheetCommandTest, TheUserPaperSizeIsShownAgainInTheUnitSwitchedTo) {
  ToolRun r = Sheet("select 2017 \"Input\"\nhover \"210.0\"\nclick 2695\ncheck 2183 on\nok\nhover \"8.27\"\n"
                    "hover \"11.70\"\nclick 2689\nclick 2682\nok\nok\n");
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "pdmPaperINCHLength=1170")) << r.out;
  EXPECT_TRUE(Has(r.out, "pdmPaperINCHWidth=827")) << r.out;
}

// The cover and chapter dialogs open from the cover page's buttons (and the basic page's); a chapter list is typed,
// added and shown, and a list past the model's limit is refused.
TEST_F(SheetCommandTest, TheCoverAndChapterDialogsOpenAndTheChapterListTakesTypedPages) {
  // The chapter limits live in the printer's section of its settings INI, where the printer's stored-settings save
  // keeps its model's values.
  ASSERT_EQ(0, Sheet("cancel\n").code);
  const std::string text = ReadHostFile(root_.Host("c/_hlcs/TV15D170.ini"));
  EXPECT_TRUE(Has(text, "ChapterMax=30\r")) << text;
  EXPECT_TRUE(Has(text, "ChapterTrayMax=3\r")) << text;

  struct Step {
    int dialog;
    const char* page;
    int button;
  } steps[] = {{1030, "page #4\n", 2814}, {1031, "page #4\n", 2808}, {1043, "page #4\n", 2725},
               {4014, "page #4\n", 2869}, {1030, "page #1\n", 2072}, {1031, "page #1\n", 2074}};
  const std::string sheet = root_.Host("sheet.png"), cover = root_.Host("cvrmark.png");
  std::string script = "png \"" + sheet + "\"\npage #4\npng \"" + cover + "\"\n";
  std::vector<std::string> pngs;
  for (const Step& s : steps) {
    pngs.push_back(root_.Host("dialog" + std::to_string(s.dialog) + "-" + std::to_string(s.button) + ".png"));
    script += std::string(s.page) + "click " + std::to_string(s.button) + "\npng \"" + pngs.back() + "\"\ncancel\n";
  }
  const std::string empty = root_.Host("chapter_empty.png"), added = root_.Host("chapter_added.png");
  script += "page #4\ncheck 2726 on\nclick 2727\npng \"" + empty + "\"\ntype 2776 \"3,5-7\"\nclick 2792\npng \"" + added +
            "\"\ntype 2776 \"1-40\"\nclick 2792\nanswer ok\nok\nok\n";
  ToolRun r = Sheet(script);
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
  EXPECT_TRUE(Has(r.out, "pdmFuncSelectChapter=1")) << r.out;
  // Only the list past the limit is refused.
  EXPECT_EQ(1u, Count(r.out, "message: Office | The chapter list cannot hold more entries. -> 1")) << r.out;
  EXPECT_EQ(PictureSize(ReadHostFile(cover)), PictureSize(ReadHostFile(sheet)));
  pngs.push_back(empty);
  ExpectDialogPictures(r.out, sheet, pngs);
  // The added chapters are drawn in the list.
  EXPECT_NE(ReadHostFile(empty), ReadHostFile(added));
}

// Turning toner save on opens the density dialog.
TEST_F(SheetCommandTest, TurningTonerSaveOnOpensTheDensityDialog) {
  const std::string sheet = root_.Host("sheet.png"), density = root_.Host("density.png");
  ToolRun r = Sheet("png \"" + sheet + "\"\npage #6\ncheck 2405 on\npng \"" + density + "\"\nok\nok\n");
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "pdmFuncSelectTonerSave=1")) << r.out;
  ExpectDialogPictures(r.out, sheet, {density});
}

// The set-up dialog's buttons open the user-code input (whose OK asks for confirmation), authentication, tray
// names and version dialogs; the basic page's version button opens the second version dialog.
TEST_F(SheetCommandTest, TheSetUpAndVersionDialogsOpenFromTheirButtons) {
  const std::string sheet = root_.Host("sheet.png");
  std::vector<std::string> pngs;
  std::string script = "png \"" + sheet + "\"\nclick 2014\n";
  script += "click 2570\n" + Picture("usercode_input", pngs) + "ok\n" + Picture("usercode_confirmation", pngs) +
            "click 7\ncancel\n";
  script += "click 3009\n" + Picture("authentication", pngs) + "cancel\n";
  script += "click 2156\n" + Picture("printpost", pngs) + "cancel\n";
  script += "click 2112\n" + Picture("version", pngs) + "ok\n";
  script += "cancel\npage #1\nclick 3017\n" + Picture("version2", pngs) + "ok\ncancel\n";
  ToolRun r = Sheet(script);
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "result=Cancel")) << r.out;
  ExpectDialogPictures(r.out, sheet, pngs);
}

// The device sheet: the options page's extensions button opens the advanced dialog, whose limitation button opens
// the function limits and their status; the version button opens the version dialog. The hidden-function gesture
// (right double-click with Ctrl and Shift on the version text) does nothing there: the printer's own sheet marks
// no gesture target.
TEST_F(SheetCommandTest, TheDeviceSheetOpensTheAdvancedLimitationAndVersionDialogs) {
  const std::string sheet = root_.Host("sheet.png"), gesture = root_.Host("gesture.png");
  std::vector<std::string> pngs;
  std::string script = "answer ok\npng \"" + sheet + "\"\n";
  script += "click 3206\n" + Picture("advanced", pngs) + "click 3140\n" + Picture("limitation", pngs) +
            "click 3157\n" + Picture("limitation_status", pngs) + "ok\ncancel\ncancel\n";
  script += "click 2706\n" + Picture("version", pngs) + "click 2361 right double ctrl shift\npng \"" + gesture +
            "\"\nok\n";
  ToolRun r = Sheet(script + "cancel\n", {"--device"});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "result=Cancel")) << r.out;
  ExpectDialogPictures(r.out, sheet, pngs);
  EXPECT_EQ(ReadHostFile(gesture).substr(16, 8), ReadHostFile(pngs.back()).substr(16, 8));  // still the version
}

// A user code typed on the device sheet's user-code page and confirmed with OK is the user's: his jobs carry it and the
// page shows it again when the sheet is opened next; Cancel keeps the former code, as does an OK that leaves it.
TEST_F(SheetCommandTest, AUserCodeTypedOnTheDeviceSheetReachesTheJobsAndTheReopenedPage) {
  const std::string port = root_.Host("c/ProgramData/HLCS/Ports/Office.prn");
  // The job's user code ("none" without a USERCODE line).
  const auto printed = [&] {
    const std::string header = TestPageHeader(port), line = "@PJL SET USERCODE = \\\"";
    const size_t from = header.find(line), start = from + line.size();
    return from == std::string::npos ? "none" : header.substr(start, header.find('\\', start) - start);
  };
  // A picture of the user-code box.
  const auto box = [&](const std::string& name) { return "png \"" + root_.Host(name + ".png") + "\" 2370\n"; };
  const auto picture = [&](const std::string& name) { return ReadHostFile(root_.Host(name + ".png")); };
  ASSERT_EQ(0, Sheet("answer ok\nok\n", {"--device"}).code);  // the first device sheet tells of its presets
  ASSERT_EQ(printed(), "none");
  const struct {
    std::string steps, result;
  } sheets[] = {
      {"check 2368 on\ntype 2370 \"12ab34\"\n" + box("typed") + "ok\n", "OK"},  // the box takes the digits
      {box("reopened") + "type 2370 \"5678\"\n" + box("other") + "cancel\n", "Cancel"},
      {box("cancelled") + "ok\n", "OK"},
      {box("kept") + "cancel\n", "Cancel"},
  };
  for (const auto& s : sheets) {
    SCOPED_TRACE(s.steps);
    ToolRun r = Sheet("page #2\n" + s.steps, {"--device"});
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(Has(r.out, "result=" + s.result)) << r.out;
    EXPECT_EQ(printed(), "1234");
  }
  EXPECT_NE(picture("other"), picture("typed"));
  for (const char* shown : {"reopened", "cancelled", "kept"}) EXPECT_EQ(picture(shown), picture("typed")) << shown;
}

// The function limits an administrator sets in the device sheet are the printer's after OK: the resolution and
// pages-per-sheet-for-all locks are bits of one stored lock group, beside its first bit.
TEST_F(SheetCommandTest, TheFunctionLimitsAreKeptByTheDeviceSheetsOk) {
  ToolRun r = Sheet("answer ok\nclick 3206\nclick 3140\ncheck 3147 on\ncheck 3151 on\nok\nanswer ok\nok\nok\n",
                    {"--device"});
  ASSERT_EQ(0, r.code) << r.err;
  ASSERT_TRUE(Has(r.out, "result=OK")) << r.out;
  ToolRun kept = RunTool({"settings", "Office", "pdmLock000InfoBitResolution", "pdmLock000InfoBitNupKindAll"});
  ASSERT_EQ(0, kept.code) << kept.err;
  EXPECT_EQ(kept.out, "pdmLock000InfoBitResolution=1 (on)\npdmLock000InfoBitNupKindAll=1 (on)\n");
}

// Each box of the function limits sets its lock, which the next sheet shows and lifts; the resolution lock keeps the
// resolution chosen in its list.
TEST_F(SheetCommandTest, EveryFunctionLimitIsKeptAndLiftedByTheDeviceSheets) {
  const struct {
    int box;
    const char* field;
  } locks[] = {{3141, "pdmLock000InfoBitTray"},  {3143, "pdmLock000InfoBitPrintType"},
               {3145, "pdmLock000InfoBitMedia"}, {3147, "pdmLock000InfoBitResolution"},
               {3149, "pdmLock000InfoBitNupKind"}, {3152, "pdmLock000InfoBitDuplex"},
               {3153, "pdmLock001InfoBitColor"}};
  std::string set = "answer ok\nclick 3206\nclick 3140\nselect 3148 \"1200 dpi\"\n", lift = "click 3206\nclick 3140\n";
  std::vector<std::string> fields = {"settings", "Office", "pdmLockDstResolutionBoth"};
  for (const auto& l : locks) {
    set += "check " + std::to_string(l.box) + " on\n";
    lift += "check " + std::to_string(l.box) + " off\n";
    fields.push_back(l.field);
  }
  const std::string confirm = "ok\nanswer ok\nok\nok\n";
  for (const auto& [script, state] : {std::pair{set, "=1 (on)"}, {lift, "=0 (off)"}}) {
    SCOPED_TRACE(state);
    ToolRun r = Sheet(script + confirm, {"--device"});
    ASSERT_EQ(0, r.code) << r.err;
    ASSERT_TRUE(Has(r.out, "result=OK")) << r.out;
    ToolRun kept = RunTool(fields);
    ASSERT_EQ(0, kept.code) << kept.err;
    EXPECT_TRUE(Has(kept.out, "pdmLockDstResolutionBoth=4 (1200 dpi)")) << kept.out;
    for (const auto& l : locks) EXPECT_TRUE(Has(kept.out, l.field + std::string(state))) << kept.out;
  }
}

// A user who is not an administrator picks the quality freely until the administrator locks the resolution; then
// the quality is shown unavailable and a job asking for another resolution prints at the locked one.
TEST_F(SheetCommandTest, AResolutionLockHoldsForAUserWhoIsNotAnAdministrator) {
  const std::vector<std::pair<std::string, const char*>> user = {{"HLCS_ADMIN", "0"}};
  const std::string file = root_.Host("fine.txt");
  WriteHostFile(file, "page #6\nclick 2131\ncancel\n");  // the quality page's Fine
  ToolRun free = RunTool({"sheet", "Office", "--script", file}, user);
  ASSERT_EQ(0, free.code) << free.err;
  ToolRun locked = Sheet("answer ok\nclick 3206\nclick 3140\ncheck 3147 on\nok\nanswer ok\nok\nok\n", {"--device"});
  ASSERT_EQ(0, locked.code) << locked.err;
  ToolRun refused = RunTool({"sheet", "Office", "--script", file}, user);
  EXPECT_EQ(1, refused.code) << refused.out;
  EXPECT_NE(refused.err.find("control 2131 is disabled"), std::string::npos) << refused.err;
  ToolRun print = RunTool({"print", "Office", "--test-page", "dmPrintQuality=1200", "pdmDstResolutionW=1200"}, user);
  ASSERT_EQ(0, print.code) << print.err;
  EXPECT_NE(print.err.find("dmPrintQuality: 1200 -> 600 (600DPI), as the administrator locked it: "
                           "pdmLock000InfoBitResolution=1 (on)\n"),
            std::string::npos)
      << print.err;
  ToolRun job = RunTool({"job", "decode", root_.Host("c/ProgramData/HLCS/Ports/Office.prn")});
  ASSERT_EQ(0, job.code) << job.err;
  EXPECT_NE(job.out.find("@PJL SET RESOLUTION = 600\\r\\n"), std::string::npos) << job.out.substr(0, 2000);
  EXPECT_NE(job.out.find("resolution=600x600"), std::string::npos);
}

// The paper source, colour and duplex locks hold for a user who is not an administrator: the preferences he stored
// before the locks, a DEVMODE an application kept of them and FIELD=VALUE changes all print the locked values, which
// the changes name as the administrator's, and his preferences sheet shows them.
TEST_F(SheetCommandTest, PaperSourceColourAndDuplexLocksHoldForAUserWhoIsNotAnAdministrator) {
  const std::vector<std::pair<std::string, const char*>> bob = {{"HLCS_ADMIN", "0"}, {"HLCS_USER", "bob"}};
  const std::string script = root_.Host("bob.txt"), devmode = root_.Host("c/application.dm");
  const auto bobsSheet = [&](const std::string& steps, const std::vector<std::string>& more) {
    WriteHostFile(script, steps);
    std::vector<std::string> args = {"sheet", "Office", "--script", script};
    args.insert(args.end(), more.begin(), more.end());
    return RunTool(args, bob);
  };
  // Tray 3, mono and one side, behind the first-use windows.
  ToolRun stored = bobsSheet("answer ok\nok\nselect 2007 \"Tray 3\"\nselect 2013 \"Mono\"\nok\n", {"--preferences"});
  ASSERT_EQ(0, stored.code) << stored.err;
  ASSERT_EQ(0, bobsSheet("ok\n", {"--document", "--devmode-out", devmode}).code);
  // Auto, colour and duplex on long edges, as a fresh printer has them.
  ToolRun locked = Sheet("click 3206\nclick 3140\ncheck 3141 on\ncheck 3152 on\ncheck 3153 on\nok\nanswer ok\nok\nok\n",
                         {"--device"});
  ASSERT_EQ(0, locked.code) << locked.err;
  ASSERT_TRUE(Has(locked.out, "result=OK")) << locked.out;
  const std::string port = root_.Host("c/ProgramData/HLCS/Ports/Office.prn");
  for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--devmode", devmode},
                                               {"dmColor=1", "dmDefaultSource=2", "dmDuplex=1"}}) {
    SCOPED_TRACE(more.empty() ? "preferences" : more[0]);
    std::vector<std::string> args = {"print", "Office", "--test-page"};
    args.insert(args.end(), more.begin(), more.end());
    ToolRun print = RunTool(args, bob);
    ASSERT_EQ(0, print.code) << print.err;
    const std::string job = RunTool({"job", "decode", port}).out;
    std::vector<std::string> kept;
    for (const char* setting : {"MEDIASOURCE", "DUPLEX", "RENDERMODE"})
      for (const std::string& line : LinesOf(job, "  text \"@PJL SET " + std::string(setting)))
        kept.push_back(line.substr(17));
    EXPECT_EQ(kept, (std::vector<std::string>{"MEDIASOURCE = AUTO\\r\\n\"", "DUPLEX = ON\\r\\n\"",
                                              "RENDERMODE = COLOR\\r\\n\""}))
        << print.err;
    if (more.size() < 3) continue;
    for (const char* line : {"dmColor: 1 -> 2 (Color), as the administrator locked it: pdmLock001InfoBitColor=1 (on)\n",
                             "dmDefaultSource: 2 -> 7 (Auto), as the administrator locked it: "
                             "pdmLock000InfoBitTray=1 (on)\n",
                             "dmDuplex: 1 -> 2, as the administrator locked it: pdmLock000InfoBitDuplex=1 (on)\n"})
      EXPECT_NE(print.err.find(line), std::string::npos) << line << print.err;
  }
  // His document sheet hands an application the locked values.
  ToolRun shown = bobsSheet("ok\n", {"--document"});
  ASSERT_EQ(0, shown.code) << shown.err;
  for (const char* line : {"dmDefaultSource=7", "dmColor=2", "pdmFuncSelectDuplex=1"})
    EXPECT_TRUE(Has(shown.out, line)) << line << "\n" << shown.out;
}

// A user's OK of his printing preferences under the administrator's locks does not make the locked values his own: his
// stored paper source, media, colour, pages per sheet and sides stay, so that lifting the locks gives them back, while
// every job and the DEVMODE the sheet gave back print the locked values as long as the locks are set.
TEST_F(SheetCommandTest, APreferencesOkUnderTheLocksKeepsTheUsersOwnChoicesForWhenTheyAreLifted) {
  const std::vector<std::pair<std::string, const char*>> bob = {{"HLCS_ADMIN", "0"}, {"HLCS_USER", "bob"}};
  const std::string script = root_.Host("bob.txt"), devmode = root_.Host("c/preferences.dm");
  const std::string port = root_.Host("c/ProgramData/HLCS/Ports/Office.prn");
  const auto bobsPreferences = [&](const std::string& steps, const std::vector<std::string>& more = {}) {
    WriteHostFile(script, steps);
    std::vector<std::string> args = {"sheet", "Office", "--preferences", "--script", script};
    args.insert(args.end(), more.begin(), more.end());
    return RunTool(args, bob);
  };
  // The locked settings of bob's jobs, as their PJL lines say them.
  const auto printed = [&](const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"print", "Office", "--test-page"};
    args.insert(args.end(), more.begin(), more.end());
    EXPECT_EQ(0, RunTool(args, bob).code);
    const std::string lead = "  text \"@PJL SET ";
    const std::vector<std::string> lines = LinesOf(RunTool({"job", "decode", port}).out, lead);
    std::string kept;
    for (const char* setting : {"MEDIASOURCE", "MEDIATYPE", "DUPLEX", "NUP", "RENDERMODE"}) {
      const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.rfind(lead + setting + " = ", 0) == 0;
      });
      if (line != lines.end()) kept += line->substr(lead.size(), line->size() - lead.size() - 5) + "\n";  // no \r\n"
    }
    return kept;
  };
  const std::string own = "MEDIASOURCE = TRAY3\nMEDIATYPE = RECYCLED\nDUPLEX = OFF\nNUP = 4\nRENDERMODE = GRAYSCALE\n";
  const std::string locked = "MEDIASOURCE = AUTO\nMEDIATYPE = PLAIN\nDUPLEX = ON\nNUP = 2\nRENDERMODE = COLOR\n";
  ToolRun stored = bobsPreferences("answer ok\nok\nselect 2007 \"Tray 3\"\nselect 2013 \"Mono\"\n"
                                   "select 2009 \"Recycled\"\npage #2\ncheck 2082 on\nselect 2083 \"4 pages\"\nok\n");
  ASSERT_EQ(0, stored.code) << stored.err;
  ASSERT_EQ(printed(), own);
  // Tray, media, pages per sheet, duplex and colour locked at a fresh printer's values.
  const std::string boxes[] = {"3141", "3145", "3149", "3152", "3153"};
  std::string lock = "click 3206\nclick 3140\n", lift = lock;
  for (const std::string& box : boxes) {
    lock += "check " + box + " on\n";
    lift += "check " + box + " off\n";
  }
  ToolRun locks = Sheet(lock + "ok\nanswer ok\nok\nok\n", {"--device"});
  ASSERT_EQ(0, locks.code) << locks.err;
  ASSERT_TRUE(Has(locks.out, "result=OK")) << locks.out;

  // OK touching nothing: no locked setting is among those the sheet changed, and the locks still decide his jobs,
  // also those printed on the DEVMODE the sheet gave back.
  ToolRun ok = bobsPreferences("ok\n", {"--devmode-out", devmode});
  ASSERT_EQ(0, ok.code) << ok.err;
  for (const char* field : {"dmDefaultSource=", "dmColor=", "dmDuplex=", "pdmMediaType=", "pdmFuncSelectNup=",
                            "pdmNUPPOSTKind=", "pdmNUPType=", "pdmFuncSelectDuplex=", "pdmDuplexType="})
    EXPECT_EQ(ok.out.find("\n" + std::string(field)), std::string::npos) << field << "\n" << ok.out;
  EXPECT_EQ(printed(), locked);
  EXPECT_EQ(printed({"--devmode", devmode}), locked);

  // Lifted, the locks give his own choices back.
  ToolRun lifted = Sheet(lift + "ok\nanswer ok\nok\nok\n", {"--device"});
  ASSERT_EQ(0, lifted.code) << lifted.err;
  ASSERT_TRUE(Has(lifted.out, "result=OK")) << lifted.out;
  EXPECT_EQ(printed(), own);
}

// A user's OK of his printing preferences under a resolution lock keeps his own resolution, also where it comes from a
// user quality set of his: his jobs, those printed on the DEVMODE the sheet gave back among them, print the locked
// resolution while the lock is set, and lifting it gives his own back.
TEST_F(SheetCommandTest, APreferencesOkUnderTheResolutionLockKeepsTheUsersOwnResolution) {
  const std::vector<std::pair<std::string, const char*>> bob = {{"HLCS_ADMIN", "0"}, {"HLCS_USER", "bob"}};
  const std::string script = root_.Host("bob.txt"), devmode = root_.Host("c/preferences.dm");
  const struct {
    std::string stored, underLock;  // bob's steps before the lock (behind the first-use windows), and under it
  } cases[] = {
      {"", ""},
      {"page #6\nselect 2134 #0\nclick 2136\ntype 2455 \"Mine\"\nselect 2457 #1\nok\nselect 2134 #1\ncheck 2133 on\n",
       "page #1\ntype \"Copies:\" \"2\"\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string printer = "Resolution" + std::to_string(++n);
    SCOPED_TRACE(printer);
    ASSERT_EQ(0, RunTool({"printer", "add", printer}).code);
    const std::string port = root_.Host("c/ProgramData/HLCS/Ports/" + printer + ".prn");
    const auto bobsPreferences = [&](const std::string& steps, const std::vector<std::string>& more = {}) {
      WriteHostFile(script, steps);
      std::vector<std::string> args = {"sheet", printer, "--preferences", "--script", script};
      args.insert(args.end(), more.begin(), more.end());
      return RunTool(args, bob);
    };
    // The RESOLUTION line of bob's job.
    const auto printed = [&](const std::vector<std::string>& more = {}) {
      std::vector<std::string> args = {"print", printer, "--test-page"};
      args.insert(args.end(), more.begin(), more.end());
      EXPECT_EQ(0, RunTool(args, bob).code);
      const std::vector<std::string> lines =
          LinesOf(RunTool({"job", "decode", port}).out, "  text \"@PJL SET RESOLUTION");
      return lines.empty() ? std::string("none") : lines[0].substr(17);
    };
    const std::string own = "RESOLUTION = 600\\r\\n\"", locked = "RESOLUTION = 1200\\r\\n\"";
    ToolRun stored = bobsPreferences("answer ok\nok\n" + c.stored + "ok\n");
    ASSERT_EQ(0, stored.code) << stored.err;
    ASSERT_EQ(printed(), own);
    const std::string lock = "click 3206\nclick 3140\nselect 3148 \"1200 dpi\"\ncheck 3147 on\n";
    ToolRun locks = SheetOf(printer, lock + "ok\nanswer ok\nok\nok\n", {"--device"});
    ASSERT_EQ(0, locks.code) << locks.err;
    ASSERT_TRUE(Has(locks.out, "result=OK")) << locks.out;

    ToolRun ok = bobsPreferences(c.underLock + "ok\n", {"--devmode-out", devmode});
    ASSERT_EQ(0, ok.code) << ok.err;
    for (const char* field : {"dmPrintQuality=", "dmYResolution=", "pdmDstResolutionW=", "pdmDstResolutionH="})
      EXPECT_EQ(ok.out.find("\n" + std::string(field)), std::string::npos) << field << "\n" << ok.out;
    EXPECT_EQ(printed(), locked);
    EXPECT_EQ(printed({"--devmode", devmode}), locked);

    ToolRun lifted = SheetOf(printer, "click 3206\nclick 3140\ncheck 3147 off\nok\nanswer ok\nok\nok\n", {"--device"});
    ASSERT_EQ(0, lifted.code) << lifted.err;
    ASSERT_TRUE(Has(lifted.out, "result=OK")) << lifted.out;
    EXPECT_EQ(printed(), own);
    ToolRun settings = RunTool({"settings", printer, "dmPrintQuality", "pdmDstResolutionW"}, bob);
    EXPECT_EQ(settings.out, "dmPrintQuality=600 (600DPI)\npdmDstResolutionW=600 (600 dpi)\n") << settings.err;
  }
}

// A pages-per-sheet lock set on a fresh printer shows the count it forces before OK, and every job then prints that
// count.
TEST_F(SheetCommandTest, APagesPerSheetLockShowsTheCountItForcesBeforeOk) {
  const std::string box = root_.Host("nup.png");
  ToolRun locked = Sheet("answer ok\nclick 3206\nclick 3140\ncheck 3149 on\npng \"" + box +
                             "\" \"2 pages\"\nok\nanswer ok\nok\nok\n",
                         {"--device"});
  ASSERT_EQ(0, locked.code) << locked.err;
  EXPECT_TRUE(Has(locked.out, "png=" + box)) << locked.out;
  EXPECT_EQ(RunTool({"settings", "Office", "pdmNUPPOSTKind", "pdmNUPType"}).out,
            "pdmNUPPOSTKind=1 (2 pages)\npdmNUPType=1 (Left to right)\n");
  const std::string header = TestPageHeader(root_.Host("c/ProgramData/HLCS/Ports/Office.prn"));
  EXPECT_NE(header.find("@PJL SET NUP = 2\\r\\n"), std::string::npos) << header;
  EXPECT_NE(header.find("@PJL SET NUPORDER = LEFTTORIGHT\\r\\n"), std::string::npos) << header;
}

// The print-type lock forces the print type its box shows, the administrator's own (Proof, which the print method his
// sheets keep for the lock leaves out), on his jobs and every user's; the duplex box names the duplex its lock
// forces. The reopened dialog shows the locked print type, and a job's changes the lock replaces name it.
TEST_F(SheetCommandTest, APrintTypeLockForcesThePrintTypeItsBoxShows) {
  ToolRun proof = Sheet("answer ok\nok\nselect 2032 \"Proof\"\nok\n", {"--preferences"});
  ASSERT_EQ(0, proof.code) << proof.err;
  ASSERT_TRUE(Has(proof.out, "pdmPrnMethod=2")) << proof.out;
  const std::string box = root_.Host("limits.png");
  const std::string limits = "click 3206\nclick 3140\npng \"" + box + "\" \"Proof\"\n";
  ToolRun locked = Sheet(limits + "check 3143 on\ncheck 3152 on\npng \"" + box +
                             "\" \"Duplex: Long edge\"\nok\nanswer ok\nok\nok\n",
                         {"--device"});
  ASSERT_EQ(0, locked.code) << locked.err;
  ASSERT_TRUE(Has(locked.out, "result=OK")) << locked.out;
  const std::string port = root_.Host("c/ProgramData/HLCS/Ports/Office.prn");
  const std::vector<std::pair<std::string, const char*>> bob = {{"HLCS_ADMIN", "0"}, {"HLCS_USER", "bob"}};
  for (const auto& user : {std::vector<std::pair<std::string, const char*>>{}, bob}) {
    SCOPED_TRACE(user.empty() ? "administrator" : "bob");
    ToolRun print = RunTool({"print", "Office", "--test-page", "pdmPrnMethod=1", "pdmLockPrnMethod=0"}, user);
    ASSERT_EQ(0, print.code) << print.err;
    EXPECT_EQ(print.err,
              "pdmPrnMethod: 1 -> 2 (Proof), as the administrator locked it: pdmLock000InfoBitPrintType=1 (on)\n"
              "pdmLockPrnMethod: 0 -> 2, as the administrator locked it: pdmLock000InfoBitPrintType=1 (on)\n");
    const std::string job = RunTool({"job", "decode", port}).out;
    for (const char* line : {"JOBTYPE = PROOF\\r\\n", "DUPLEX = ON\\r\\n", "BINDING = LONGEDGE\\r\\n"})
      EXPECT_NE(job.find(std::string("text \"@PJL SET ") + line), std::string::npos) << line;
  }
  ToolRun reopened = Sheet(limits + "cancel\ncancel\ncancel\n", {"--device"});
  EXPECT_EQ(0, reopened.code) << reopened.err;
}

// With pages per sheet locked for all, a user's sheet shows the count and order lists unavailable at the locked
// count, which every job prints.
TEST_F(SheetCommandTest, APagesPerSheetLockForAllShowsTheCountListUnavailable) {
  ToolRun locked =
      Sheet("answer ok\nclick 3206\nclick 3140\ncheck 3149 on\ncheck 3151 on\nok\nanswer ok\nok\nok\n", {"--device"});
  ASSERT_EQ(0, locked.code) << locked.err;
  ASSERT_TRUE(Has(locked.out, "result=OK")) << locked.out;
  const std::string file = root_.Host("bob.txt");
  for (const auto& [step, control] : {std::pair{"select 2083 \"4 pages\"\n", "2083"}, {"select 2085 #1\n", "2085"}}) {
    WriteHostFile(file, std::string("page #2\n") + step + "ok\n");
    ToolRun refused = RunTool({"sheet", "Office", "--script", file}, {{"HLCS_ADMIN", "0"}, {"HLCS_USER", "bob"}});
    EXPECT_EQ(1, refused.code) << refused.out;
    EXPECT_NE(refused.err.find("control " + std::string(control) + " is disabled"), std::string::npos) << refused.err;
  }
}

// A change is said to be kept by the administrator's lock only where the lock moved it: the duplex lock turns a
// one-sided job's duplex on, but the model's rule turns it off again on film.
TEST_F(SheetCommandTest, ALockIsNamedAsTheCauseOnlyWhereItMovedTheValue) {
  ToolRun locked = Sheet("answer ok\nclick 3206\nclick 3140\ncheck 3152 on\nok\nanswer ok\nok\nok\n", {"--device"});
  ASSERT_EQ(0, locked.code) << locked.err;
  ASSERT_TRUE(Has(locked.out, "result=OK")) << locked.out;
  const struct {
    std::vector<std::string> changes;
    const char* said;
  } cases[] = {
      {{"dmDuplex=1", "pdmFuncSelectDuplex=1"},
       "dmDuplex: 1 -> 2, as the administrator locked it: pdmLock000InfoBitDuplex=1 (on)\n"},
      {{"pdmMediaType=2", "pdmFuncSelectDuplex=1"},
       "pdmFuncSelectDuplex: 1 -> 0 (off), as the model's rule sets it when pdmFuncSelectDuplex=1 (on) and "
       "(pdmMediaType=257 (Thick) or pdmMediaType=2 (Transparency))\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.changes[0]);
    std::vector<std::string> args = {"print", "Office", "--test-page"};
    args.insert(args.end(), c.changes.begin(), c.changes.end());
    ToolRun print = RunTool(args);
    ASSERT_EQ(0, print.code) << print.err;
    EXPECT_EQ(print.err, c.said);
  }
}

// Under the duplex lock the DEVMODE's public duplex is the one the job prints, where the model's rule keeps thick
// paper and film one-sided too, and a line says a field given whose value the job does not keep with what decided it:
// the lock where it moved the value, else the rule. Preferences of thick paper stored before the lock show the one
// side their jobs print.
TEST_F(SheetCommandTest, UnderTheDuplexLockThePublicDuplexIsTheOneTheJobPrints) {
  ToolRun thick = Sheet("answer ok\nok\nselect 2009 \"Thick\"\nok\n", {"--preferences"});
  ASSERT_EQ(0, thick.code) << thick.err;
  ToolRun locked = Sheet("click 3206\nclick 3140\ncheck 3152 on\nok\nanswer ok\nok\nok\n", {"--device"});
  ASSERT_EQ(0, locked.code) << locked.err;
  ASSERT_TRUE(Has(locked.out, "result=OK")) << locked.out;
  const std::string rule = "the model's rule sets pdmFuncSelectDuplex=0 (off) when pdmFuncSelectDuplex=1 (on) and "
                           "(pdmMediaType=257 (Thick) or pdmMediaType=2 (Transparency))";
  const struct {
    std::vector<std::string> changes;
    std::string said;
    bool twoSided;
  } cases[] = {
      {{"pdmMediaType=257", "dmDuplex=1"}, "", false},
      {{"pdmMediaType=257", "dmDuplex=2"}, "dmDuplex: 2 -> 1, as " + rule + "\n", false},
      {{"pdmMediaType=2", "pdmFuncSelectDuplex=1", "dmDuplex=3"},
       "pdmFuncSelectDuplex: 1 -> 0 (off), as the model's rule sets it when pdmFuncSelectDuplex=1 (on) and "
       "(pdmMediaType=257 (Thick) or pdmMediaType=2 (Transparency))\ndmDuplex: 3 -> 1, as " + rule + "\n",
       false},
      // Plain paper: the lock turns both on; the public duplex given with neither is said by no line.
      {{"pdmMediaType=1", "pdmFuncSelectDuplex=0"},
       "pdmFuncSelectDuplex: 0 -> 1 (on), as the administrator locked it: pdmLock000InfoBitDuplex=1 (on)\n", true},
  };
  const std::string port = root_.Host("c/ProgramData/HLCS/Ports/Office.prn");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.changes[0] + " " + c.changes[1]);
    std::vector<std::string> args = {"print", "Office", "--test-page"};
    args.insert(args.end(), c.changes.begin(), c.changes.end());
    ToolRun print = RunTool(args);
    ASSERT_EQ(0, print.code) << print.err;
    EXPECT_EQ(print.err, c.said);
    EXPECT_EQ(LinesOf(RunTool({"job", "decode", port}).out, "  text \"@PJL SET DUPLEX = ")[0],
              std::string("  text \"@PJL SET DUPLEX = ") + (c.twoSided ? "ON" : "OFF") + "\\r\\n\"");
    args = {"settings", "Office"};
    args.insert(args.end(), c.changes.begin(), c.changes.end());
    args.insert(args.end(), {"dmDuplex", "pdmFuncSelectDuplex"});
    ToolRun settings = RunTool(args);
    ASSERT_EQ(0, settings.code) << settings.err;
    EXPECT_EQ(settings.out,
              c.twoSided ? "dmDuplex=2\npdmFuncSelectDuplex=1 (on)\n" : "dmDuplex=1\npdmFuncSelectDuplex=0 (off)\n");
    EXPECT_EQ(settings.err, c.said);
  }
  EXPECT_EQ(RunTool({"settings", "Office", "dmDuplex", "pdmFuncSelectDuplex"}).out,
            "dmDuplex=1\npdmFuncSelectDuplex=0 (off)\n");
}

// Each button of the sheets opens its dialog, or is shown unavailable where the sample printer has nothing for it to
// open; a click on an unavailable one is refused with its line.
TEST_F(SheetCommandTest, EveryButtonOpensItsDialogOrIsShownUnavailable) {
  const struct {
    const char* script;  // up to the click on the button
    const char* window;  // the dialog it opens
    const char* close;
  } opens[] = {
      {"click 3016\n", "window: About", "ok\n"},                                      // the preset page's version
      {"page #2\nclick 2104\n", "window: Margins, Headers and Footers", "cancel\n"},  // the binding margin
      {"page #2\nclick 2090\n", "window: Modify Text Stamp", "cancel\n"},             // the stamp the list shows
      {"click 2014\nclick 2155\n", "window: Collating", "cancel\ncancel\n"},
      {"click 2014\nclick 2160\n", "window: Options", "cancel\ncancel\n"},
      {"page #2\nclick 2104\nclick 2505\n", "window: Unit", "cancel\ncancel\n"},  // the margins' units
  };
  for (const auto& c : opens) {
    SCOPED_TRACE(c.script);
    ToolRun r = Sheet(std::string(c.script) + c.close + "cancel\n");
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ(LinesOf(r.out, "window: ").back(), c.window) << r.out;
  }
  const struct {
    const char* script;
    int control;
    std::vector<std::string> more;
  } unavailable[] = {
      {"click 2014\n", 2153, {}},  // rotation, commands, bypass tray, paper position and job actions
      {"click 2014\n", 2154, {}},
      {"click 2014\n", 2835, {}},
      {"click 2014\n", 2915, {}},
      {"click 2014\n", 2157, {}},
      {"click 2014\nclick 2155\n", 2186, {}},  // the rotated collating kind
      {"click 2014\nclick 2112\n", 2553, {}},  // the version dialog's user code while none is used
      {"click 2014\nclick 2112\n", 2555, {}},  // and the versions no device reports
      {"click 2014\nclick 2112\n", 2557, {}},
      {"answer ok\npage \"User Code\"\n", 2371, {"--device"}},
      {"page \"Covers\"\nclick 2869\n", 2856, {}},  // the reverse cover's print choice and printed side out
      {"page \"Covers\"\nclick 2869\n", 2857, {}},
      {"page \"Covers\"\nclick 2869\n", 2859, {}},
      {"page \"Covers\"\nclick 2725\n", 2898, {}},  // and the back cover's printed side out
      {"click 2014\nclick 2886\n", 1037, {}},  // the file dialogs' network button: the machine has no network
      {"page \"Other\"\nclick 2113\n", 1037, {}},
      {"page #2\nclick 2092\nclick 2342\n", 1037, {}},
  };
  for (const auto& c : unavailable) {
    SCOPED_TRACE(c.control);
    ToolRun r = Sheet(std::string(c.script) + "click " + std::to_string(c.control) + "\n", c.more);
    EXPECT_EQ(1, r.code) << r.out;
    EXPECT_NE(r.err.find("control " + std::to_string(c.control) + " is disabled"), std::string::npos) << r.err;
  }
  // The device options' advanced dialog opens the TrueType fonts and the tray names, once the device sheet's first use
  // is answered (the failed runs above kept nothing of theirs).
  ASSERT_EQ(0, Sheet("answer ok\ncancel\n", {"--device"}).code);
  for (const auto& [button, window] : {std::pair{"2991", "window: TrueType Fonts"}, {"2992", "window: Tray Names"}}) {
    ToolRun r = Sheet(std::string("click 3206\nclick ") + button + "\ncancel\ncancel\ncancel\n", {"--device"});
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ(LinesOf(r.out, "window: ").back(), window) << r.out;
  }
}

// Modifying the stamp the list shows while watermarks are off changes that stamp, and only when its dialog is
// confirmed: a cancelled dialog leaves the settings as they were.
TEST_F(SheetCommandTest, TheStampButtonModifiesTheStampTheListShows) {
  ToolRun cancelled = Sheet("page #2\nclick 2090\ncancel\nok\n");
  ASSERT_EQ(0, cancelled.code) << cancelled.err;
  EXPECT_FALSE(Has(cancelled.out, "pdmWmKind=1")) << cancelled.out;
  ToolRun r = Sheet("page #2\nclick 2090\nkey 2310 END\ntype 2310 \" copy\"\nok\nok\n");
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "pdmWmKind=1")) << r.out;
  const std::string ini = ReadHostFile(root_.Host("c/_hlcs/TV15D170.ini"));
  const size_t first = ini.find("[Stamp0us]");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(ini.find("wdmWmCharName=Confidential copy\r\n", first), std::string::npos) << ini.substr(first, 400);
}

// The advanced dialog of the device sheet's options page ends with its own OK and Cancel.
TEST_F(SheetCommandTest, TheAdvancedDialogEndsWithOkOrCancel) {
  ASSERT_EQ(0, Sheet("answer ok\ncancel\n", {"--device"}).code);  // a new printer's first device sheet tells of its presets
  for (const char* button : {"1", "2"}) {
    ToolRun r = Sheet(std::string("click 3206\nclick ") + button + "\ncancel\n", {"--device"});
    EXPECT_EQ(0, r.code) << button << r.err;
    EXPECT_EQ(LinesOf(r.out, "window: ").back(), "window: Advanced") << r.out;
    EXPECT_TRUE(Has(r.out, "result=Cancel")) << r.out;
  }
}

// The advanced dialog's boxes are the printer's switches: ticked, they are stored with the device sheet's OK; the
// next sheet shows them ticked (so unticking them there stores them off); a job asks for smaller fonts while that
// box is ticked.
TEST_F(SheetCommandTest, TheAdvancedDialogsBoxesAreStoredShownAgainAndReachTheJob) {
  const std::string port = root_.Host("c/ProgramData/HLCS/Ports/Office.prn");
  const std::vector<std::string> switches = {"settings", "Office", "pdmPrnFuncAuthenticationMode",
                                             "pdmPrnFuncTakeOver", "pdmPrnFuncReduceFont"};
  ToolRun on = Sheet("answer ok\nclick 3206\ncheck 2985 on\ncheck 3023 on\ncheck 3210 on\nok\nok\n", {"--device"});
  ASSERT_EQ(0, on.code) << on.err;
  EXPECT_TRUE(Has(on.out, "result=OK")) << on.out;
  EXPECT_EQ(RunTool(switches).out,
            "pdmPrnFuncAuthenticationMode=1 (on)\npdmPrnFuncTakeOver=1 (on)\npdmPrnFuncReduceFont=1 (on)\n");
  EXPECT_NE(TestPageHeader(port).find("@PJL SET REDUCEFONT = ON\\r\\n"), std::string::npos);

  ToolRun off = Sheet("click 3206\ncheck 2985 off\ncheck 3023 off\ncheck 3210 off\nok\nok\n", {"--device"});
  ASSERT_EQ(0, off.code) << off.err;
  EXPECT_EQ(RunTool(switches).out,
            "pdmPrnFuncAuthenticationMode=0 (off)\npdmPrnFuncTakeOver=0 (off)\npdmPrnFuncReduceFont=0 (off)\n");
  EXPECT_EQ(TestPageHeader(port).find("REDUCEFONT"), std::string::npos);
}

// The set-up dialog's authentication dialog: its switch is the printer's, stored with the sheet's OK, and its user
// name and password (typed again to confirm it) reach the job, the password as the job-code library encodes it. The
// network key, switched on in the device sheet, keys that encoding. Switched off, the job carries neither.
TEST_F(SheetCommandTest, TheAuthenticationDialogsSwitchUserNameAndPasswordReachTheJob) {
  const std::string port = root_.Host("c/ProgramData/HLCS/Ports/Office.prn");
  const std::string open = "click 2014\nclick 3009\n";
  ToolRun on = Sheet(open + "check 3000 on\ntype 3003 \"alice\"\ntype 3006 \"pw\"\nok\ntype 2996 \"pw\"\nok\nok\nok\n");
  ASSERT_EQ(0, on.code) << on.err;
  EXPECT_EQ(LinesOf(on.out, "window: "),
            (std::vector<std::string>{"window: Office Printing Preferences", "window: Setup", "window: Authentication",
                                      "window: Confirm Authentication Password"}));
  EXPECT_EQ(RunTool({"settings", "Office", "pdmPrnFuncAuthenticationMode"}).out,
            "pdmPrnFuncAuthenticationMode=1 (on)\n");
  const std::string user = "  text \"@PJL SET AUTHENTICATIONUSER = \\\"alice\\\"\\r\\n\"\n";
  const std::string password = "  text \"@PJL SET AUTHENTICATIONPASSWORD = \\\"";
  // The password line's value, as encoded.
  const auto passwordOf = [&](const std::string& header) {
    const size_t at = header.find(password);
    return at == std::string::npos ? std::string() : header.substr(at, header.find('\n', at) - at);
  };
  const std::string plain = TestPageHeader(port);
  EXPECT_NE(plain.find(user), std::string::npos) << plain;
  ASSERT_NE(passwordOf(plain), "") << plain;
  EXPECT_EQ(passwordOf(plain).find("\\\"pw\\\""), std::string::npos) << plain;

  ToolRun keyed = Sheet("answer ok\nclick 3206\ncheck 2986 on\ntype 2988 \"key1\"\nok\nok\n", {"--device"});
  ASSERT_EQ(0, keyed.code) << keyed.err;
  EXPECT_EQ(RunTool({"settings", "Office", "pdmPrnFuncAuthenticationSecureMode"}).out,
            "pdmPrnFuncAuthenticationSecureMode=1 (on)\n");
  const std::string secure = TestPageHeader(port);
  EXPECT_NE(secure.find(user), std::string::npos) << secure;
  ASSERT_NE(passwordOf(secure), "") << secure;
  EXPECT_NE(passwordOf(secure), passwordOf(plain));

  ToolRun off = Sheet(open + "check 3000 off\nok\nok\nok\n");
  ASSERT_EQ(0, off.code) << off.err;
  EXPECT_EQ(RunTool({"settings", "Office", "pdmPrnFuncAuthenticationMode", "pdmPrnFuncAuthenticationSecureMode"}).out,
            "pdmPrnFuncAuthenticationMode=0 (off)\npdmPrnFuncAuthenticationSecureMode=0 (off)\n");
  EXPECT_EQ(TestPageHeader(port).find("AUTHENTICATION"), std::string::npos);
}

// A printer-data value of the printer as a number; -1 when it is missing or not 4 bytes.
int64_t PrinterDword(const char16_t* value) {
  std::u16string name = u"Office", key = value;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return -1;
  DWORD type = 0, data = 0, needed = 0;
  const DWORD rc = GetPrinterDataW(printer, key.data(), &type, reinterpret_cast<LPBYTE>(&data), sizeof data, &needed);
  ClosePrinter(printer);
  return rc == ERROR_SUCCESS && needed == sizeof data ? int64_t(data) : -1;
}

// The printing preferences: the gesture on the version text opens the hidden functions; with the disk-limit
// function switched on (entry 37, toggled by its click) their OK opens the disk limit. Its OK keeps the dialog while
// no limit is entered (the model's -1, shown as "-1") and otherwise writes the typed limit to printer data at once.
// The settings are kept as the user's default DEVMODE, not as the printer's.
TEST_F(SheetCommandTest, ThePreferencesSheetOpensTheHiddenFunctionsAndTheDiskLimit) {
  const std::string sheet = root_.Host("sheet.png");
  std::vector<std::string> pngs;
  std::string script = "answer ok\nok\npng \"" + sheet + "\"\nselect 2017 \"A5\"\nclick 2014\nclick 2112\n";
  script += "click 2361 right double ctrl shift\n" + Picture("hidden_func", pngs) + "select 2817 #37\n";
  script += "ok\n" + Picture("disklimit", pngs);
  // The first OK finds no limit and stays; the limit then replaces the "-1".
  script += "ok\nkey 3110 DELETE\nkey 3110 DELETE\ntype 3110 \"2500\"\n" + Picture("typed", pngs);
  script += "ok\nok\ncancel\nok\n";
  ToolRun r = Sheet(script, {"--preferences"});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
  ExpectDialogPictures(r.out, sheet, pngs);
  EXPECT_NE(PictureSize(ReadHostFile(pngs[0])), PictureSize(ReadHostFile(pngs[1])));
  EXPECT_EQ(2500, PrinterDword(u"DiskLimit"));
  EXPECT_EQ(-1, PrinterDword(u"RMFSave"));  // its function stayed off

  std::u16string name = u"Office";
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  for (DWORD level : {9u, 2u}) {
    DWORD needed = 0;
    GetPrinterW(printer, level, nullptr, 0, &needed);
    std::vector<uint64_t> info(needed / 8 + 1);
    ASSERT_TRUE(GetPrinterW(printer, level, reinterpret_cast<LPBYTE>(info.data()), needed, &needed));
    const DEVMODEW* dm = level == 9 ? reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode
                                    : reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
    ASSERT_NE(dm, nullptr) << level;
    EXPECT_EQ(dm->dmPaperSize == DMPAPER_A5, level == 9) << level;
  }
  ClosePrinter(printer);
  // The next preferences sheet starts from the user's default.
  ToolRun again = Sheet("select 2017 \"A4\"\nok\n", {"--preferences"});
  ASSERT_EQ(0, again.code) << again.err;
  EXPECT_TRUE(Has(again.out, "dmPaperSize=9")) << again.out;
}

// The second About dialog, which the basic page's version button opens, takes the gesture on its brand picture.
TEST_F(SheetCommandTest, TheSecondAboutDialogsPictureOpensTheHiddenFunctions) {
  ToolRun r = Sheet("answer ok\nok\npage #1\nclick 3017\nclick 3085 right double ctrl shift\ncancel\nok\ncancel\n",
                    {"--preferences"});
  EXPECT_NE(r.out.find("window: About\nwindow: Hidden Functions\n"), std::string::npos) << r.out;
  EXPECT_EQ(0, r.code) << r.err;  // every step of the script was taken
}

// The printing preferences are every user's: a user who is no administrator opens them and keeps a default of
// their own, which another user does not see. The device sheet stays an administrator's.
TEST_F(SheetCommandTest, AUserWhoIsNoAdministratorKeepsTheirOwnPreferences) {
  auto asUser = [&](const char* user, const std::string& script, const char* kind) {
    const std::string file = root_.Host("script.txt");
    WriteHostFile(file, script);
    return RunTool({"sheet", "Office", kind, "--script", file}, {{"HLCS_USER", user}, {"HLCS_ADMIN", "0"}});
  };
  const struct {
    const char* user;
    const char* script;
    const char* paper;  // the paper the sheet lists as changed from where it started, or none
  } runs[] = {
      {"bob", "answer ok\nok\nselect 2017 \"A5\"\nok\n", "dmPaperSize=11"},
      // Each sheet starts from the user's own default: bob's A5, the printer's A4 for carol.
      {"bob", "select 2017 \"A4\"\nok\n", "dmPaperSize=9"},
      {"carol", "select 2017 \"A4\"\nok\n", nullptr},
  };
  for (const auto& run : runs) {
    ToolRun r = asUser(run.user, run.script, "--preferences");
    ASSERT_EQ(0, r.code) << run.user << ": " << r.err;
    EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
    if (run.paper) {
      EXPECT_TRUE(Has(r.out, run.paper)) << run.user << ": " << r.out;
    } else {
      EXPECT_EQ(r.out.find("dmPaperSize="), std::string::npos) << run.user << ": " << r.out;
    }
  }
  ToolRun document = asUser("carol", "ok\n", "--document");
  EXPECT_EQ(0, document.code) << document.err;
  ToolRun device = asUser("carol", "ok\n", "--device");
  EXPECT_EQ(1, device.code);
  EXPECT_NE(device.err.find("access denied"), std::string::npos) << device.err;
}

// An application's document sheet offers no gesture: the version dialog stays as it was.
TEST_F(SheetCommandTest, TheHiddenGestureDoesNothingOnAnApplicationsSheet) {
  const std::string sheet = root_.Host("sheet.png"), gesture = root_.Host("gesture.png");
  std::vector<std::string> pngs;
  const std::string script = "png \"" + sheet + "\"\nclick 2014\nclick 2112\n" + Picture("version", pngs) +
                             "click 2361 right double ctrl shift\npng \"" + gesture + "\"\nok\ncancel\ncancel\n";
  ToolRun r = Sheet(script, {"--document"});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "result=Cancel")) << r.out;
  ExpectDialogPictures(r.out, sheet, pngs);
  EXPECT_EQ(PictureSize(ReadHostFile(gesture)), PictureSize(ReadHostFile(pngs.back())));  // still the version
  EXPECT_EQ(-1, PrinterDword(u"DiskLimit"));
}

// The print-quality page: a set saved through its dialog is listed, chosen and, with the user quality turned on,
// applied; the basic page's extensions button opens the user quality sheet, which shows the set's name.
TEST_F(SheetCommandTest, TheUserQualitySheetShowsTheListedSetApplied) {
  const std::string sheet = root_.Host("sheet.png"), list = root_.Host("quality_list.png");
  std::vector<std::string> pngs;
  std::string script = "png \"" + sheet + "\"\npage #6\nselect 2134 #0\nclick 2136\ntype 2455 \"Fine\"\nselect 2457 #1\nok\n";
  script += "select 2134 #1\ncheck 2133 on\npng \"" + list + "\"\npage #1\nclick 3202\n";
  script += Picture("user_pqc", pngs) + "ok\nok\n";
  ToolRun r = Sheet(script);
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
  EXPECT_TRUE(Has(r.out, "pdmUseUserMacro=1")) << r.out;
  EXPECT_TRUE(Has(r.out, "pdmUserPrintMacro=33")) << r.out;
  EXPECT_EQ(PictureSize(ReadHostFile(list)), PictureSize(ReadHostFile(sheet)));
  ExpectDialogPictures(r.out, sheet, pngs);
}

// The user quality sheet's colour-program box opens the colour-matching dialog, whose buttons add a profile (its file
// chosen in the profile file dialog, which refuses a file that is no printer profile), modify it and delete it. The
// dialog is closed with Cancel, and the list it edited stays.
TEST_F(SheetCommandTest, AColourProfileIsAddedModifiedAndDeletedThroughItsDialogs) {
  const std::string profile = ReadHostFile(SourceDir() + "/samples/profiles/HLCSsRGB.icm");
  WriteHostFile(root_.Host("c/prof/office.icm"), profile);
  WriteHostFile(root_.Host("c/prof/scanner.icm"), std::string(profile).replace(12, 4, "scnr"));
  const std::string sheet = root_.Host("sheet.png"), ini = root_.Host("c/_hlcs/TV15D170.ini");
  const std::string open = "page #1\nclick 3202\nclick 2283\n", close = "cancel\nok\nok\n";
  std::vector<std::string> pngs;
  std::string script = "png \"" + sheet + "\"\n" + open + Picture("icmmode", pngs);
  const std::string choose = "click 2826\ntype 1152 \"C:\\\\prof\\\\";
  script += "click 2827\ntype 2823 \"Office\"\n" + choose + "scanner.icm\"\nok\nanswer ok\ncancel\n";
  script += choose + "office.icm\"\nok\n" + Picture("add", pngs) + "ok\n";
  script += "click 2829\n" + Picture("modify", pngs) + "key 2823 end\ntype 2823 \" RGB\"\nok\n";
  ToolRun r = Sheet(script + close);
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "result=OK")) << r.out;
  EXPECT_EQ(1u, Count(r.out, "message: Office | ")) << r.out;  // the scanner's profile only
  ExpectDialogPictures(r.out, sheet, pngs);
  std::string text = ReadHostFile(ini);
  EXPECT_NE(text.find("CmmCount=1\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[ColorMatching0us]\r\npdmColorMatchingMode=Office RGB\r\nwdmColorProfilePath=C:\\prof\\office.icm\r\n"),
            std::string::npos)
      << text;

  // Delete with no profile chosen deletes nothing; a profile just added is the chosen one, and delete removes it.
  ToolRun deleted = Sheet(open + "click 2828\nclick 2827\ntype 2823 \"Second\"\nok\nclick 2828\n" + close);
  ASSERT_EQ(0, deleted.code) << deleted.err;
  text = ReadHostFile(ini);
  EXPECT_NE(text.find("CmmCount=1\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[ColorMatching0us]\r\npdmColorMatchingMode=Office RGB\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[ColorMatching1us]\r\npdmColorMatchingMode=Second\r\n"), std::string::npos) << text;
}

TEST_F(SheetCommandTest, AStepThatCannotBeTakenCancelsAndFails) {
  // The staple position is hidden while staple is off.
  ToolRun r = Sheet("page #3\nclick 2100\nok\n");
  EXPECT_EQ(1, r.code);
  EXPECT_EQ("window: Office Printing Preferences\nresult=Cancel\n", r.out);
  EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2100"), std::string::npos) << r.err;
  // A picture that cannot be written fails its step and is not listed as written.
  ToolRun picture = Sheet("png \"/nonexistent/sheet.png\"\nok\n");
  EXPECT_EQ(1, picture.code);
  EXPECT_EQ(picture.out.find("png="), std::string::npos) << picture.out;
  EXPECT_NE(picture.err.find("/nonexistent/sheet.png"), std::string::npos) << picture.err;
}

// At every limit of address space below the one at which the preferences sheet opens, down to where the command
// starts, memory is named in one line and nothing is stored (neither the preferences nor the DEVMODE file): no limit
// takes a sheet that never opened for a Cancel, aborts the command, or names a library that did not load for memory
// as missing. Where the driver works (from where the command asks for the sheet up to where it opens) every page of
// limit is run: an exception that memory raises there meets the driver's exit clean-up, and a clean-up that memory
// failed again aborted the command only within a few pages.
TEST_F(SheetCommandTest, MemoryThatRunsOutBeforeTheSheetOpensIsNamedAndStoresNothing) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer cannot run within a limit of address space";
  ASSERT_EQ(0, Sheet("answer ok\nok\ncancel\n", {"--preferences"}).code);  // the first-use windows
  const std::string cancel = root_.Host("cancel.txt"), change = root_.Host("change.txt"), devmode = root_.Host("dm");
  WriteHostFile(cancel, "cancel\n");
  WriteHostFile(change, "page #1\ntype \"Copies:\" \"3\"\nok\n");
  auto run = [&](const std::string& script, size_t limit) {
    return FinishTool(StartTool({"sheet", "Office", "--preferences", "--script", script, "--devmode-out", devmode}, {},
                                limit));
  };
  // Where the sheet opens: its window ran (a Cancel stores nothing).
  const size_t opens = LowestLimitWhere([&](size_t limit) {
    const ToolRun r = run(cancel, limit);
    return r.code == 0 && r.out == "window: Office Printing Preferences\nresult=Cancel\n";
  });
  ASSERT_GT(opens, 0u);
  // Where the command asks for the sheet: below it the run fails before the driver is called.
  const size_t asks = LowestLimitWhere(
      [&](size_t limit) {
        const ToolRun r = run(cancel, limit);
        return r.code == 0 || r.err.find("did not open") != std::string::npos;
      },
      PageBytes());
  std::filesystem::remove(devmode);
  std::string before = RootListing(root_.path());
  MemorySweep(opens, [&](size_t limit) {
    const ToolRun r = run(change, limit);
    if (r.code == 0) {  // the sheet opens here as well: near its lowest limit memory does not fail in one order
      EXPECT_EQ(0u, r.out.find("window: Office Printing Preferences\nresult=OK\n"))
          << (limit >> 10) << " KiB: " << r.out;
      std::filesystem::remove(devmode);
      before = RootListing(root_.path());
      return;
    }
    EXPECT_TRUE(NamesMemory(r, limit));
    EXPECT_FALSE(std::filesystem::exists(devmode)) << (limit >> 10) << " KiB";
    EXPECT_EQ(RootListing(root_.path()), before) << (limit >> 10) << " KiB";
  }, asks);
}

// A first sheet that runs out of memory keeps none of its first-use marks: at every limit below the one at which the
// first sheet runs whole, down to where the command starts, a run that fails names memory in one line and leaves the
// machine as it was, so that the first-use windows come back. In the mebibyte below that limit, where the first-use
// windows are answered and the sheet then fails to open, every page of limit is run.
TEST_F(SheetCommandTest, MemoryThatRunsOutInAFirstSheetKeepsNoFirstUseMark) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer cannot run within a limit of address space";
  const std::string script = root_.Host("first.txt"), kept = root_.path() + "-kept";
  WriteHostFile(script, "answer ok\nok\nok\n");
  // A machine whose first sheet ran whole is put back from a copy kept of it, its files' times with them (the model's
  // cache file is checked against the model file's).
  auto copy = [](const std::string& from, const std::string& to) {
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
    for (const auto& e : std::filesystem::recursive_directory_iterator(from))
      if (e.is_regular_file())
        std::filesystem::last_write_time(to + e.path().string().substr(from.size()), e.last_write_time());
  };
  copy(root_.path(), kept);
  auto run = [&](size_t limit) {
    const ToolRun r = FinishTool(StartTool({"sheet", "Office", "--preferences", "--script", script}, {}, limit));
    if (r.code == 0) {
      std::filesystem::remove_all(root_.path());
      copy(kept, root_.path());
    }
    return r;
  };
  const size_t whole = LowestLimitWhere([&](size_t limit) { return run(limit).code == 0; });
  ASSERT_GT(whole, size_t(1) << 20);
  const std::string before = RootListing(root_.path());
  MemorySweep(whole, [&](size_t limit) {
    const ToolRun r = run(limit);
    if (r.code == 0) {  // whole here as well: near its lowest limit memory does not fail in one order
      EXPECT_EQ(0u, r.out.find("window: Office\nwindow: Options\nwindow: Office Printing Preferences\nresult=OK\n"))
          << (limit >> 10) << " KiB: " << r.out;
      return;
    }
    EXPECT_TRUE(NamesMemory(r, limit));
    EXPECT_EQ(RootListing(root_.path()), before) << (limit >> 10) << " KiB";
  }, whole - (size_t(1) << 20));
  std::filesystem::remove_all(kept);
}

// A sheet command that fails keeps nothing the sheet stored: the print type its OK stored for the whole printer goes
// back with the preferences the command does not keep, and its output says that the OK kept nothing and lists no
// change; the same steps without the line the sheet closed before keep both and list them.
TEST_F(SheetCommandTest, AFailedSheetKeepsNoPrinterWideSetting) {
  ASSERT_EQ(0, Sheet("answer ok\nok\nok\n", {"--preferences"}).code);  // the first-use windows
  const std::string ini = root_.Host("c/_hlcs/TV15D170.ini"), store = root_.Host("spooler/printers/office.prn");
  const std::string iniText = ReadHostFile(ini), stored = ReadHostFile(store);
  const std::string steps = "select 2032 #1\ntype \"Copies:\" \"3\"\nok\n";  // Proof print
  ToolRun failed = Sheet(steps + "ok\n", {"--preferences"});
  EXPECT_EQ(1, failed.code);
  EXPECT_EQ("hlcs: " + root_.Host("script.txt") + ": the sheet closed before line 4\n", failed.err);
  EXPECT_EQ("window: Office Printing Preferences\nresult=OK (nothing kept)\n", failed.out);
  EXPECT_TRUE(ReadHostFile(ini) == iniText);
  EXPECT_TRUE(ReadHostFile(store) == stored);
  ToolRun kept = Sheet(steps, {"--preferences"});
  ASSERT_EQ(0, kept.code) << kept.err;
  EXPECT_TRUE(Has(kept.out, "pdmPrnMethod=2")) << kept.out;
  EXPECT_NE(ReadHostFile(ini).find("\r\nPrnMethod=2\r\n"), std::string::npos);
  EXPECT_EQ("dmCopies=3\n", RunTool({"settings", "Office", "dmCopies"}).out);
}

// The preferences sheet lists the settings that `settings` shows otherwise after its OK than before: a plain OK after a
// choice whose DEVMODE holds what the stored settings do not (Recycled media, whose public media type they keep as 1;
// a user's printable area, which the administrator's colour lock leaves him; secure print, whose locked print method
// they keep as 0) lists none.
TEST_F(SheetCommandTest, APlainOkListsNoSettingTheStoredSettingsHoldAsBefore) {
  const std::vector<std::pair<std::string, const char*>> admin, bob = {{"HLCS_ADMIN", "0"}, {"HLCS_USER", "bob"}};
  const std::string script = root_.Host("preferences.txt");
  const auto preferences = [&](const std::string& steps, const std::vector<std::pair<std::string, const char*>>& user) {
    WriteHostFile(script, steps);
    return RunTool({"sheet", "Office", "--preferences", "--script", script}, user);
  };
  const std::string firstUse = "answer ok\nok\n";
  const struct {
    const char* what;
    std::string choice, lock;  // the lock: the administrator's device sheet between the choice and the plain OK
    const std::vector<std::pair<std::string, const char*>>& user;
    const char* listed;  // what the choice's OK lists
  } cases[] = {
      {"Recycled media", firstUse + "select 2009 \"Recycled\"\n", "", admin, "pdmMediaType=260"},
      {"a user under the colour lock", "select 2013 \"Mono\"\n",
       "click 3206\nclick 3140\ncheck 3152 on\nok\nanswer ok\nok\nok\n", bob, "dmColor=1"},
      {"secure print", "select 2032 #2\nclick 2033\ntype 2245 \"1234\"\nok\ntype 2527 \"1234\"\nok\n", "", admin,
       "pdmPrnMethod=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun chosen = preferences(c.choice + "ok\n", c.user);
    ASSERT_EQ(0, chosen.code) << chosen.err;
    EXPECT_TRUE(Has(chosen.out, c.listed)) << chosen.out;
    if (!c.lock.empty()) {
      ASSERT_EQ(0, Sheet(c.lock, {"--device"}).code);
    }
    const std::string shown = RunTool({"settings", "Office"}, c.user).out;
    const ToolRun plain = preferences("ok\n", c.user);
    ASSERT_EQ(0, plain.code) << plain.err;
    EXPECT_EQ("window: Office Printing Preferences\nresult=OK\n", plain.out);
    EXPECT_EQ(shown, RunTool({"settings", "Office"}, c.user).out);
  }
}

// A sheet command that fails once the sheet's OK stored, in memory that runs out as it lists what the sheet changed,
// keeps none of what it stored and names memory in one line: a first sheet keeps no first-use mark (the first-use
// windows open again), a storing sheet neither its print type nor its copies.
TEST_F(SheetCommandTest, MemoryThatRunsOutAfterTheOkKeepsNothingTheSheetStored) {
  const std::string script = root_.path() + "-script.txt";
  const struct {
    const char* name;
    const char* steps;
    const char* opens;  // the windows the sheet opens with
  } cases[] = {
      {"a first sheet", "answer ok\nok\nok\n", "window: Office\nwindow: Options\nwindow: Office Printing Preferences\n"},
      {"a storing sheet", "select 2032 #1\ntype \"Copies:\" \"3\"\nok\n", "window: Office Printing Preferences\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHostFile(script, c.steps);
    ASSERT_TRUE(HlcsSetMachineValue(HLCS_SHEET_FAIL_KEY, "listing"));
    const std::string before = RootListing(root_.path());
    ToolRun failed = RunTool({"sheet", "Office", "--preferences", "--script", script});
    EXPECT_EQ(1, failed.code);
    EXPECT_EQ("hlcs sheet: out of memory\n", failed.err);
    EXPECT_EQ(RootListing(root_.path()), before);
    ASSERT_TRUE(HlcsSetMachineValue(HLCS_SHEET_FAIL_KEY, nullptr));
    // The same sheet opens again as it did, and keeps what it stores.
    ToolRun kept = RunTool({"sheet", "Office", "--preferences", "--script", script});
    ASSERT_EQ(0, kept.code) << kept.err;
    EXPECT_EQ(0u, kept.out.find(std::string(c.opens) + "result=OK\n")) << kept.out;
  }
  EXPECT_EQ("dmCopies=3\n", RunTool({"settings", "Office", "dmCopies"}).out);
  std::filesystem::remove(script);
}

// A sheet command that fails keeps no secure-print password the sheet typed: the job-code file where the job-code
// library remembers it is left as it was, with the print type and the preferences.
TEST_F(SheetCommandTest, AFailedSheetKeepsNoSecurePrintPassword) {
  ASSERT_EQ(0, Sheet("answer ok\nok\nok\n", {"--preferences"}).code);  // the first-use windows
  const std::string script = root_.path() + "-script.txt";
  const std::string steps = "select 2032 #2\nclick 2033\ntype 2245 \"1234\"\nok\ntype 2527 \"1234\"\nok\nok\n";
  const std::vector<std::string> query = {"settings", "Office", "pdmPrnMethod", "pdmJOBPassword"};
  const std::string settings = RunTool(query).out;
  WriteHostFile(script, steps + "ok\n");
  const std::string before = RootListing(root_.path());
  ToolRun failed = RunTool({"sheet", "Office", "--preferences", "--script", script});
  EXPECT_EQ(1, failed.code);
  EXPECT_EQ("hlcs: " + script + ": the sheet closed before line 8\n", failed.err);
  EXPECT_EQ(RootListing(root_.path()), before);
  EXPECT_EQ(RunTool(query).out, settings);
  // Without the step the sheet closed before, the sheet keeps the print type and the library the password.
  WriteHostFile(script, steps);
  ASSERT_EQ(0, RunTool({"sheet", "Office", "--preferences", "--script", script}).code);
  EXPECT_NE(RunTool(query).out.find("which the job-code library remembers"), std::string::npos) << RunTool(query).out;
  std::filesystem::remove(script);
}

// Steps of a script that the sheet closed before fail the command, naming the first of them: the sheet did not end
// as the script asked, so neither its preferences nor the DEVMODE file are kept, whether it closed with OK or Cancel.
TEST_F(SheetCommandTest, StepsTheSheetClosedBeforeFailTheCommand) {
  ASSERT_EQ(0, Sheet("answer ok\nok\ncancel\n", {"--preferences"}).code);  // the first-use windows
  const std::string store = root_.Host("spooler/printers/office.prn"), devmode = root_.Host("dm");
  const std::string stored = ReadHostFile(store);
  for (const char* close : {"ok", "cancel"}) {
    SCOPED_TRACE(close);
    ToolRun r = Sheet("page #1\ntype \"Copies:\" \"3\"\n" + std::string(close) + "\n\npage #2\n",
                      {"--preferences", "--devmode-out", devmode});
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(0u, r.out.find("window: Office Printing Preferences\nresult=")) << r.out;
    EXPECT_EQ("hlcs: " + root_.Host("script.txt") + ": the sheet closed before line 5\n", r.err);
    EXPECT_EQ(ReadHostFile(store), stored);
    EXPECT_FALSE(std::filesystem::exists(devmode));
  }
}

// A step aimed at a label acts on the control the label names, the one after it: typing into "Copies:" types the
// copies.
TEST_F(SheetCommandTest, AStepAimedAtALabelActsOnTheControlItLabels) {
  ToolRun r = Sheet("page #1\ntype \"Copies:\" \"5\"\nok\n");
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(Has(r.out, "dmCopies=5")) << r.out;
}

// Replaces a key's value in a settings file's text ("\r\nkey=value\r\n").
std::string WithFileValue(std::string text, const std::string& key, const std::string& from, const std::string& to) {
  const std::string line = "\r\n" + key + "=" + from + "\r\n";
  const size_t at = text.find(line);
  return at == std::string::npos ? text : text.replace(at, line.size(), "\r\n" + key + "=" + to + "\r\n");
}

// A sheet's OK stores only what the sheet changed: a restore made while it was open (by an administrator: into the
// user's settings and the printer-wide ones) stays, for the preferences and for the document sheet; a setting both
// changed refuses the preferences' store with one line, and the restore's value stays.
TEST_F(SheetCommandTest, AnOkKeepsWhatARestoreStoredWhileTheSheetWasOpen) {
  ASSERT_EQ(0, Sheet("answer ok\nok\nok\n", {"--preferences"}).code);  // the first-use windows
  const std::string saved = root_.Host("saved.rst"), file = root_.Host("restored.rst");
  ASSERT_EQ(0, RunTool({"settings", "Office", "--save", saved}).code);
  const std::string text = ReadHostFile(saved);
  const std::string a5 = WithFileValue(text, "dmPaperSize", "9", "11");
  const struct {
    const char* kind;
    std::string file;       // what the restore restores
    int code;               // the sheet's exit code
    const char* user;       // whose settings are looked at after
    const char* settings;   // and what they are
  } cases[] = {
      // The document sheet keeps no DEVMODE; what it would undo is the printer-wide flag, as another user has it.
      {"--document", WithFileValue(a5, "pdmAPIUseFlag", "0", "1"), 0, "carol",
       "dmCopies=1\ndmPaperSize=9 (A4)\npdmAPIUseFlag=1 (ON)\n"},
      // The preferences keep their copies over the restore's paper and flag.
      {"--preferences", text, 0, "User", "dmCopies=2\ndmPaperSize=9 (A4)\npdmAPIUseFlag=0 (OFF)\n"},
      {"--preferences", WithFileValue(text, "dmCopies", "1", "5"), 1, "User", "dmCopies=5\ndmPaperSize=9 (A4)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string opened = root_.Host("opened.png"), script = root_.Host("waiting.txt");
    std::filesystem::remove(opened);
    WriteHostFile(file, c.file);
    // The sheet changes the copies, shows it is open with a picture and waits; the restore comes meanwhile.
    WriteHostFile(script, "page #1\nscroll 2060 lineup\npng \"" + opened + "\"\nwait 10000\nok\n");
    StartedTool sheet = StartTool({"sheet", "Office", c.kind, "--script", script});
    for (int i = 0; i < 600 && !std::filesystem::exists(opened); ++i) usleep(100000);
    ToolRun restore = RunTool({"settings", "Office", "--restore", file});
    ToolRun ok = FinishTool(sheet);
    EXPECT_EQ(0, restore.code) << restore.err;
    EXPECT_EQ(c.code, ok.code) << ok.err;
    EXPECT_TRUE(Has(ok.out, "result=OK")) << ok.out;
    if (c.code) {
      EXPECT_NE(ok.err.find("(dmCopies)"), std::string::npos) << ok.err;
      EXPECT_EQ(1, std::count(ok.err.begin(), ok.err.end(), '\n')) << ok.err;
    }
    const std::vector<std::string> names = {"settings", "Office", "dmCopies", "dmPaperSize", "pdmAPIUseFlag"};
    ToolRun now = RunTool(names, {{"HLCS_USER", c.user}, {"HLCS_ADMIN", "0"}});
    EXPECT_EQ(0u, now.out.rfind(c.settings, 0)) << now.out;
  }
}

// The resource library changed in place while a sheet is open, after the sheet loaded it and before it shows its
// next page: with its bytes the same (a touch, its own bytes copied over it) the sheet goes on as it would have; a
// byte of its table rewritten, its size and time put back, fails the sheet with one line before the next step.
TEST_F(SheetCommandTest, AResourceLibraryChangedInPlaceWhileTheSheetIsOpen) {
  // A file of its own: the installed one is a link to the build's.
  const std::string library = root_.Host("c/Windows/System32/spool/drivers/x64/3/HLCSRSus.DLL");
  const std::string bytes = ReadHostFile(library);
  std::filesystem::remove(library);
  const size_t table = bytes.find("HRS1");
  ASSERT_NE(table, std::string::npos);
  uint32_t total = 0;
  std::memcpy(&total, bytes.data() + table + 8, sizeof total);
  std::string changed = bytes;
  changed[table + total - 1] = char(~changed[table + total - 1]);
  const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  const std::string opened = root_.Host("opened.png"), after = root_.Host("after.png"), script = root_.Host("s.txt");
  WriteHostFile(script, "png \"" + opened + "\"\nwait 2000\npage #2\npng \"" + after + "\"\ncancel\n");
  const struct {
    const char* how;
    std::function<void()> change;
    int code;
  } rows[] = {
      {"unchanged", [] {}, 0},
      {"touched", [&] { ASSERT_EQ(utimensat(AT_FDCWD, library.c_str(), nullptr, 0), 0); }, 0},
      {"its own bytes copied over it in place", [&] { WriteHostFile(library, bytes); }, 0},
      {"a byte of its table rewritten in place, its time put back",
       [&] {
         WriteHostFile(library, changed);
         ASSERT_EQ(utimensat(AT_FDCWD, library.c_str(), old, 0), 0);
       },
       1},
  };
  std::string unchanged;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    // Loaded with its times settled, so that the sheet reads its resources at their first use.
    WriteHostFile(library, bytes);
    ASSERT_EQ(utimensat(AT_FDCWD, library.c_str(), old, 0), 0);
    usleep(50'000);
    std::filesystem::remove(opened);
    std::filesystem::remove(after);
    StartedTool sheet = StartTool({"sheet", "Office", "--script", script});
    for (int i = 0; i < 600 && !std::filesystem::exists(opened); ++i) usleep(10'000);
    row.change();
    ToolRun r = FinishTool(sheet);
    EXPECT_EQ(row.code, r.code) << r.err;
    if (row.code == 0) {
      if (unchanged.empty()) unchanged = ReadHostFile(after);
      EXPECT_FALSE(unchanged.empty());
      EXPECT_EQ(ReadHostFile(after), unchanged);
    } else {
      EXPECT_EQ(r.err, "hlcs: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\HLCSRSus.DLL changed after it was loaded: "
                       "its resources cannot be read as they were\n");
      EXPECT_FALSE(std::filesystem::exists(after));
    }
  }
}

// --devmode-out writes the DEVMODE aside and renames it into place, through a symbolic link only when asked, and only
// together with the preferences: a target that cannot take it fails the command before the sheet opens, with nothing
// stored.
TEST_F(SheetCommandTest, TheDevmodeFileIsKeptWithThePreferencesOrNeither) {
  const std::string target = root_.Host("target.dm"), link = root_.Host("link.dm"), second = root_.Host("second.dm");
  WriteHostFile(target, "old");
  std::filesystem::create_symlink(target, link);
  const std::string a5 = "answer ok\nok\nselect 2017 \"A5\"\nok\n";  // behind the first-use windows
  for (const std::string& refused : {link, root_.Host("no/such/folder.dm")}) {
    SCOPED_TRACE(refused);
    WriteHostFile(root_.Host("script.txt"), a5);  // as Sheet writes it
    const std::string before = RootListing(root_.path());
    ToolRun r = Sheet(a5, {"--preferences", "--devmode-out", refused});
    EXPECT_EQ(1, r.code);
    EXPECT_NE(r.err.find("cannot write '" + refused + "'"), std::string::npos) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_EQ(before, RootListing(root_.path()));
    EXPECT_EQ("old", ReadHostFile(target));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
  }
  // A file is replaced whole, not written into: its second name keeps the old bytes.
  std::filesystem::create_hard_link(target, second);
  ToolRun kept = Sheet(a5, {"--preferences", "--devmode-out", target});
  ASSERT_EQ(0, kept.code) << kept.err;
  EXPECT_EQ("old", ReadHostFile(second));
  EXPECT_GT(ReadHostFile(target).size(), 220u);
  for (const auto& e : std::filesystem::directory_iterator(root_.path()))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  EXPECT_EQ("dmPaperSize=11 (A5)\n", RunTool({"settings", "Office", "dmPaperSize"}).out);
  // Asked to, it replaces the file a link points to, and the link stays.
  WriteHostFile(target, "old");
  ToolRun followed = Sheet("ok\n", {"--preferences", "--devmode-out", link, "--follow-link"});
  ASSERT_EQ(0, followed.code) << followed.err;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_GT(ReadHostFile(target).size(), 220u);
}

TEST_F(SheetCommandTest, BadArgumentsAndUnknownPrintersHaveTheirExitCode) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* text;
  } cases[] = {
      {{"sheet"}, 2, "needs a printer name"},
      {{"sheet", "Office", "--script"}, 2, "needs a file"},
      {{"sheet", "Office", "--all"}, 2, "unknown option"},
      {{"sheet", "Office", "Other"}, 2, "unexpected argument"},
      {{"sheet", "Nobody"}, 1, "no printer named 'Nobody'"},
      {{"sheet", "Office", "--script", "/nonexistent/script"}, 1, "script"},
      {{"sheet", "Office", "--devmode-out"}, 2, "needs a file"},
      // An empty name is no file: the sheet does not run, so it stores nothing and writes nothing.
      {{"sheet", "Office", "--script", ""}, 2, "--script needs a file"},
      {{"sheet", "Office", "--png", ""}, 2, "--png needs a file"},
      {{"sheet", "Office", "--device", "--devmode-out", "x.dm"}, 2, "--devmode-out is for the document"},
      {{"sheet", "Office", "--follow-link"}, 2, "--follow-link is for --devmode-out"},
      {{"sheet", "Office", "--devmode-out", "/nonexistent/x.dm"}, 1, "cannot write '/nonexistent/x.dm'"},
  };
  for (const Case& c : cases) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(c.code, r.code) << c.text;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
  }
  ToolRun bad = Sheet("jump 3\n");
  EXPECT_EQ(1, bad.code);
  EXPECT_NE(bad.err.find("line 1"), std::string::npos) << bad.err;
  // A sheet whose DEVMODE would go to an empty name does not run: the choice made in it is not stored either.
  ToolRun unnamed = Sheet("answer ok\nok\nselect 2017 \"A5\"\nok\n", {"--preferences", "--devmode-out", ""});
  EXPECT_EQ(2, unnamed.code);
  EXPECT_NE(unnamed.err.find("--devmode-out needs a file"), std::string::npos) << unnamed.err;
  EXPECT_EQ("dmPaperSize=9 (A4)\n", RunTool({"settings", "Office", "dmPaperSize"}).out);
}

}  // namespace
}  // namespace hlcs::test
