// Image-print mode: pages rendered by the engine band by band, each band one image command.
#include "gr64_fixture.h"
#include "surface.h"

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
  // The first two bands hold the drawing (the rectangle, then the text), each of its own; every band starts white
  // again after it is sent, so the bands below the drawing are all the one white band.
  auto crc = [&](size_t band) { return images[band].substr(images[band].find("crc=")); };
  const std::string white = crc(12);
  EXPECT_NE(crc(0), white);
  EXPECT_NE(crc(1), white);
  EXPECT_NE(crc(1), crc(0));
  for (size_t band = 2; band < images.size(); ++band) EXPECT_EQ(crc(band), white) << "band " << band;
  EXPECT_EQ(LinesOf(dump, "    0x12").size(), 0u) << "nothing drawn as commands";
}

TEST_F(BandingTest, APageOfWholeBandsEndsWithItsLastDrawnBand) {
  std::vector<BYTE> dm = PrinterDevmode([](core::SettingsSession* s) {
    core::SetSetting(s, core::Setting::pdmImagePrint, 1);
    core::SetSetting(s, core::Setting::pdmColorProcess, 1);
    core::SetSetting(s, core::Setting::dmColor, DMCOLOR_MONOCHROME);
  });
  ASSERT_FALSE(dm.empty());
  gr::GraphicsPdev* dev = Enable(reinterpret_cast<const DEVMODEW*>(dm.data()));
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(dev->imagePrint);
  // A page exactly two bands long, drawn into a one-bit band as the engine's banding surface would be.
  int32_t lines = gr::BandHeight(dev->bandWidth, dev->printableLength);
  dev->bandHeight = 2 * lines;
  LONG stride = LONG((int64_t(dev->bandWidth) + 31) / 32 * 4);
  std::vector<uint8_t> bits(size_t(stride) * size_t(lines));
  SURFOBJ band{};
  band.dhpdev = so_.dhpdev;
  band.sizlBitmap = SIZEL{dev->bandWidth, lines};
  band.iBitmapFormat = BMF_1BPP;
  band.iType = STYPE_BITMAP;
  band.fjBitmap = BMF_TOPDOWN;
  band.pvBits = band.pvScan0 = bits.data();
  band.cjBits = ULONG(bits.size());
  band.lDelta = stride;
  so_ = band;
  ASSERT_TRUE(StartDocument());
  ASSERT_TRUE(gr::DrvStartPage(&so_));
  POINTL at{};
  ASSERT_TRUE(gr::DrvStartBanding(&so_, &at));
  EXPECT_EQ(at.y, 0);
  ASSERT_TRUE(gr::DrvNextBand(&so_, &at));
  EXPECT_EQ(at.y, lines);
  ASSERT_TRUE(gr::DrvNextBand(&so_, &at));
  EXPECT_EQ(at.x, -1) << "the second band reaches the page's end";
  EXPECT_EQ(at.y, -1);
  ASSERT_TRUE(EndDocument());
  std::string dump = PortDump();
  std::vector<std::string> images = LinesOf(dump, "    0x20");
  ASSERT_EQ(images.size(), 2u) << "no all-white band past the page: " << dump.substr(0, 3000);
  EXPECT_NE(images[1].find("dest=(0," + std::to_string(lines) + ","), std::string::npos) << images[1];
}

}  // namespace
}  // namespace hlcs::test
