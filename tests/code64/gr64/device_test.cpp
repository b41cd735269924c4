// The device block: what it tells the engine (GDIINFO, DEVINFO) in each mode, its checks by every hook, its
// pool, and enabling when memory runs out.
#include <cstring>

#include "capture_device.h"
#include "device_caps.h"
#include "device_text.h"
#include "surface.h"

namespace hlcs::test {
namespace {

using namespace gr;

using DeviceTest = GrDeviceTest;

// Enable() goes through the fixture and leaves the two records handed to the engine in gdi_ and
// devinfo_, and the device block in dev_, so one call is checked from both sides. The numbers
// belong to the sample model at 600 dpi and change with its page or resolution.
TEST_F(DeviceTest, EnablingReportsThePrintersPageAndColour) {
  ASSERT_NE(Enable(), nullptr) << GetLastError();
  EXPECT_EQ(gdi_.ulVersion, 0x500u);
  EXPECT_EQ(gdi_.ulTechnology, ULONG(DT_RASPRINTER));
  EXPECT_EQ(gdi_.ulHorzRes, 4724u);
  EXPECT_EQ(gdi_.ulVertRes, 6780u);
  // The size is cut to whole tenths of a millimetre before it is scaled: 4724 * 254 / 600 is 1999,
  // so the field holds -199900. Multiplying by 100 first would keep the lost fraction and give
  // another value.
  EXPECT_EQ(LONG(gdi_.ulHorzSize), -100 * (4724 * 254 / 600)) << "micrometres, negative";
  EXPECT_EQ(gdi_.ulLogPixelsX, 600u);
  EXPECT_EQ(gdi_.ulHTPatternSize, 7u);
  EXPECT_EQ(gdi_.denStyleStep, 24);
  // The unprintable margin in dots, equal on both sides: 118 + 4724 + 118 makes the physical width
  // of 4960 expected below.
  EXPECT_EQ(gdi_.ptlPhysOffset.x, 118);
  EXPECT_EQ(gdi_.szlPhysSize.cx, 4960);
  EXPECT_EQ(gdi_.flTextCaps, 0x581Fu);
  EXPECT_EQ(gdi_.ciDevice.Red.x, 6380);
  // The sample model spools EMF: the engine may journal the device.
  EXPECT_EQ(devinfo_.flGraphicsCaps, 0x1Fu);
  EXPECT_EQ(devinfo_.iDitherFormat, ULONG(BMF_24BPP));
  EXPECT_EQ(devinfo_.cFonts, 0u);
  EXPECT_NE(devinfo_.hpalDefault, nullptr);
  EXPECT_EQ(dev_->resolution, 600);
  EXPECT_EQ(std::u16string(dev_->outputLibrary), u"TV15C124.DLL");
}

// Calls the two fill functions directly on a hand-set device block, without enabling a device, so
// each row differs from the first only in its mode fields.
TEST(DeviceCaps, EachModeReportsItsDepthsCapsAndDither) {
  TempSysRoot root;
  struct Case {
    const char* what;
    int16_t imagePrint, colorProcess;
    uint32_t color;
    int16_t oneBit;
    uint32_t emfSpool;
    int32_t forcesRaw;
    uint8_t icm;
    // Depth is bits times planes: 8 by 3 and 24 by 1 both make 24 bits a pixel, while the 1 by 1
    // colour row still reports 8 colours. In caps, bit 0x2000 goes when the job is EMF spooled
    // (0x201F becomes 0x1F) and returns when a filter forces RAW; colour matching adds 0x2000000.
    ULONG bits, planes, colors, palRegs, htFormat, caps, dither;
  } cases[] = {
      {"vector", 0, 0, 2, 0, 0, 0, 0, 8, 3, 0xFFFFFF, 0xFFFFFF, 6, 0x201F, BMF_24BPP},
      {"vector, process 2", 0, 2, 2, 0, 0, 0, 0, 24, 1, 0xFFFFFF, 0xFFFFFF, 6, 0x201F, BMF_24BPP},
      {"vector, process 1 colour", 0, 1, 2, 0, 0, 0, 0, 1, 1, 8, 20, 6, 0x201F, BMF_24BPP},
      {"vector, process 1 mono, 1-bit surface", 0, 1, 1, 1, 0, 0, 0, 1, 1, 2, 2, 0, 0x201F, BMF_24BPP},
      {"image print mono", 1, 1, 1, 0, 0, 0, 0, 1, 1, 2, 2, 0, 0x802430, BMF_1BPP},
      {"image print colour", 1, 0, 2, 0, 0, 0, 0, 8, 3, 0xFFFFFF, 0xFFFFFF, 6, 0x2430, BMF_24BPP},
      {"EMF spooled", 0, 0, 2, 0, 1, 0, 0, 8, 3, 0xFFFFFF, 0xFFFFFF, 6, 0x1F, BMF_24BPP},
      {"EMF spooled, a filter forcing RAW", 0, 0, 2, 0, 1, 1, 0, 8, 3, 0xFFFFFF, 0xFFFFFF, 6, 0x201F, BMF_24BPP},
      {"colour matching on the device", 0, 0, 2, 0, 0, 0, 1, 8, 3, 0xFFFFFF, 0xFFFFFF, 6, 0x200201F, BMF_24BPP},
  };
  for (const auto& c : cases) {
    CaptureDevice d;
    GraphicsPdev* dev = d.dev();
    dev->resolution = 600;
    dev->printableWidth = 4724;
    dev->printableLength = 6780;
    dev->imagePrint = c.imagePrint;
    dev->colorProcess = c.colorProcess;
    dev->color = c.color;
    dev->oneBitSurface = c.oneBit;
    dev->emfSpool = c.emfSpool;
    dev->forcesRaw = c.forcesRaw;
    // Both fields are set together, so the colour matching row does not show which of them alone
    // would raise the capability bit.
    dev->colorMatching = dev->icmType = c.icm;
    GDIINFO g{};
    FillGdiInfo(dev, sizeof g, reinterpret_cast<ULONG*>(&g));
    EXPECT_EQ(g.cBitsPixel, c.bits) << c.what;
    EXPECT_EQ(g.cPlanes, c.planes) << c.what;
    EXPECT_EQ(g.ulNumColors, c.colors) << c.what;
    EXPECT_EQ(g.ulNumPalReg, c.palRegs) << c.what;
    EXPECT_EQ(g.ulHTOutputFormat, c.htFormat) << c.what;
    EXPECT_EQ(dev->bandWidth, 4724) << c.what;
    DEVINFO di{};
    ASSERT_TRUE(FillDevInfo(dev, sizeof di, &di)) << c.what;
    EXPECT_EQ(di.flGraphicsCaps, c.caps) << c.what;
    EXPECT_EQ(di.iDitherFormat, c.dither) << c.what;
    // A dither cell size is reported only with the 1-bit format; the 24-bit rows must leave it at
    // 0.
    EXPECT_EQ(di.cxDither, c.dither == BMF_1BPP ? 8 : 0) << c.what;
    // FillDevInfo leaves a palette in the device block, and no DrvDisablePDEV runs here, so the
    // test deletes it in each round.
    EngDeletePalette(dev->palette);
  }
}

// The engine passes the size of its own record, which may be larger or smaller than the driver's.
// The buffers are filled with 0xCC so that a write past the allowed size shows as a changed byte.
TEST(DeviceCaps, TheCallersRecordsTakeNoMoreThanTheirSizes) {
  TempSysRoot root;
  CaptureDevice d;
  d.dev()->resolution = 1200;
  std::vector<uint8_t> big(400, 0xCC);
  FillGdiInfo(d.dev(), ULONG(big.size()), reinterpret_cast<ULONG*>(big.data()));
  EXPECT_EQ(std::vector<uint8_t>(big.begin() + sizeof(GDIINFO), big.end()),
            std::vector<uint8_t>(big.size() - sizeof(GDIINFO), 0xCC));
  const auto* g = reinterpret_cast<const GDIINFO*>(big.data());
  EXPECT_EQ(g->ulHTPatternSize, 11u);
  EXPECT_EQ(g->denStyleStep, 48);
  std::fill(big.begin(), big.end(), 0xCC);
  ASSERT_TRUE(FillDevInfo(d.dev(), ULONG(big.size()), reinterpret_cast<DEVINFO*>(big.data())));
  EXPECT_EQ(std::vector<uint8_t>(big.begin() + sizeof(DEVINFO), big.end()),
            std::vector<uint8_t>(big.size() - sizeof(DEVINFO), 0xCC));
  EngDeletePalette(d.dev()->palette);
  std::vector<uint8_t> small(16, 0xCC);
  // Only 8 bytes are granted, far less than a GDIINFO, so byte 8 is the first that must stay
  // untouched.
  FillGdiInfo(d.dev(), 8, reinterpret_cast<ULONG*>(small.data()));
  EXPECT_EQ(small[8], 0xCC);
}

// The ANSI code page chooses the character set of the default font only; the fixed ANSI font keeps
// 0 throughout.
TEST(DeviceCaps, TheDefaultDeviceFontOfAJapaneseVectorJob) {
  TempSysRoot root;
  struct Case {
    const char* acp;
    BYTE charset;
  } cases[] = {{"1252", 0}, {"932", 128}, {"1250", 238}, {"437", 0}};
  for (const auto& c : cases) {
    // Set before the device is built and filled, so that the whole round sees the same code page.
    HlcsSetMachineValue("acp", c.acp);
    CaptureDevice d;
    d.dev()->resolution = 600;
    d.dev()->hiddenFunc4 = 1;
    DEVINFO di{};
    ASSERT_TRUE(FillDevInfo(d.dev(), sizeof di, &di));
    // Integer division throughout: 6300 / 72 gives a height of 87, and half of that, cut again, a
    // width of 43.
    EXPECT_EQ(di.lfDefaultFont.lfHeight, (6000 + 300) / 72) << c.acp;
    EXPECT_EQ(di.lfDefaultFont.lfWidth, (6000 + 300) / 72 / 2) << c.acp;
    EXPECT_EQ(std::u16string(di.lfDefaultFont.lfFaceName), u"\u660E\u671D") << c.acp;
    // FIXED_PITCH (1) together with FF_ROMAN (0x10).
    EXPECT_EQ(di.lfDefaultFont.lfPitchAndFamily, 0x11) << c.acp;
    EXPECT_EQ(di.lfDefaultFont.lfCharSet, c.charset) << c.acp;
    EXPECT_EQ(di.lfAnsiFixFont.lfCharSet, 0) << c.acp;
    EngDeletePalette(d.dev()->palette);
  }
}

TEST(DeviceCaps, HalftonePatternCodesAndCharacterSets) {
  // Pairs such as 400 and 399, or 180 and 179, stand on either side of a threshold. The last row
  // asks for the smaller pattern, which takes 1200 dpi from 11 down to 9.
  struct { uint32_t dpi; int smaller; uint32_t code; } patterns[] = {
      {2400, 0, 15}, {1800, 0, 13}, {1200, 0, 11}, {900, 0, 9}, {600, 0, 7}, {400, 0, 7}, {399, 0, 5},
      {180, 0, 5}, {179, 0, 3}, {1200, 1, 9}};
  // The second resolution is 100 higher, so the lower one must decide: 399 with 499 gives 5,
  // although 499 alone would fall in the range that gives 7.
  for (auto p : patterns) EXPECT_EQ(GetHalftonePatternSize(p.dpi, p.dpi + 100, p.smaller), p.code) << p.dpi;
  uint32_t out = 0;
  EXPECT_TRUE(MapCharsetCodePage(128, kCharsetToCodePage, &out));
  EXPECT_EQ(out, 932u);
  EXPECT_TRUE(MapCharsetCodePage(874, kCodePageToCharset, &out));
  EXPECT_EQ(out, 222u);
  EXPECT_FALSE(MapCharsetCodePage(65001, kCodePageToCharset, &out));
  // 128 is a known character set, so the refusal here comes from the unknown direction 3.
  EXPECT_FALSE(MapCharsetCodePage(128, 3, &out));
  // A band of 1-bit rows of a 4,960-dot width is 512 lines; a short page is one band of its length.
  EXPECT_EQ(BandHeight(4960, 7016), 512);
  EXPECT_EQ(BandHeight(4960, 300), 300);
}

TEST(DeviceText, UnicodeBecomesTheStreamsBytes) {
  TempSysRoot root;
  char out[16] = {};
  // The input length is in bytes, not characters: 6 for three UTF-16 units. The result counts the
  // bytes written, and the comparison uses that length rather than a terminator.
  EXPECT_EQ(UnicodeToDeviceBytes(out, u"A\u0080\u00E9", 6, kDeviceBytesMode), 3u);
  EXPECT_EQ(std::string(out, 3), "A\x80\xE9");
  HlcsSetMachineValue("acp", "932");
  // Under code page 932 the second character takes two bytes, so 4 bytes of input become 3 of
  // output.
  EXPECT_EQ(UnicodeToDeviceBytes(out, u"a\u3042", 4, kDeviceBytesMode), 3u);
  EXPECT_EQ(std::string(out, 3), "a\x82\xa0");
  EXPECT_EQ(CountWideChars(u"abc"), 3u);
  EXPECT_EQ(CountWideChars(nullptr), 0u);
}

TEST_F(DeviceTest, ADamagedDeviceBlockIsRefusedByEveryHook) {
  ASSERT_NE(Enable(), nullptr);
  DHPDEV d = reinterpret_cast<DHPDEV>(dev_);
  // Only the mark at the end of the block is cleared; the rest stays valid, so a refusal can come
  // from nothing but the check of that mark.
  dev_->magicEnd = 0;
  STROBJ str{};
  FONTOBJ font{};
  RECTL rc{0, 0, 10, 10};
  POINTL pt{0, 0};
  std::u16string name = u"x";
  auto refused = [](bool failed, const char* hook) {
    EXPECT_TRUE(failed) << hook;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << hook;
    // Clears the error after each hook; otherwise a hook that failed without setting one would
    // pass on the value left by the hook before it.
    SetLastError(0);
  };
  refused(!DrvStartDoc(&so_, name.data(), 1), "StartDoc");
  refused(!DrvStartPage(&so_), "StartPage");
  refused(!DrvSendPage(&so_), "SendPage");
  refused(!DrvEndDoc(&so_, 0), "EndDoc");
  refused(!DrvStartBanding(&so_, &pt), "StartBanding");
  refused(DrvEscape(&so_, 20, 0, nullptr, 0, nullptr) == 0, "Escape");
  refused(!DrvBitBlt(&so_, nullptr, nullptr, nullptr, nullptr, &rc, nullptr, nullptr, nullptr, nullptr, 0xCCCC), "BitBlt");
  // DrvFillPath has three answers: FALSE tells the engine to draw the path another way, so a real
  // failure has to be DDI_ERROR.
  refused(DrvFillPath(&so_, nullptr, nullptr, nullptr, nullptr, 0x0D0D, FP_ALTERNATEMODE) == BOOL(DDI_ERROR), "FillPath");
  refused(!DrvTextOut(&so_, &str, &font, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D), "TextOut");
  refused(DrvEnableSurface(d) == nullptr, "EnableSurface");
  refused(!DrvResetPDEV(d, d), "ResetPDEV");
  refused(DrvQueryFontData(d, nullptr, 0, 0, nullptr, nullptr, 0) == LONG(FD_ERROR), "QueryFontData");
  refused(!DrvStartPage(nullptr), "StartPage without a surface");
  // Restores the mark so that the device can still be taken down through hooks that check it.
  dev_->magicEnd = kPdevMagic;
}

// Moves a single refused allocation through the enabling sequence in steps of 7, from 0 to 196.
// Enabling may succeed or return null, but must not crash, and a device that does come up must
// also disable properly.
TEST_F(DeviceTest, EnablingWhenMemoryRunsOutFailsCleanly) {
  unsigned failures = 0;
  for (unsigned after = 0; after < 200; after += 7) {
    HlcsFailAllocations(after, 1);
    gr::GraphicsPdev* dev = Enable();
    // Read before the next call resets the failure script. A null device is accepted only if an
    // allocation was really refused.
    bool refused = HlcsRefusedAllocations() > 0;
    HlcsFailAllocations(0, 0);
    if (!dev) {
      EXPECT_TRUE(refused) << after;
      ++failures;
      continue;
    }
    gr::DrvDisablePDEV(reinterpret_cast<DHPDEV>(dev));
    dev_ = nullptr;
  }
  // Guards the test itself: without one failure the loop would have exercised no error path.
  EXPECT_GT(failures, 0u);
}

TEST(DevicePool, BlocksGoWithTheirPoolAndStrangersAreIgnored) {
  TempSysRoot root;
  PoolLink* pool = CreatePdevPool();
  ASSERT_NE(pool, nullptr);
  void* a = PoolAlloc(pool, 100);
  void* b = PoolAllocZero(pool, 50);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(static_cast<uint8_t*>(b)[49], 0);
  int stranger = 0;
  // An address the pool never handed out must be left alone, so PoolFree has to look a block up
  // before releasing it.
  PoolFree(pool, &stranger);
  PoolFree(pool, a);
  PoolFree(pool, a);  // gone already: ignored
  EXPECT_EQ(PoolAlloc(nullptr, 8), nullptr);
  DestroyPdevPool(pool);  // frees b with it
}

}  // namespace
}  // namespace hlcs::test
