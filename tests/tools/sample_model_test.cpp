// The sample printer agrees with itself: every paper prints at every resolution with its own page geometry, it
// is a colour machine (the monochrome fixture model is not), and its sheet refuses what its jobs refuse.
#include <cmath>
#include <cstdio>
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
