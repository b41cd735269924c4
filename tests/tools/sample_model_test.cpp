// The sample printer agrees with itself: every paper prints at every resolution with its own page geometry, it
// is a colour machine (the monochrome fixture model is not), its sheet refuses what its jobs refuse, and every choice
// of its sheets reaches the job.
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "jobstream.h"
#include "sysroot_fixture.h"
#include "tool_runner.h"

namespace hlcs::test {
namespace {

class SampleModelTest : public SysRootTest {
 protected:
  void SetUp() override {
    ToolRun add = RunTool({"printer", "add", "P", "--port", Port("P")});
    ASSERT_EQ(0, add.code) << add.err;
  }
  std::string Port(const std::string& printer) { return root_.Host("c/" + printer + ".prn"); }
  // Prints the test page with the changes and gives the decoded job.
  std::string PrintTestPage(const std::vector<std::string>& changes, const std::string& printer = "P") {
    std::vector<std::string> args = {"print", printer, "--test-page"};
    args.insert(args.end(), changes.begin(), changes.end());
    ToolRun run = RunTool(args);
    EXPECT_EQ(0, run.code) << run.err;
    std::string bytes = ReadHostFile(Port(printer)), dump;
    jobstream::Error e;
    if (!jobstream::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), dump, e))
      ADD_FAILURE() << "at " << e.offset << ": " << e.message;
    return dump;
  }
  static std::vector<std::string> Images(const std::string& dump) {
    std::vector<std::string> formats;
    for (const std::string& line : LinesOf(dump, "    0x20 image format="))
      formats.push_back(line.substr(std::string("    0x20 image format=").size(), 8));
    return formats;
  }
};

// Each paper at each resolution starts its pages with the printable area of that paper: its size less the
// margins (5 mm, 6 mm on duplex A4 pages), within a sixteenth of a millimetre; landscape pages turned.
TEST_F(SampleModelTest, EveryPaperAtEveryResolutionPrintsWithItsOwnGeometry) {
  struct Paper {
    int code, width, length;  // DEVMODE code, size in 0.1 mm
  } const papers[] = {{9, 2100, 2970}, {11, 1480, 2100}, {8, 2970, 4200}, {1, 2159, 2794}, {5, 2159, 3556}};
  struct Case {
    Paper paper;
    int dpi;
    bool duplex, landscape;
  };
  std::vector<Case> cases;
  for (const Paper& p : papers)
    for (int dpi : {600, 1200}) cases.push_back({p, dpi, false, false});
  cases.push_back({papers[0], 600, true, false});
  cases.push_back({papers[0], 1200, true, false});
  cases.push_back({papers[1], 1200, false, true});
  for (const Case& c : cases) {
    const std::string name = "paper " + std::to_string(c.paper.code) + " at " + std::to_string(c.dpi) +
                             (c.duplex ? " duplex" : "") + (c.landscape ? " landscape" : "");
    SCOPED_TRACE(name);
    const std::string dump = PrintTestPage({"dmPaperSize=" + std::to_string(c.paper.code),
                                            "dmPrintQuality=" + std::to_string(c.dpi),
                                            "dmDuplex=" + std::string(c.duplex ? "2" : "1"),
                                            "dmOrientation=" + std::string(c.landscape ? "2" : "1")});
    const std::vector<std::string> starts = LinesOf(dump, "    0x60 page-start ");
    ASSERT_EQ(starts.size(), 1u) << dump;
    int width = 0, height = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(starts[0].c_str(), "    0x60 page-start width=%d height=%d resolution=%dx%d", &width,
                          &height, &x, &y), 4) << starts[0];
    EXPECT_EQ(x, c.dpi);
    EXPECT_EQ(y, c.dpi);
    const double dots = c.dpi / 254.0;  // per 0.1 mm
    const double margin = (c.duplex && c.paper.code == 9 ? 60 : 50) * dots;
    double w = c.paper.width * dots - 2 * margin, l = c.paper.length * dots - 2 * margin;
    if (c.landscape) std::swap(w, l);
    EXPECT_LE(std::fabs(width - w), 0.625 * dots) << starts[0] << " for " << w << " x " << l;
    EXPECT_LE(std::fabs(height - l), 0.625 * dots) << starts[0] << " for " << w << " x " << l;
  }
}

// The sample's photos go to the printer in colour, as its PJL says; a monochrome machine gets them in grey.
TEST_F(SampleModelTest, TheSampleIsAColourMachineAndAMonochromeModelGetsGreyImages) {
  ToolRun add = RunTool({"printer", "add", "M", "--port", Port("M"), "--model",
                         SourceDir() + "/tests/fixtures/models/monochrome.dat"});
  ASSERT_EQ(0, add.code) << add.err;
  struct Case {
    const char* printer;
    const char* machine;
    const char* grey;  // the format of the 24-bit images as sent
  } const cases[] = {{"P", "pdmMachineTypeColor=1 (on)\n", "0x000004"}, {"M", "pdmMachineTypeColor=0 (off)\n", "0x000032"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    EXPECT_EQ(RunTool({"settings", c.printer, "pdmMachineTypeColor"}).out, c.machine);
    const std::vector<std::string> images = Images(PrintTestPage({}, c.printer));
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[1], c.grey);
    EXPECT_EQ(images[2], c.grey);
  }
  // A job that asks for grey gets it from the colour machine too.
  const std::vector<std::string> mono = Images(PrintTestPage({"dmColor=1"}));
  ASSERT_EQ(mono.size(), 4u);
  EXPECT_EQ(mono[1], "0x000032");
}

// The controls of the sample's sheets that set a setting, from the model's compiled items: a copy of another item
// ("repeats") that sets the same setting is that item's control, and a variant is its item's.
std::set<std::string> BoundControls(const std::string& check) {
  std::set<std::string> controls;
  const std::regex item(R"(  (KPD_\w+)(?: \(variant \d+\))?: (.*))"), repeats(R"(repeats (KPD_\w+), setting (\d+))"),
      setting(R"(setting (\d+))");
  std::map<std::string, std::string> settingOf;
  for (const std::string& line : LinesOf(check, "  KPD_")) {
    std::smatch m, r, n;
    if (!std::regex_match(line, m, item)) continue;
    const std::string rest = m.str(2);
    if (!std::regex_search(rest, n, setting) || n.str(1) == "0" || rest.find("not offered") != std::string::npos)
      continue;
    settingOf.emplace(m.str(1), n.str(1));
    if (std::regex_search(rest, r, repeats) && settingOf.count(r.str(1)) && settingOf[r.str(1)] == r.str(2)) continue;
    controls.insert(m.str(1));
  }
  return controls;
}

// Every setting control of the sample's sheets: a choice other than the default reaches the job as the line of the
// job header that carries it, and the job it is compared with has no such line; or the job does not carry the
// setting, for the reason given. Choices are made as an application makes them (FIELD=VALUE of the DEVMODE), or in
// the sheets where only they can make them (then undone).
TEST_F(SampleModelTest, EveryChoiceOfTheSheetsReachesTheJobOrSaysWhyNot) {
  struct Carried {
    const char* control;
    std::vector<std::string> base, choice;  // the job compared with (the default one when empty), the choice's
    const char* line;                       // the header line of the choice, as the decoder writes it
    const char* sheet = nullptr;            // a sheet the choice is made in first, its script and the undoing one
    const char* script = nullptr;
    const char* undo = nullptr;
  };
  const std::vector<std::string> scaled = {"pdmFuncSelectScale=1"}, nup = {"pdmFuncSelectNup=1"},
                                 margin = {"pdmFuncSelectMargin=1"}, dateOn = {"pdmHFFuncSelectDate=1"},
                                 pageOn = {"pdmHFFuncSelectPage=1"}, textOn = {"pdmHFFuncSelectString=1"};
  // Secure print with its password, typed twice in the Print Type dialog: the sheet keeps no secure print without one.
  const char* secure = "page #0\nselect 2032 #2\nclick 2033\ntype 2245 \"1234\"\nok\ntype 2527 \"1234\"\nok\nok\n";
  const char* normal = "page #0\nselect 2032 #0\nok\n";
  const char* userCodeOn = "page \"User Code\"\ncheck 2368 on\nok\n";
  // User authentication switched on in the set-up dialog with a user name and a password (typed again), and off.
  const char* authenticated =
      "click 2014\nclick 3009\ncheck 3000 on\ntype 3003 \"alice\"\ntype 3006 \"pw\"\nok\n"
      "type 2996 \"pw\"\nok\nok\nok\n";
  const char* notAuthenticated = "click 2014\nclick 3009\ncheck 3000 off\nok\nok\nok\n";
  const char* reduceFontOn = "click 3206\ncheck 3210 on\nok\nok\n";
  const char* reduceFontOff = "click 3206\ncheck 3210 off\nok\nok\n";
  const char* userCodeOff = "page \"User Code\"\ncheck 2368 off\nok\n";
  const Carried carried[] = {
      {"KPD_IDC_PRESET_CHOICE_PAPERSIZE", {}, {"dmPaperSize=8"}, "@PJL SET PAPER = A3"},
      // The user size, as an application gives it in the DEVMODE's lengths (0.1 mm), goes in 1/1200 inch.
      {"KPD_IDC_FREE_EDIT_LENGTH1", {"dmPaperSize=256"}, {"dmPaperLength=2540"}, "@PJL SET PAPERLENGTH = 12000"},
      {"KPD_IDC_FREE_EDIT_WIDTH1", {"dmPaperSize=256"}, {"dmPaperWidth=1905"}, "@PJL SET PAPERWIDTH = 9000"},
      {"KPD_IDC_PRESET_CHOICE_PRINTSIZE", {}, {"pdmOutPaperSize=8"}, "@PJL SET OUTPUTPAPER = A3"},
      {"KPD_IDC_BASIC_CHOICE_SCALE", {}, scaled, "@PJL SET SCALING = ZOOM"},
      {"KPD_IDC_BASIC_CHOICE_SCALE_TYPE", scaled, {"pdmScaleType=2"}, "@PJL SET SCALING = FITTOPAPER"},
      {"KPD_IDC_PRESET_EDIT_SCALE", scaled, {"pdmScaleH=50"}, "@PJL SET SCALE = 50"},
      {"KPD_IDC_PRESET_EDIT_SCALE_V", {"pdmFuncSelectScale=1", "pdmScaleType=3"}, {"pdmScaleV=70"},
       "@PJL SET SCALEY = 70"},
      {"KPD_IDC_BASIC_CHOICE_CENTERING", scaled, {"pdmScaleCentering=1"}, "@PJL SET CENTERING = ON"},
      {"KPD_RADIOLIST_1", {}, {"dmOrientation=2"}, "@PJL SET ORIENTATION = LANDSCAPE"},
      {"KPD_IDC_PRESET_CHOICE_SOURCETRAY", {}, {"dmDefaultSource=1"}, "@PJL SET MEDIASOURCE = TRAY1"},
      {"KPD_IDC_PRESET_CHOICE_MEDIATYPE", {}, {"pdmMediaType=260"}, "@PJL SET MEDIATYPE = RECYCLED"},
      {"KPD_IDC_PRESET_CHOICE_OUTPUT", {}, {"pdmOutputTrayID=43"}, "@PJL SET OUTBIN = SHIFT"},
      {"KPD_IDC_PRESET_EDIT_COPIES", {}, {"dmCopies=3"}, "@PJL SET QTY = 3"},
      {"KPD_IDC_EDIT_CHOICE_DUPLEX", {}, {"dmDuplex=2"}, "@PJL SET DUPLEX = ON"},
      {"KPD_IDC_EDIT_CHOICE_DUPLEX_TYPE", {"dmDuplex=2"}, {"dmDuplex=3"}, "@PJL SET BINDING = SHORTEDGE"},
      {"KPD_IDC_EDIT_CHOICE_NUP", {}, nup, "@PJL SET NUP = 2"},
      {"KPD_IDC_EDIT_CHOICE_NUP_KIND", nup, {"pdmNUPPOSTKind=2", "pdmNUPType=33"}, "@PJL SET NUP = 4"},
      {"KPD_IDC_EDIT_CHOICE_NUP_TYPE", {"pdmFuncSelectNup=1", "pdmNUPPOSTKind=2", "pdmNUPType=33"}, {"pdmNUPType=34"},
       "@PJL SET NUPORDER = ACROSSFROMRIGHT"},
      {"KPD_IDC_EDIT_CHOICE_NUP_LINE", nup, {"pdmNUPLine=1"}, "@PJL SET NUPBORDER = ON"},
      {"KPD_IDC_EDIT_CHOICE_STAMP", {}, {"pdmFuncSelectWaterMark=1"}, "@PJL SET STAMP = ON"},
      {"KPD_IDC_EDIT_CHOICE_STAMP_TYPE", {"pdmFuncSelectWaterMark=1"}, {"pdmWmID=1"},
       R"(@PJL SET STAMPTEXT = \"DRAFT\")"},
      {"KPD_IDC_STAMP_CHAR_EDIT_CHAR", {}, {}, R"(@PJL SET STAMPTEXT = \"SECRET\")", "--preferences",
       "page #2\ncheck 2088 on\nclick 2091\ntype 2310 \"Mine\"\ntype 2312 \"SECRET\"\nok\nok\n",
       "page #2\ncheck 2088 off\nok\n"},
      {"KPD_IDC_FINISH_CHOICE_SORT", {}, {"pdmFuncSelectSort=0", "dmCollate=0"}, "@PJL SET COLLATE = OFF"},
      {"KPD_RADIOLIST_7", {}, {"pdmSortType=4"}, "@PJL SET COLLATEMODE = SHIFT"},
      {"KPD_IDC_FINISH_CHOICE_STAPLE", {}, {"pdmFuncSelectStaple=1"}, "@PJL SET STAPLE = ON"},
      {"KPD_IDC_FINISH_CHOICE_STAPLE_TYPE", {"pdmFuncSelectStaple=1"}, {"pdmStapleType=49"},
       "@PJL SET STAPLEPOSITION = TOPRIGHT"},
      {"KPD_IDC_FINISH_CHOICE_PUNCH", {}, {"pdmFuncSelectPunch=1"}, "@PJL SET PUNCH = ON"},
      {"KPD_IDC_FINISH_CHOICE_PUNCH_TYPE", {"pdmFuncSelectPunch=1"}, {"pdmPunchType=1"},
       "@PJL SET PUNCHPOSITION = TOP"},
      {"KPD_IDC_PRESET_CHOICE_COLOR", {}, {"dmColor=1"}, "@PJL SET RENDERMODE = GRAYSCALE"},
      {"KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION", {}, {"dmPrintQuality=1200"}, "@PJL SET RESOLUTION = 1200"},
      {"KPD_RADIOLIST_4", {}, {"pdmBalanceMacro=18", "dmPrintQuality=1200"}, "@PJL SET PRINTQUALITY = FINE"},
      {"KPD_RADIOLIST_3", {}, {"pdmPrintMacro=1"}, "@PJL SET PRINTMODE = PHOTO"},
      {"KPD_RADIOLIST_8", {}, {"pdmTTFont=2"}, "@PJL SET TRUETYPE = BITMAP"},
      {"KPD_IDC_PRINTQUALITY_CHOICE_TONERSAVE_MODE", {}, {"pdmFuncSelectTonerSave=1"}, "@PJL SET ECONOMODE = ON"},
      {"KPD_IDC_PRINTQUALITY_CHOICE_TONERSAVE", {"pdmFuncSelectTonerSave=1"}, {"pdmTonerSave=2"},
       "@PJL SET ECONOMODELEVEL = LEAST"},
      {"KPD_IDC_PRINTTYPE_EDIT_USERID", {}, {"pdmUserID=AB"}, R"(@PJL SET USERID = \"AB\")"},
      {"KPD_IDC_INIT_CHOICE_PRINTAREA", {}, {"pdmExtPrintArea=1"}, "@PJL SET PRINTAREA = WIDER"},
      {"KPD_IDC_OTHERS_CHOICE_DIRECTION", {}, {"pdmExtOutputDirection=1"}, "@PJL SET FACEDOWN = ON"},
      {"KPD_IDC_OTHERS_CHOICE_ORDER", {}, {"pdmExtOutputOrderly=1"}, "@PJL SET PAGEORDER = ON"},
      {"KPD_IDC_OTHERS_CHOICE_REVERSAL", {}, {"pdmExtOutputWhitePaper=1"}, "@PJL SET SKIPBLANKPAGES = ON"},
      {"KPD_IDC_FINISH_CHOICE_MARGIN", {"pdmShiftMarginX=100"}, margin, "@PJL SET SHIFTX = 50"},
      {"KPD_IDC_MARGIN_EDIT_FACE_MM", margin, {"pdmMarginOdd=100"}, "@PJL SET MARGINFRONT = 50"},
      {"KPD_IDC_MARGIN_EDIT_BACK_MM", margin, {"pdmMarginEven=100"}, "@PJL SET MARGINBACK = 50"},
      {"KPD_IDC_MARGIN_EDIT_MARGIN", margin, {"pdmShiftMarginX=100"}, "@PJL SET SHIFTX = 50"},
      {"KPD_IDC_MARGIN_EDIT_MARGIN_TB", margin, {"pdmShiftMarginY=100"}, "@PJL SET SHIFTY = 50"},
      {"KPD_IDC_CVRMARK_CHOICE_CHAPTER", {}, {"pdmFuncSelectChapter=1"}, "@PJL SET CHAPTER = ON"},
      {"KPD_IDC_BASIC_CHOICE_COVER", {}, {"pdmFuncSelectCover=1"}, "@PJL SET COVER = ON"},
      {"KPD_IDC_COVER_CHOICE_TRAY", {"pdmFuncSelectCover=1"}, {"pdmCoverInputTray=2"}, "@PJL SET COVERTRAY = TRAY3"},
      {"KPD_IDC_BASIC_CHOICE_MARKPAPER", {}, {"pdmFuncSelectMark=1"}, "@PJL SET SLIPSHEET = ON"},
      {"KPD_IDC_MARK_CHOICE_TRAY", {"pdmFuncSelectMark=1"}, {"pdmMPInputTray=2"}, "@PJL SET SLIPSHEETTRAY = TRAY3"},
      {"KPD_IDC_CVRMARK_CHOICE_BACKCOVER", {}, {"pdmFuncSelectBack=1"}, "@PJL SET BACKCOVER = ON"},
      {"KPD_IDC_BACKCOVER_CHOICE_TRAY", {"pdmFuncSelectBack=1"}, {"pdmBackCoverInputTray=2"},
       "@PJL SET BACKCOVERTRAY = TRAY3"},
      {"KPD_RADIOLIST_9", {"pdmFuncSelectCover=1"}, {"pdmCoverType=3"}, "@PJL SET COVERPRINT = BOTH"},
      {"KPD_RADIOLIST_10", {"pdmFuncSelectMark=1"}, {"pdmMarkPaperType=2"}, "@PJL SET SLIPSHEETPRINT = FRONT"},
      {"KPD_RADIOLIST_20", {"pdmFuncSelectBack=1"}, {"pdmBackCoverType=2"}, "@PJL SET BACKCOVERPRINT = FRONT"},
      {"KPD_IDC_HF_CHOICE_PAGE_FORM", {}, {"pdmHFPageForm=0"}, R"(@PJL SET HFPAGEFORM = \"1\")"},
      {"KPD_IDC_HF_CHOICE_DATE", {}, dateOn, "@PJL SET HFDATE = ON"},
      {"KPD_IDC_HF_CHOICE_DATE_POS", dateOn, {"pdmHFDatePosi=5"}, "@PJL SET HFDATEPOSITION = BOTTOMLEFT"},
      {"KPD_IDC_HF_CHOICE_DATE_FORM", dateOn, {"pdmHFDateForm=4"}, "@PJL SET HFDATEFORM = YYYY.MM.DD"},
      {"KPD_IDC_HF_CHOICE_PAGE", {}, pageOn, "@PJL SET HFPAGE = ON"},
      {"KPD_IDC_HF_CHOICE_PAGE_POS", pageOn, {"pdmHFPagePosi=4"}, "@PJL SET HFPAGEPOSITION = BOTTOMRIGHT"},
      {"KPD_IDC_HF_CHOICE_STR", {}, textOn, "@PJL SET HFTEXT = ON"},
      {"KPD_IDC_HF_CHOICE_STR_POS", textOn, {"pdmHFStrPosi=3"}, "@PJL SET HFTEXTPOSITION = TOPCENTER"},
      {"KPD_IDC_HF_CHOICE_STR_FORM", textOn, {"pdmHFStrForm=0"}, "@PJL SET HFTEXTFORM = FILENAME"},
      {"KPD_IDC_MARGIN_CHOICE_POSITION", margin, {"pdmShiftDir=3"}, "@PJL SET SHIFTDIRECTION = RIGHTTOP"},
      // The job type and the password of a held job are the user's own settings, chosen in the preferences.
      {"KPD_IDC_PRESET_CHOICE_PRINTTYPE", {}, {}, "@PJL SET JOBTYPE = SECURE", "--preferences", secure, normal},
      {"KPD_IDC_PRINTTYPE_EDIT_PASSWORD", {}, {"pdmJOBPassword=1234"}, R"(@PJL SET HOLDKEY = \"1234\")",
       "--preferences", secure, normal},
      // The printer counts jobs by their user code once its device settings say so.
      {"KPD_IDC_USERCODE_CHOICE_USERCODE", {}, {"pdmUserCode=5678"}, R"(@PJL SET USERCODE = \"5678\")", "--device",
       userCodeOn, userCodeOff},
      {"KPD_IDC_USERCODE_EDIT_USERCODE", {}, {"pdmUserCode=5678"}, R"(@PJL SET USERCODE = \"5678\")", "--device",
       userCodeOn, userCodeOff},
      // An authenticated job carries the user name and the password as the job-code library encodes it.
      {"KPD_IDC_ADVANCED_CHOICE_AUTHENTICATION", {}, {}, R"(@PJL SET AUTHENTICATIONUSER = \"alice\")", "--preferences",
       authenticated, notAuthenticated},
      {"KPD_IDC_AUTHENTICATION_EDIT_USER", {}, {}, R"(@PJL SET AUTHENTICATIONUSER = \"alice\")", "--preferences",
       authenticated, notAuthenticated},
      {"KPD_IDC_AUTHENTICATION_EDIT_PASSWORD", {}, {},
       R"(@PJL SET AUTHENTICATIONPASSWORD = \"87Dc4evAIwXVCMpMQ1OSMx3d0vxxE+61HfPvAfC8WRE=\")", "--preferences",
       authenticated, notAuthenticated},
      {"KPD_IDC_ADVANCED_CHOICE_REDUCE_FONT", {}, {}, "@PJL SET REDUCEFONT = ON", "--device", reduceFontOn,
       reduceFontOff},
  };
  const char* setUp = "the printer's set-up, which the device sheet keeps; the choices of a job follow it";
  const char* byDriver = "a value the driver writes into the job header itself, which no one chooses";
  const char* chapterEntry = "a choice of the chapter dialog for the next entry; the job carries the entries";
  const char* userQuality = "a user quality set is the driver's own: the job carries the settings it loads";
  const char* userSize = "bounds the size typed in the user size dialog; the job carries the size";
  const char* customSize = "a size the custom sizes dialog stores; the job carries the size chosen";
  const char* chapterStart = "the tray a new chapter entry starts with, a set-up choice; the job carries the entries";
  const char* stampLook = "how the chosen stamp looks: programs get it in the watermark lines; the job names the stamp";
  const char* qualitySet = "the printer's rendering in a user quality set: programs read it with the quality data";
  const char* ownResolution = "the resolution a user quality set draws in; the job names the one it prints at";
  const char* drawing = "the driver acts on it as it draws the pages: the page data carry it, not the header";
  const char* lock = "an administrator's lock: the job carries the locked value, which the sheets keep";
  const char* confirmation = "a password or key typed again in its confirmation dialog, which only compares them";
  const char* passwordKey = "keys the library's encoding of the password that an authenticated job carries";
  const std::map<std::string, const char*> notCarried = {
      {"KPD_IDC_OPTION_CHOICE_OPTION", setUp},
      {"KPD_IDC_OPTION_CHOICE_SOURCE", setUp},
      {"KPD_IDC_OPTION_CHOICE_PAPERSIZE", setUp},
      {"KPD_IDC_OPTION_CHOICE_PAPERMEDIA", setUp},
      {"KPD_Tray1MediaType", setUp},
      {"KPD_Tray2MediaType", setUp},
      {"KPD_Tray3MediaType", setUp},
      {"KPD_Tray4MediaType", setUp},
      {"KPD_ManualMediaType", setUp},
      {"KPD_RADIOLIST_5", setUp},
      {"KPD_IDC_OPTION_CHOICE_TRAYLOCK", setUp},
      {"KPD_IDC_OPTION_CHOICE_TOTALRAM", setUp},
      {"KPD_IDC_PRINTPOST_EDIT_TRAYNAME1", setUp},
      {"KPD_IDC_PRINTPOST_EDIT_TRAYNAME2", setUp},
      {"KPD_IDC_PRINTPOST_EDIT_TRAYNAME3", setUp},
      {"KPD_IDC_PRINTPOST_EDIT_TRAYNAME4", setUp},
      {"KPD_IDC_PRINTPOST_EDIT_TRAYNAME5", setUp},
      {"KPD_IDC_PRINTPOST_EDIT_TRAYNAME6", setUp},
      {"KPD_IDC_PRINTPOST_EDIT_TRAYNAME7", setUp},
      {"KPD_IDC_PRINTPOST_EDIT_TRAYNAME8", setUp},
      {"KPD_IDC_PRINTPOST_EDIT_TRAYNAME9", setUp},
      {"KPD_IDC_USERCODE_CHOICE_SERVER", "where the user code is kept, on the server or on this computer"},
      {"KPD_IDC_HIDDEN_FUNC", setUp},
      {"KPD_IDC_DISKLIMIT_EDIT_DISKLIMIT", "the spool folder's disk limit on this computer, in the printer's data"},
      {"KPD_IDC_PRINTQUALITY_CHOICE_USER", userQuality},
      {"KPD_IDC_PRINTQUALITY_CHOICE_USER_TYPE", userQuality},
      {"KPD_IDC_SAVE_USER_CHOICE_USER_TYPE", "the slot the quality dialog saves a user quality set in"},
      {"KPD_IDC_PRESET_ICONLIST", "the preset the sheets show; the job carries the preset's settings"},
      {"KPD_IDC_MAINTENANCE_ICONLIST", "the preset the maintenance dialog works on"},
      {"KPD_IDC_MAINTENANCE_EDIT_PRESETNAME", "the name of a preset"},
      {"KPD_IDC_FREE_CHOICE_SOURCETRAY", userSize},
      {"KPD_RADIOLIST_19", userSize},
      {"KPD_IDC_FREESIZE_CHOICE_SOURCETRAY", customSize},
      {"KPD_IDC_FREESIZE_EDIT_LENGTH_MM", customSize},
      {"KPD_IDC_FREESIZE_EDIT_WIDTH_MM", customSize},
      {"KPD_IDC_STAMP_CHAR_CHOICE_POSITION", stampLook},
      {"KPD_IDC_STAMP_CHAR_CHOICE_FONTSTYLE", stampLook},
      {"KPD_IDC_STAMP_CHAR_CHOICE_EFFECT", stampLook},
      {"KPD_IDC_STAMP_CHAR_CHOICE_COLOR", stampLook},
      {"KPD_IDC_STAMP_CHAR_EDIT_DENSITY", stampLook},
      {"KPD_IDC_STAMP_CHAR_EDIT_SIZE", stampLook},
      {"KPD_IDC_STAMP_CHAR_EDIT_ANGLE", stampLook},
      {"KPD_IDC_STAMP_IMAGE_EDIT_SIZE", stampLook},
      {"KPD_IDC_USER_QUALITY_CHOICE_MODE", "a starting point of the user quality sheet: it sets the sheet's choices"},
      {"KPD_IDC_USER_QUALITY_CHOICE_SMOOTHING", qualitySet},
      {"KPD_IDC_USER_QUALITY_CHOICE_IMAGE", qualitySet},
      {"KPD_IDC_USER_QUALITY_CHOICE_DITHERING", qualitySet},
      {"KPD_DitherTypeText", qualitySet},
      {"KPD_DitherTypeLine", qualitySet},
      {"KPD_DitherTypeImage", qualitySet},
      {"KPD_IDC_USER_QUALITY_CHOICE_CHARBLACK", qualitySet},
      {"KPD_IDC_USER_OTHERS_CHOICE_IMAGE", drawing},
      {"KPD_IDC_USER_OTHERS_CHOICE_APPLICATION", drawing},
      {"KPD_IDC_USER_OTHERS_CHOICE_TTF", drawing},
      {"KPD_IDC_ADVANCED_CHOICE_APPLICATION_STATUS_CHANGE",
       "a document's settings changed in the middle of a job go into it: the reset's work, not the header's"},
      {"KPD_IDC_ADVANCED_CHOICE_NETWORK", passwordKey},
      {"KPD_IDC_ADVANCED_EDIT_NETWORK_KEY", passwordKey},
      {"KPD_IDC_PASSWORD_INPUT_EDIT_PASSWORD", confirmation},
      {"KPD_IDC_ATPASSWORD_INPUT_EDIT_PASSWORD", confirmation},
      {"KPD_IDC_NETWORK_KEY_INPUT_EDIT_KEY", confirmation},
      {"KPD_IDC_PRINTQUALITY_CHOICE_OUTPUT_RESOLUTION_MODE", ownResolution},
      {"KPD_IDC_PRINTQUALITY_CHOICE_OUTPUT_RESOLUTION", ownResolution},
      {"KPD_RADIOLIST_12", "the page the document sheet opens with"},
      {"KPD_IDC_OTHERS_CHOICE_APPLICATIONSORT", "tells applications to collate their copies themselves"},
      {"KPD_IDC_OTHERS_CHOICE_EMFSPOOL", "how the spooler holds the job before the driver prints it (always on)"},
      {"KPD_IDC_OTHERS_CHOICE_EMULATION", "the printer has no emulation: there is nothing to choose"},
      {"KPD_IDC_CHAPTER_CHOICE_TRAY", chapterEntry},
      {"KPD_IDC_CHAPTER_CHOICE_KIND", chapterEntry},
      {"KPD_IDC_CHAPTER_CHOICE_PRINT", chapterEntry},
      {"KPD_ChapterDefTray1", chapterStart},
      {"KPD_ChapterDefTray2", chapterStart},
      {"KPD_ChapterDefTray3", chapterStart},
      {"KPD_ChapterMax", "the chapter list's size, not a choice"},
      {"KPD_ChapterTrayMax", "the chapter list's size, not a choice"},
      {"KPD_MachineColor", "what the printer is (a colour machine), not a choice"},
      {"KPD_IDC_VERSION_EDIT_SYSTEM", "the system version a device reports, shown unavailable"},
      {"KPD_IDC_VERSION_EDIT_HLCS", "the HLCS version a device reports, shown unavailable"},
      {"KPD_PrintMethodTime", byDriver},
      {"KPD_DeviceName", byDriver},
      {"KPD_IniFileName", byDriver},
      {"KPD_LogFileName", byDriver},
      {"KPD_DriverFileName", byDriver},
      {"KPD_DitherFileName", byDriver},
      {"KPD_IDC_LIMITATION_CHOICE_SOURCETRAY", lock},
      {"KPD_IDC_LIMITATION_CHOICE_PRINT_TYPE", lock},
      {"KPD_IDC_LIMITATION_CHOICE_MEDIATYPE", lock},
      {"KPD_IDC_LIMITATION_CHOICE_RESOLUTION", lock},
      {"KPD_IDC_LIMITATION_CHOICE_COMBO_RESOLUTION", lock},
      {"KPD_IDC_LIMITATION_CHOICE_NUP", lock},
      {"KPD_IDC_LIMITATION_CHOICE_NUP_ALL_EFFECTIVELY", lock},
      {"KPD_IDC_LIMITATION_CHOICE_DUPLEX", lock},
      {"KPD_IDC_LIMITATION_CHOICE_COLOR", lock},
      {"KPD_IDC_LIMITATION_CHOICE_DOCUMENT_DEFAULT", lock},
  };

  // Every control the model binds is in one table, and each row names a control of the model.
  ToolRun check = RunTool({"model", "check", SourceDir() + "/samples/models/TV15C170.dat"});
  ASSERT_EQ(0, check.code) << check.err;
  const std::set<std::string> bound = BoundControls(check.out);
  std::set<std::string> listed;
  for (const Carried& c : carried) EXPECT_TRUE(listed.insert(c.control).second) << c.control << " twice";
  for (const auto& [control, why] : notCarried) EXPECT_TRUE(listed.insert(control).second) << control << " twice";
  for (const std::string& control : bound) EXPECT_TRUE(listed.count(control)) << control << " is in neither table";
  for (const std::string& control : listed) EXPECT_TRUE(bound.count(control)) << control << " binds no setting";

  // Each choice's header line is in its job and not in the job it is compared with.
  auto header = [](const std::string& dump) {
    std::string text;
    for (const std::string& line : LinesOf(dump, "  text \"@PJL")) text += line + "\n";
    return text;
  };
  std::string script = root_.Host("choice.txt");
  WriteHostFile(script, "answer ok\nok\nok\n");  // the first use's windows
  ASSERT_EQ(0, RunTool({"sheet", "P", "--preferences", "--script", script}).code);
  const std::string byDefault = header(PrintTestPage({}));
  for (const Carried& c : carried) {
    SCOPED_TRACE(c.control);
    const std::string line = std::string("  text \"") + c.line + "\\r\\n\"\n";
    if (c.script) {
      WriteHostFile(script, c.script);
      ToolRun made = RunTool({"sheet", "P", c.sheet, "--script", script});
      ASSERT_EQ(0, made.code) << made.err;
    }
    const std::string base = c.base.empty() ? byDefault : header(PrintTestPage(c.base));
    // The choice's fields in place of the base's of the same name.
    auto name = [](const std::string& change) { return change.substr(0, change.find('=')); };
    std::vector<std::string> changes;
    for (const std::string& field : c.base) {
      bool replaced = false;
      for (const std::string& chosen : c.choice) replaced |= name(chosen) == name(field);
      if (!replaced) changes.push_back(field);
    }
    changes.insert(changes.end(), c.choice.begin(), c.choice.end());
    std::vector<std::string> args = {"print", "P", "--test-page"};
    args.insert(args.end(), changes.begin(), changes.end());
    ToolRun printed = RunTool(args);
    ASSERT_EQ(0, printed.code) << printed.err;
    EXPECT_EQ("", printed.err) << "the choice is kept as given";
    std::string bytes = ReadHostFile(Port("P")), dump;
    jobstream::Error e;
    ASSERT_TRUE(jobstream::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), dump, e)) << e.message;
    EXPECT_NE(header(dump).find(line), std::string::npos) << "no line " << c.line << " in\n" << header(dump);
    EXPECT_EQ(base.find(line), std::string::npos) << "the job compared with has " << c.line;
    if (c.undo) {
      WriteHostFile(script, c.undo);
      ASSERT_EQ(0, RunTool({"sheet", "P", c.sheet, "--script", script}).code);
    }
  }
}

// Fine chosen on the quality page stays chosen: the printer prints fine at 1200 dpi, so the choice takes that
// resolution with it and the next session and the job keep both; 600 dpi chosen in the extensions goes back to fast.
TEST_F(SampleModelTest, FineQualityChosenInTheSheetIsKeptAndPrintsFine) {
  const std::string script = root_.Host("script.txt");
  WriteHostFile(script, "answer ok\nok\npage \"Quality\"\nclick \"Fine\"\nok\n");
  ToolRun fine = RunTool({"sheet", "P", "--preferences", "--script", script});
  ASSERT_EQ(0, fine.code) << fine.err;
  EXPECT_EQ(LinesOf(fine.out, "result="), std::vector<std::string>{"result=OK"});
  EXPECT_EQ(LinesOf(fine.out, "pdmBalanceMacro="), std::vector<std::string>{"pdmBalanceMacro=18 (Fine)"});
  EXPECT_EQ("dmPrintQuality=1200 (1200DPI)\npdmBalanceMacro=18 (Fine)\n",
            RunTool({"settings", "P", "dmPrintQuality", "pdmBalanceMacro"}).out);
  const std::string dump = PrintTestPage({});
  EXPECT_NE(dump.find("@PJL SET RESOLUTION = 1200\\r\\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("@PJL SET PRINTQUALITY = FINE\\r\\n"), std::string::npos) << dump;

  WriteHostFile(script, "page \"Basic\"\nclick 3202\nselect 2251 \"600 dpi\"\nok\nok\n");
  ToolRun fast = RunTool({"sheet", "P", "--preferences", "--script", script});
  ASSERT_EQ(0, fast.code) << fast.err;
  EXPECT_EQ(LinesOf(fast.out, "pdmBalanceMacro="), std::vector<std::string>{"pdmBalanceMacro=17 (Speed)"});
  EXPECT_EQ("dmPrintQuality=600 (600DPI)\npdmBalanceMacro=17 (Speed)\n",
            RunTool({"settings", "P", "dmPrintQuality", "pdmBalanceMacro"}).out);
}

// Thick paper with duplex: the job prints duplex on plain paper, and the sheet refuses the choice of thick paper
// while duplex is on, with a box whose OK leaves duplex and plain paper.
TEST_F(SampleModelTest, TheSheetRefusesThickPaperWithDuplexAsTheJobDoes) {
  const std::string dump = PrintTestPage({"dmDuplex=2", "dmMediaType=257"});
  EXPECT_NE(dump.find("@PJL SET DUPLEX = ON"), std::string::npos) << dump;
  EXPECT_NE(dump.find("@PJL SET MEDIATYPE = PLAIN"), std::string::npos) << dump;

  const std::string script = root_.Host("script.txt");
  WriteHostFile(script, "page #2\ncheck 2086 on\npage #0\nselect 2009 \"Thick\"\nanswer ok\nok\n");
  ToolRun sheet = RunTool({"sheet", "P", "--script", script});
  ASSERT_EQ(0, sheet.code) << sheet.err;
  EXPECT_EQ(LinesOf(sheet.out, "window: "), (std::vector<std::string>{"window: P Printing Preferences", "window: P"}));
  EXPECT_EQ(LinesOf(sheet.out, "result="), std::vector<std::string>{"result=OK"});
  EXPECT_EQ(LinesOf(sheet.out, "message: "), std::vector<std::string>{"message: P | Duplex on. -> 1"});
  EXPECT_EQ(LinesOf(sheet.out, "dmDuplex=").size(), 1u) << sheet.out;
  EXPECT_EQ(LinesOf(sheet.out, "dmDuplex=2").size(), 1u) << sheet.out;
  EXPECT_EQ(sheet.out.find("MediaType="), std::string::npos) << sheet.out;
}

}  // namespace
}  // namespace hlcs::test
