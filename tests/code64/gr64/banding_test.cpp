// Image-print mode: pages rendered by the engine band by band, each band one image command.
#include "gr64_fixture.h"

namespace hlcs::test {
namespace {

using BandingTest = GrDeviceTest;

TEST_F(BandingTest, APageGoesAsOneImageABandAndTheLastBandEndsThePage) {
  std::vector<BYTE> dm = PrinterDevmode([](core::SettingsSession* s) {
    core::SetSetting(s, core::Setting::pdmImagePrint, 1);
    core::SetSetting(s, core::Setting::pdmColorProcess, 1);
    core::SetSetting(s, core::Setting::dmColor, DMCOLOR_MONOCHROME);
  });
  ASSERT_FALSE(dm.empty());
  HDC dc = Dc(reinterpret_cast<const DEVMODEW*>(dm.data()));
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(Print(dc, 1, u"Report",
                  [](HDC d) {
                    Rectangle(d, 100, 100, 500, 400);
                    TextOutW(d, 100, 600, u"Band", 4);
                  }),
            0);
  DeleteDC(dc);
  std::string dump = PortDump();
  std::vector<std::string> images = LinesOf(dump, "    0x20");
  // 4,724 dots: 1-bit rows of 592 bytes, bands of 544 lines; 6,780 lines are 13 bands.
  ASSERT_EQ(images.size(), 13u) << dump.substr(0, 4000);
  EXPECT_NE(images[0].find("format=0x000420"), std::string::npos) << "1 bit, no palette, a band: " << images[0];
  EXPECT_NE(images[0].find("dest=(0,0,4724,544)"), std::string::npos) << images[0];
  EXPECT_NE(images[12].find("dest=(0,6528,4724,7072)"), std::string::npos) << images[12];
  // The first band holds the drawing, the last only white.
  EXPECT_NE(images[0].substr(images[0].find("crc=")), images[12].substr(images[12].find("crc=")));
  EXPECT_EQ(LinesOf(dump, "    0x12").size(), 0u) << "nothing drawn as commands";
}

}  // namespace
}  // namespace hlcs::test
