// hlcs caps run as a process: the sample printer's capabilities and option lists, and its errors.
#include <string>

#include "sysroot_fixture.h"
#include "tool_runner.h"

namespace hlcs::test {
namespace {

class CapsCommandTest : public SysRootTest {
 protected:
  void SetUp() override {
    ToolRun add = RunTool({"printer", "add", "Office"});
    ASSERT_EQ(0, add.code) << add.err;
  }
};

TEST_F(CapsCommandTest, SamplePrinterAnswers) {
  ToolRun caps = RunTool({"caps", "Office"});
  ASSERT_EQ(0, caps.code) << caps.err;
  // The user size of a fresh printer is the model's, as its input dialog shows it.
  for (const char* text : {"bins: 6\n", "\n  256 Tray 4\n", "papers: 6\n", "\n  9 A4 210.0 x 297.0 mm\n",
                           "\n  5 Legal 215.9 x 355.6 mm\n", "\n  256 Input 210.0 x 297.0 mm\n",
                           "custom sizes: 100.0 x 139.7 mm to 305.0 x 599.9 mm\n",
                           "resolutions: 600x600 1200x1200\n", "copies: 999\n", "landscape rotation: 90\n",
                           "option TRAY (13): 7=ALL 1=TRAY1 3=TRAY2 2=TRAY3 256=TRAY4 4=MANUAL\n",
                           "option STAPLE (121): 0=OFF\n", "option DUPLEX (58): 1=ON 0=OFF\n",
                           "option MEDIATYPE (54): 1=PLAIN 260=RECYCLED ", " 257=THICK ", "option BINDING (94):\n"})
    EXPECT_NE(caps.out.find(text), std::string::npos) << text << caps.out;
  EXPECT_EQ(caps.out.find("TRAYPAPER1"), std::string::npos);  // rows no list query reaches
}

TEST_F(CapsCommandTest, BadArgumentsAndUnknownPrinters) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* err;
  } cases[] = {
      {{"caps"}, 2, "needs a printer name"},
      {{"caps", "--all"}, 2, "unknown option"},
      {{"caps", "Office", "more"}, 2, "unexpected argument 'more'"},
      {{"caps", "Nobody"}, 1, "no printer named 'Nobody'"},
  };
  for (const Case& c : cases) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(c.code, r.code) << c.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ("", r.out);
  }
}

}  // namespace
}  // namespace hlcs::test
