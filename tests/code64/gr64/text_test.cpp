// Text output: the text arithmetic, the glyph cache and its run-length code, and text of real documents in the
// three forms (by name, as outlines, as glyph bitmaps through the printer's cache), and a glyph run without memory.
#include <cstring>

#include "capture_device.h"
#include "record/access.h"
#include "session/session_open.h"
#include "sysroot_fixture.h"
#include "text.h"

namespace hlcs::test {
namespace {

using namespace gr;

TEST(TextArithmetic, HypotenusesSinesAndAngles) {
  EXPECT_EQ(IntegerHypot(3, 4), 5);
  EXPECT_EQ(IntegerHypot(1, 1), 2);
  EXPECT_EQ(IntegerHypot(0, -7), 7);
  EXPECT_EQ(IntegerHypot(-6, 0), 6);
  EXPECT_EQ(SineOfDegrees(30), 8192);
  EXPECT_EQ(CosineOfDegrees(0), 16384);
  EXPECT_EQ(SineOfDegrees(270), -16384);
  EXPECT_EQ(SineOfDegrees(21), 5871);
  EXPECT_EQ(CosineOfDegrees(180), -16384);
  EXPECT_EQ(AngleOfVector(5000, 0), 0);
  EXPECT_EQ(AngleOfVector(0, -5000), -90);
  EXPECT_EQ(AngleOfVector(0, 5000), 90);
  EXPECT_EQ(AngleOfVector(-5000, 0), 180);
  EXPECT_EQ(AngleOfVector(4330, 2500), 30);
  EXPECT_EQ(AngleOfVector(2500, 4330), 60);
  EXPECT_EQ(AngleOfVector(-4330, -2500), -150);
  EXPECT_EQ(ScaleFloat(0.5f, 5000), 2500);
  EXPECT_EQ(ScaleFloat(-0.99999f, 1), 0);
  EXPECT_EQ(TextMixToRop3(1), 0xFF);
  EXPECT_EQ(TextMixToRop3(16), 0x00);
  EXPECT_EQ(TextMixToRop3(17), 0xCC);
}

TEST(TextNames, AFontIdSuffixCutsALongNameToFitItsField) {
  TempSysRoot root;
  HlcsSetMachineValue("acp", "932");
  std::u16string name(128, u'\u3042');  // 256 bytes converted
  char field[kFontNameBytes];
  std::memset(field, 0, sizeof field);
  ASSERT_EQ(UnicodeToDeviceBytes(field, name.data(), 256, kDeviceBytesMode), 256u);
  AppendFontId(field, name, 0x1234abcd);
  std::string got(field);
  ASSERT_EQ(got.size(), 250u + 9) << "125 characters, the suffix and its zero";
  EXPECT_EQ(got.substr(250), "_1234abcd");
  EXPECT_EQ(uint8_t(got[248]), 0x82) << "whole characters kept";
  std::memset(field, 0, sizeof field);
  std::memcpy(field, "Arial", 5);
  AppendFontId(field, u"Arial", 0x2a);
  EXPECT_STREQ(field, "Arial_2a");
}

TEST(GlyphCode, TheRunLengthCodeOfTheFormat) {
  struct Case {
    std::vector<uint8_t> in, out;
  };
  std::vector<uint8_t> zeros20(20, 0), tens(10, 5), big(306, 0);
  zeros20.push_back(1);
  big[300] = 7;
  const Case cases[] = {
      {{0, 0, 0xFF, 0xFF, 0xFF, 0x81}, {0x91, 0xFF, 0x00, 0x81}},
      {{0x41, 0x42, 0x43, 0x43, 0x43, 0x43, 0x44}, {0x01, 0x41, 0x42, 0x82, 0x43, 0x00, 0x44}},
      {tens, {0x87, 0x01, 0x05}},
      {zeros20, {0x78, 0x05, 0x01}},
      {{1, 1, 2, 2, 3, 3}, {0x05, 1, 1, 2, 2, 3, 3}},
      {big, {0x78, 0xFF, 0x1E, 0x07}},
      {{0, 0, 0, 0}, {}},
      {{9, 4, 4, 4, 0, 2}, {0x00, 9, 0x81, 4, 0x08, 2}},
  };
  for (const auto& c : cases) {
    uint8_t out[64];
    int32_t n = CompressGlyphRle(c.in.data(), uint32_t(c.in.size()), out, sizeof out);
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.out);
  }
  const uint8_t noisy[] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t small[8];
  EXPECT_EQ(CompressGlyphRle(noisy, 8, small, 8), -1) << "nine bytes do not fit in eight";
}

TEST(GlyphCache, KeysInOneSlotAreAllFoundAndAClearMovesTheGenerationOn) {
  CaptureDevice d;
  GraphicsPdev* dev = d.dev();
  uint32_t a = GlyphCacheSlot(dev, 7, 0, 10), b = GlyphCacheSlot(dev, 8, 0, 9);
  ASSERT_EQ(a, b) << "font 7 code 10 and font 8 code 9 share a slot";
  EXPECT_EQ(a, 17u);
  EXPECT_EQ(GlyphCacheSlot(dev, 0xFFFFFFFF, 0xFFFF, 2), (0xFFFFFFFFu + 0xFFFF + 2) & 0x3FF);
  ASSERT_NE(AddGlyphCacheEntry(dev, a, 7, 0, 10, kCodesCharacters), nullptr);
  ASSERT_NE(AddGlyphCacheEntry(dev, b, 8, 0, 9, kCodesCharacters), nullptr);
  EXPECT_EQ(FindGlyphCacheEntry(dev, a, 7, 0, 10, kCodesCharacters), 1);
  EXPECT_EQ(FindGlyphCacheEntry(dev, b, 8, 0, 9, kCodesCharacters), 1);
  EXPECT_EQ(FindGlyphCacheEntry(dev, a, 7, 0, 10, kCodesGlyphIndices), 0);
  EXPECT_EQ(FindGlyphCacheEntry(dev, 1024, 7, 0, 10, kCodesCharacters), 0);
  EXPECT_EQ(AddGlyphCacheEntry(dev, 1024, 7, 0, 10, kCodesCharacters), nullptr);
  EXPECT_EQ(ClearGlyphCache(dev), 1);
  EXPECT_EQ(dev->glyphGeneration, 1);
  EXPECT_EQ(FindGlyphCacheEntry(dev, a, 7, 0, 10, kCodesCharacters), 0);
}

// TextPrintTest - documents with text printed through the engine, with the printer's DEVMODE changed.
class TextPrintTest : public GrDeviceTest {
 protected:
  // The command lines of the port's job (without the records), each cut before its first '=' field list.
  std::vector<std::string> Commands() {
    std::vector<std::string> out;
    for (auto& l : LinesOf(PortDump(), "    0x")) out.push_back(l.substr(4));
    return out;
  }
  static std::vector<std::string> Opcodes(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (auto& l : lines) out.push_back(l.substr(0, 4));
    return out;
  }
  static HFONT Font(int escapement = 0) {
    LOGFONTW lf{};
    lf.lfHeight = -100;
    lf.lfEscapement = lf.lfOrientation = escapement;
    std::memcpy(lf.lfFaceName, u"Arial", 12);
    return CreateFontIndirectW(&lf);
  }
  // The printer's DEVMODE with text sent as glyph bitmaps.
  std::vector<BYTE> BitmapTextDevmode() {
    return PrinterDevmode([](core::SettingsSession* s) {
      core::SetSetting(s, core::Setting::pdmQualityFuncTextBitmapSupport, 1);
      core::SetSetting(s, core::Setting::pdmQualityFuncTextBitmap, 1);
      core::SetSetting(s, core::Setting::pdmHiddenFunc26, 1);  // where the model does not offer text as bitmaps
    });
  }
  int PrintText(const DEVMODEW* dm, int pages, const std::function<void(HDC)>& draw) {
    HDC dc = Dc(dm);
    EXPECT_NE(dc, nullptr);
    int r = Print(dc, pages, u"Report", draw);
    DeleteDC(dc);
    return r;
  }
};

TEST_F(TextPrintTest, TextByNameSelectsItsFontOncePerPage) {
  ASSERT_GT(PrintText(nullptr, 2,
                      [](HDC d) {
                        HGDIOBJ old = SelectObject(d, Font());
                        TextOutW(d, 100, 100, u"Hello", 5);
                        TextOutW(d, 100, 300, u"World", 5);
                        DeleteObject(SelectObject(d, old));
                      }),
            0);
  std::vector<std::string> ops = Opcodes(Commands());
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "0x50"), 2) << "one font select a page";
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "0x52"), 4);
  for (auto& l : Commands())
    if (l.compare(0, 4, "0x52") == 0) { EXPECT_NE(l.find("count=5"), std::string::npos) << l; }
}

TEST_F(TextPrintTest, RotatedTextByNameIsOneCharacterCommandEach) {
  ASSERT_GT(PrintText(nullptr, 1,
                      [](HDC d) {
                        HGDIOBJ old = SelectObject(d, Font(300));
                        TextOutW(d, 1000, 1000, u"Hello", 5);
                        DeleteObject(SelectObject(d, old));
                      }),
            0);
  std::vector<std::string> lines = Commands();
  std::vector<std::string> ops = Opcodes(lines);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "0x51"), 5);
  for (auto& l : lines)
    if (l.compare(0, 4, "0x50") == 0) { EXPECT_NE(l.find("escapement=30"), std::string::npos) << l; }
}

TEST_F(TextPrintTest, GlyphIndicesGoAsOutlinesRelativeToTheirCells) {
  ASSERT_GT(PrintText(nullptr, 1,
                      [](HDC d) {
                        HGDIOBJ old = SelectObject(d, Font());
                        WORD glyphs[2] = {43, 76};  // two glyphs of the font by index
                        ExtTextOutW(d, 100, 100, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(glyphs), 2,
                                    nullptr);
                        DeleteObject(SelectObject(d, old));
                      }),
            0);
  std::string dump = PortDump();
  std::vector<std::string> lines = Commands();
  std::vector<std::string> ops = Opcodes(lines);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "0x50"), 1);
  for (auto& l : lines)
    if (l.compare(0, 4, "0x50") == 0) { EXPECT_NE(l.find("style=0x2210"), std::string::npos) << l; }
  int outlines = 0;
  for (auto& l : lines) outlines += l.compare(0, 4, "0x51") == 0 && l.find("outline") != std::string::npos;
  EXPECT_EQ(outlines, 2) << dump;
}

TEST_F(TextPrintTest, GlyphBitmapsTravelOncePerPageThroughThePrintersCache) {
  std::vector<BYTE> dm = BitmapTextDevmode();
  ASSERT_FALSE(dm.empty());
  ASSERT_GT(PrintText(reinterpret_cast<const DEVMODEW*>(dm.data()), 2,
                      [](HDC d) {
                        HGDIOBJ old = SelectObject(d, Font());
                        TextOutW(d, 100, 100, u"hello", 5);
                        TextOutW(d, 100, 300, u"hello", 5);
                        SelectObject(d, Font(300));
                        TextOutW(d, 1000, 1000, u"hello", 5);
                        DeleteObject(SelectObject(d, old));
                      }),
            0);
  std::vector<std::string> lines = Commands();
  std::vector<std::string> ops = Opcodes(lines);
  // Per page: h, e, l, o defined once and two runs; the rotated string glyph by glyph, its second l by reference.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "0x54"), 8);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "0x55"), 4);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "0x53"), 10);
  int byReference = 0;
  for (auto& l : lines)
    if (l.compare(0, 4, "0x53") == 0 && l.find("bits none") != std::string::npos) ++byReference;
  EXPECT_EQ(byReference, 2);
  for (auto& l : lines)
    if (l.compare(0, 4, "0x55") == 0) { EXPECT_NE(l.find("count=5"), std::string::npos) << l; }
}

TEST_F(TextPrintTest, ARunWithoutMemoryForItsEntriesFailsItsText) {
  std::vector<BYTE> dm = BitmapTextDevmode();
  ASSERT_FALSE(dm.empty());
  BOOL drawn = TRUE;
  DWORD error = 0;
  unsigned refused = 0;
  ASSERT_GT(PrintText(reinterpret_cast<const DEVMODEW*>(dm.data()), 1,
                      [&](HDC d) {
                        HGDIOBJ old = SelectObject(d, Font());
                        TextOutW(d, 100, 100, u"hello", 5);
                        // Its glyphs now in the printer's cache, the string again takes only its run's entries
                        // from the device's pool: that allocation is refused.
                        HlcsFailAllocations(0, 1);
                        drawn = TextOutW(d, 100, 300, u"hello", 5);
                        error = GetLastError();
                        refused = HlcsRefusedAllocations();
                        HlcsFailAllocations(0, 0);
                        DeleteObject(SelectObject(d, old));
                      }),
            0);
  ASSERT_EQ(refused, 1u);
  EXPECT_FALSE(drawn);
  EXPECT_EQ(error, DWORD(ERROR_NOT_ENOUGH_MEMORY));
  // The first string's run only: the second goes neither as a run nor glyph by glyph.
  std::vector<std::string> ops = Opcodes(Commands());
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "0x55"), 1);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "0x57"), 0);
}

}  // namespace
}  // namespace hlcs::test
