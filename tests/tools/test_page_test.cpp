// The test page drawn on the recording printer: it reaches every drawing hook a printer's graphics library hooks.
#include "gdi_fixture.h"
#include "test_page.h"

namespace hlcs::test {
namespace {

using TestPageTest = GdiTest;

TEST_F(TestPageTest, ReachesEveryDrawingHook) {
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr);
  DOCINFOW di{sizeof di, u"Test page", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(tool::DrawTestPage(dc, u"Rec"));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  std::string log = Log();
  for (const char* hook : {"BitBlt ", "CopyBits ", "StretchBlt ", "StretchBltROP ", "StrokePath ", "FillPath ",
                           "StrokeAndFillPath ", "TextOut ", "RealizeBrush "})
    EXPECT_FALSE(Lines(log, hook).empty()) << hook << "never called:\n" << log.substr(0, 4000);
}

}  // namespace
}  // namespace hlcs::test
