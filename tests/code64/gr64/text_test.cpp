// Text output: the text arithmetic, the glyph cache and its run-length code, and text of real documents in the
// three forms (by name, as outlines, as glyph bitmaps through the printer's cache), and a glyph run without memory.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "capture_device.h"
#include "record/access.h"
#include "session/session_open.h"
#include "sysroot_fixture.h"
#include "text.h"

namespace hlcs::test {
namespace {

using namespace gr;

// The expected values pin the rounding as well as the formulas. IntegerHypot(1, 1) is 2 although
// the root is 1.41, so a fraction is neither dropped nor rounded to the nearest. Sines and cosines
// are integers with 16384 standing for 1.0.
TEST(TextArithmetic, HypotenusesSinesAndAngles) {
  EXPECT_EQ(IntegerHypot(3, 4), 5);
  EXPECT_EQ(IntegerHypot(1, 1), 2);
  EXPECT_EQ(IntegerHypot(0, -7), 7);
  EXPECT_EQ(IntegerHypot(-6, 0), 6);
  EXPECT_EQ(SineOfDegrees(30), 8192);
  EXPECT_EQ(CosineOfDegrees(0), 16384);
  EXPECT_EQ(SineOfDegrees(270), -16384);
  // sin 21° times 16384 is just above 5871.5, so 5871 shows a dropped fraction where rounding to
  // the nearest would give 5872.
  EXPECT_EQ(SineOfDegrees(21), 5871);
  EXPECT_EQ(CosineOfDegrees(180), -16384);
  // Angles come back in whole degrees with the sign of y. The negative x axis is 180, and (-4330,
  // -2500) is -150 rather than 210, so code that compares angles must expect negative ones.
  EXPECT_EQ(AngleOfVector(5000, 0), 0);
  EXPECT_EQ(AngleOfVector(0, -5000), -90);
  EXPECT_EQ(AngleOfVector(0, 5000), 90);
  EXPECT_EQ(AngleOfVector(-5000, 0), 180);
  EXPECT_EQ(AngleOfVector(4330, 2500), 30);
  EXPECT_EQ(AngleOfVector(2500, 4330), 60);
  EXPECT_EQ(AngleOfVector(-4330, -2500), -150);
  EXPECT_EQ(ScaleFloat(0.5f, 5000), 2500);
  // The product is cut towards zero: -0.99999 gives 0, where a floor or a rounding would give -1.
  EXPECT_EQ(ScaleFloat(-0.99999f, 1), 0);
  EXPECT_EQ(TextMixToRop3(1), 0xFF);
  EXPECT_EQ(TextMixToRop3(16), 0x00);
  // 17 is one past the last GDI mix code, R2_WHITE (16). It gets 0xCC, the ROP3 of a plain source
  // copy.
  EXPECT_EQ(TextMixToRop3(17), 0xCC);
}

TEST(TextNames, AFontIdSuffixCutsALongNameToFitItsField) {
  TempSysRoot root;
  // The code page fixes the lengths below: in 932 each of the 128 characters becomes the two bytes
  // 82 A0, which makes 256.
  HlcsSetMachineValue("acp", "932");
  std::u16string name(128, u'\u3042');  // 256 bytes converted
  char field[kFontNameBytes];
  std::memset(field, 0, sizeof field);
  ASSERT_EQ(UnicodeToDeviceBytes(field, name.data(), 256, kDeviceBytesMode), 256u);
  // The suffix is an underscore and the id in lower-case hex. The cut falls between characters:
  // 125 of them (250 bytes), nine bytes of suffix and the zero take 260 bytes, and one more
  // character would make it 262.
  AppendFontId(field, name, 0x1234abcd);
  std::string got(field);
  ASSERT_EQ(got.size(), 250u + 9) << "125 characters, the suffix and its zero";
  EXPECT_EQ(got.substr(250), "_1234abcd");
  // Bytes 248 and 249 are the last character kept. A lead byte at 248 shows that the pair was not
  // split.
  EXPECT_EQ(uint8_t(got[248]), 0x82) << "whole characters kept";
  // The copy below brings no terminator, so the cleared field supplies it. A short name is kept
  // whole, and its id is written without leading zeros.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, "Arial", 5);
  AppendFontId(field, u"Arial", 0x2a);
  EXPECT_STREQ(field, "Arial_2a");
}

// As the cases show, a code byte has a top bit for a repeat, four bits for the zeros before it and
// three bits for the length, stored less 2 for a repeat and less 1 for literal bytes. 0x91 is thus
// two zeros, then three times the next byte. Pairs stay literal, three equal bytes make a repeat,
// and zeros at the end are dropped, so an all-zero input gives no output.
TEST(GlyphCode, TheRunLengthCodeOfTheFormat) {
  struct Case {
    std::vector<uint8_t> in, out;
  };
  // These inputs overflow the bit fields, and the excess goes into bytes after the code. Ten fives
  // store 8 as 7 + 1, twenty zeros are 15 + 5, and 300 zeros are 15 + 255 + 30, where the 255 says
  // that another byte follows. The five zeros after big[300] must leave no trace.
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
    // A failure is negative and an empty result is 0, so this has to stop the test before n is
    // used as the end of the output range.
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.out);
  }
  // With no repeats and no zeros, every byte is literal and the code byte comes on top. Output
  // that does not fit is reported as -1, not as a shortened length.
  const uint8_t noisy[] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t small[8];
  EXPECT_EQ(CompressGlyphRle(noisy, 8, small, 8), -1) << "nine bytes do not fit in eight";
}

TEST(GlyphCache, KeysInOneSlotAreAllFoundAndAClearMovesTheGenerationOn) {
  CaptureDevice d;
  GraphicsPdev* dev = d.dev();
  // The slot is the sum of the key's three numbers, masked to 10 bits: 7 + 0 + 10 and 8 + 0 + 9
  // are both 17. A slot therefore has to hold several entries, and a lookup has to compare the
  // whole key.
  uint32_t a = GlyphCacheSlot(dev, 7, 0, 10), b = GlyphCacheSlot(dev, 8, 0, 9);
  ASSERT_EQ(a, b) << "font 7 code 10 and font 8 code 9 share a slot";
  EXPECT_EQ(a, 17u);
  // The sum wraps in 32 bits to 0x10000, whose low 10 bits are 0, so even the largest numbers stay
  // within the slots.
  EXPECT_EQ(GlyphCacheSlot(dev, 0xFFFFFFFF, 0xFFFF, 2), (0xFFFFFFFFu + 0xFFFF + 2) & 0x3FF);
  ASSERT_NE(AddGlyphCacheEntry(dev, a, 7, 0, 10, kCodesCharacters), nullptr);
  ASSERT_NE(AddGlyphCacheEntry(dev, b, 8, 0, 9, kCodesCharacters), nullptr);
  EXPECT_EQ(FindGlyphCacheEntry(dev, a, 7, 0, 10, kCodesCharacters), 1);
  EXPECT_EQ(FindGlyphCacheEntry(dev, b, 8, 0, 9, kCodesCharacters), 1);
  // The kind of code belongs to the key: the same number as a glyph index is another glyph, and
  // must not be found as a character.
  EXPECT_EQ(FindGlyphCacheEntry(dev, a, 7, 0, 10, kCodesGlyphIndices), 0);
  // Slots run from 0 to 1023. For 1024, one past the end, the lookup finds nothing and the add
  // returns null.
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
    // The four blanks of the dump's indent are cut so that the command code starts at position 0,
    // where Opcodes and the compare calls of the tests look for it.
    std::vector<std::string> out;
    for (auto& l : LinesOf(PortDump(), "    0x")) out.push_back(l.substr(4));
    return out;
  }
  // The code, such as "0x52", of each line. Order and number are kept, so an index into the result
  // is also an index into the lines.
  static std::vector<std::string> Opcodes(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (auto& l : lines) out.push_back(l.substr(0, 4));
    return out;
  }
  // A negative height asks for the character height without internal leading. Escapement is in
  // tenths of a degree, so 300 is 30 degrees. The 12 bytes of the face name are five characters
  // and the zero. The caller deletes the font.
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
  // InstallDigitsFamily - a font of the family "12345" in the machine's fonts folder: the sans-serif face with the
  // family names of its name table (name id 1, each platform's) cut to those digits.
  void InstallDigitsFamily() {
    std::string font = ReadHostFile(root_.Host("c/Windows/Fonts/LiberationSans-Regular.ttf"));
    // Font files are big-endian. A read past the end gives 0, so an empty or cut file shows no
    // tables, and the check of `renamed` at the end reports it.
    auto u16 = [&](size_t at) -> size_t {
      return at + 2 <= font.size() ? size_t(uint8_t(font[at])) << 8 | uint8_t(font[at + 1]) : 0;
    };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    const std::string digits = "12345";
    int renamed = 0;
    // The table directory starts at byte 12 with 16 bytes an entry: the tag first, the table's
    // offset at 8. The name table holds its record count at 2, the start of its strings at 4 and
    // 12-byte records from 6.
    for (size_t t = 0; t < u16(4); ++t) {
      const size_t entry = 12 + 16 * t;
      if (font.compare(entry, 4, "name") != 0) continue;
      const size_t table = u32(entry + 8), strings = table + u16(table + 4);
      for (size_t r = 0; r < u16(table + 2); ++r) {
        const size_t record = table + 6 + 12 * r;
        if (u16(record + 6) != 1) continue;
        const bool wide = u16(record) != 1;  // every platform but the Macintosh's has UTF-16 names
        const size_t length = digits.size() * (wide ? 2 : 1), at = strings + u16(record + 10);
        // The new name is written over the old one and only the record's length shrinks, so no
        // offset in the file moves. That works only while the digits, 10 bytes in UTF-16 or 5
        // otherwise, are no longer than the name they replace.
        ASSERT_LE(length, u16(record + 8));
        ASSERT_LE(at + length, font.size());
        for (size_t i = 0; i < digits.size(); ++i) {
          if (wide) font[at + 2 * i] = 0;
          font[at + (wide ? 2 * i + 1 : i)] = digits[i];
        }
        font[record + 8] = 0;
        font[record + 9] = char(length);
        ++renamed;
      }
    }
    // An assertion here leaves only this helper. The calling test is marked failed but goes on,
    // and then prints without the digits font.
    ASSERT_GT(renamed, 0);
    WriteHostFile(root_.Host("c/Windows/Fonts/Digits12345.ttf"), font);
  }
  // Prints `draw` once for each page and returns the result of Print, which the tests require to
  // be above 0. ASSERT macros cannot be used in a function that returns a value, hence the EXPECT
  // on the DC.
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
                        // SelectObject hands back the test's font as the old one returns to the
                        // DC, so the font is deleted only once it is no longer selected.
                        DeleteObject(SelectObject(d, old));
                      }),
            0);
  std::vector<std::string> ops = Opcodes(Commands());
  // Two strings in one font need one select, but the selection does not carry over to the next
  // page: two pages give two selects and four strings.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "0x50"), 2) << "one font select a page";
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "0x52"), 4);
  for (auto& l : Commands())
    if (l.compare(0, 4, "0x52") == 0) { EXPECT_NE(l.find("count=5"), std::string::npos) << l; }
}

// Underline and strike-out: the bars the engine gives go out after their string as filled rectangles.
TEST_F(TextPrintTest, UnderlineAndStrikeOutFollowTheirString) {
  ASSERT_GT(PrintText(nullptr, 1,
                      [](HDC d) {
                        LOGFONTW lf{};
                        lf.lfHeight = -100;
                        lf.lfUnderline = lf.lfStrikeOut = TRUE;
                        std::memcpy(lf.lfFaceName, u"Arial", 12);
                        SetBkMode(d, TRANSPARENT);
                        // With baseline alignment the y of 300 is the baseline itself, which the
                        // last two checks compare the bars with. The default alignment would put
                        // the top of the text there.
                        SetTextAlign(d, TA_BASELINE);
                        HGDIOBJ old = SelectObject(d, CreateFontIndirectW(&lf));
                        TextOutW(d, 100, 300, u"Hello", 5);
                        DeleteObject(SelectObject(d, old));
                      }),
            0);
  std::vector<std::string> lines = Commands();
  std::vector<std::string> ops = Opcodes(lines);
  auto text = std::find(ops.begin(), ops.end(), "0x52");
  ASSERT_NE(text, ops.end()) << PortDump();
  // The string, then its underline and its strike-out, and nothing else drawn.
  std::vector<RECTL> bars;
  for (auto& l : std::vector<std::string>(lines.begin() + (text - ops.begin()) + 1, lines.end())) {
    if (l.compare(0, 4, "0x61") == 0) break;
    RECTL r{};
    // The format doubles as the check of the command: any other command, or another mode, converts
    // no number and fails with its line shown.
    ASSERT_EQ(std::sscanf(l.c_str(), "0x10 rectangle mode=1 (%d,%d,%d,%d)", &r.left, &r.top, &r.right, &r.bottom), 4)
        << l;
    bars.push_back(r);
  }
  ASSERT_EQ(bars.size(), 2u) << PortDump();
  for (const RECTL& r : bars) {
    EXPECT_EQ(r.left, 100) << "from the string's start";
    EXPECT_EQ(r.right, bars[0].right) << "to its end";
    EXPECT_GT(r.right, r.left);
    EXPECT_GT(r.bottom, r.top);
  }
  // y grows downwards, so below the baseline means above 300. The bars are told apart by order
  // alone: the underline first, then the strike-out.
  EXPECT_GT(bars[0].top, 300) << "the underline below the baseline";
  EXPECT_LT(bars[1].bottom, 300) << "the strike-out above it";
}

// Text the printer cannot draw by name goes as outlines, its font selected with the outline method (style 0x2200):
// text through a mirroring mapping, and text of a family named by digits only (a font of that family installed).
TEST_F(TextPrintTest, MirroredTextAndDigitFamiliesGoAsOutlines) {
  InstallDigitsFamily();
  struct Case {
    const char* what;
    const char16_t* face;
    bool mirrored;
  } cases[] = {{"mirrored", u"Arial", true}, {"digits only", u"12345", false}};
  for (const Case& c : cases) {
    ASSERT_GT(PrintText(nullptr, 1,
                        [&](HDC d) {
                          if (c.mirrored) {
                            // The extents take effect only in a mapping mode that allows them, so
                            // the mode is set first. An x extent of -1 mirrors the page, and the
                            // origin of 3000 brings it back into view: x = 100 lands at 2900.
                            SetMapMode(d, MM_ANISOTROPIC);
                            SetWindowExtEx(d, 1, 1, nullptr);
                            SetViewportExtEx(d, -1, 1, nullptr);
                            SetViewportOrgEx(d, 3000, 0, nullptr);
                          }
                          LOGFONTW lf{};
                          lf.lfHeight = -100;
                          std::memcpy(lf.lfFaceName, c.face, 2 * std::char_traits<char16_t>::length(c.face));
                          HGDIOBJ old = SelectObject(d, CreateFontIndirectW(&lf));
                          TextOutW(d, 100, 300, u"Hello", 5);
                          DeleteObject(SelectObject(d, old));
                        }),
              0)
        << c.what;
    std::vector<std::string> lines = Commands();
    std::vector<std::string> fonts, glyphs;
    for (auto& l : lines) {
      if (l.compare(0, 4, "0x50") == 0) fonts.push_back(l);
      // Whole-string commands are gathered too, so that text sent by name shows up in the checks
      // below instead of passing unseen.
      if (l.compare(0, 4, "0x51") == 0 || l.compare(0, 4, "0x52") == 0) glyphs.push_back(l);
    }
    ASSERT_EQ(fonts.size(), 1u) << c.what << "\n" << PortDump();
    EXPECT_NE(fonts[0].find("style=0x2200"), std::string::npos) << c.what << ": " << fonts[0];
    // Arial arrives under the name of the face that stands in for it, while the digits family must
    // be found under its own name.
    EXPECT_NE(fonts[0].find(c.mirrored ? "face=\"Liberation Sans\"" : "face=\"12345\""), std::string::npos)
        << c.what << ": " << fonts[0];
    EXPECT_EQ(glyphs.size(), 5u) << c.what << "\n" << PortDump();
    for (auto& g : glyphs) EXPECT_TRUE(g.compare(0, 4, "0x51") == 0 && g.ends_with(" outline")) << c.what << ": " << g;
  }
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
                        // ETO_GLYPH_INDEX makes the engine read the array as glyph numbers, not
                        // characters, which is why it is passed through a cast.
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
  // The starting values are the opposite of what is expected, so a callback that never ran cannot
  // pass.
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
                        // The error is read straight after the call, before another one can
                        // replace it. The refusal is then switched off so that the rest of the job
                        // prints as usual: Print still succeeds although one string failed.
                        error = GetLastError();
                        refused = HlcsRefusedAllocations();
                        HlcsFailAllocations(0, 0);
                        DeleteObject(SelectObject(d, old));
                      }),
            0);
  // Exactly one refusal proves that the string reached the allocation under test. Without it the
  // checks below could fail, or pass, for another reason.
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
