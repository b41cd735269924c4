// The watermark and copy-guard previews drawn into a composed page picture: text and picture stamps, their tint,
// turn, tiling and position, the copy-guard colour and pattern, and the cases that draw nothing.
#include "engine/watermark_preview.h"

#include <string>

#include "../setup/setup_fixture.h"
#include "engine/stamps.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/value_codes.h"
#include "rules/model_lookup.h"
#include "session_state.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

constexpr COLORREF kWhite = RGB(255, 255, 255);

TEST(PreviewPieces, TurnsColoursAndPositions) {
  // Turning counter-clockwise on the screen: a point on the x axis goes up by a quarter turn.
  struct Turn {
    int degrees;
    POINT in, out;
  };
  const Turn turns[] = {{0, {10, 5}, {10, 5}},     {90, {10, 0}, {0, -10}}, {180, {10, 5}, {-10, -5}},
                        {270, {10, 0}, {0, 10}},   {360, {7, 3}, {7, 3}},   {-90, {10, 0}, {0, 10}},
                        {45, {100, 0}, {71, -71}}, {450, {10, 0}, {0, -10}}};
  for (const Turn& t : turns) {
    const POINT p = preview::RotatePoint(t.in, preview::RotationIndex(t.degrees));
    EXPECT_EQ(p.x, t.out.x) << t.degrees;
    EXPECT_EQ(p.y, t.out.y) << t.degrees;
  }
  struct Colour {
    uint32_t number;
    int tint;
    COLORREF colour;
  };
  const Colour colours[] = {{0, 0, RGB(0, 0, 0)},        {0, 255, kWhite},          {1, 0, RGB(255, 0, 0)},
                            {2, 10, RGB(10, 255, 10)},   {3, 0, RGB(0, 0, 255)},    {4, 0, RGB(0, 255, 255)},
                            {5, 0, RGB(255, 0, 255)},    {6, 0, RGB(255, 255, 0)},  {7, 128, RGB(128, 128, 128)}};
  for (const Colour& c : colours) EXPECT_EQ(preview::StampColour(c.number, c.tint), c.colour) << c.number;
  struct Place {
    uint32_t position;
    LONG x, y;
  };
  const Place places[] = {{0, 20, 30}, {2, 20, 0}, {4, 40, 0}, {8, 0, 60}, {16, 20, 60}, {32, 40, 60}, {1, 0, 0}};
  for (const Place& p : places) {
    const POINT at = preview::BoxPosition(p.position, 50, 70, 10, 10);
    EXPECT_EQ(at.x, p.x) << p.position;
    EXPECT_EQ(at.y, p.y) << p.position;
  }
}

// The session's composition DC is a white 80 x 80 picture; the preview control carries the watermark settings.
class Preview : public ModelSessionTest {
 protected:
  void SetUp() override {
    ModelSessionTest::SetUp();
    PageEngineState* engine = Engine(s_);
    ASSERT_NE(engine, nullptr);
    BITMAPINFO bmi{};
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kSide, -kSide, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap_ = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
    Clear(kWhite);
    engine->picture.offscreenDc = dc_;
    const uint16_t ids[14] = {929, 945, 951, 938, 947, 937, 944, 946, 930, 952, 939, 940, 935, 941};
    attribute_.type = kAttrWatermark;
    std::copy(std::begin(ids), std::end(ids), attribute_.settingIds);
    control_.controlId = 2039;
    control_.attribute = &attribute_;
    Defaults();
  }
  void Defaults() {
    // An A4 page at 600 dots an inch: the short side is 8 whole inches.
    SetSetting(s_, Setting::pdmDstResolutionW, 600);
    SetSettingCode(s_, Setting::pdmDstPaperWidthDot, 4960);
    SetSettingCode(s_, Setting::pdmDstPaperLengthDot, 7016);
    SetSettingCode(s_, Setting::pdmFuncSelectWaterMark, 1);
    SetSettingCode(s_, Setting::pdmWmKind, 1);
    Text(Setting::wdmWmChar, u"WATER");
    Text(Setting::wdmWmFontName, u"Arial");
    SetSettingCode(s_, Setting::wdmWmFontPoint, 144);  // 12 pixels high
    SetSettingCode(s_, Setting::wdmWmDensity, 100);
    SetSettingCode(s_, Setting::wdmWmAngle, 0);
    SetSetting(s_, Setting::wdmWmColor, 1);
    SetSetting(s_, Setting::wdmWmEffect, 0);
    SetSetting(s_, Setting::wdmWmPosi, 0);
    SetSetting(s_, Setting::wdmWmPosiTile, 0);
    SetSettingCode(s_, Setting::wdmWmOpaque, 0);
  }
  void TearDown() override {
    if (PageEngineState* engine = Engine(s_)) engine->picture.offscreenDc = nullptr;
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
    ModelSessionTest::TearDown();
  }
  void Text(uint32_t id, const char16_t* text) { WriteSettingString(s_, FindSettingById(s_, id), text); }
  void Clear(COLORREF c) {
    for (int i = 0; i < kSide * kSide; ++i) bits_[i] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  COLORREF At(int x, int y) const {
    const uint32_t v = bits_[y * kSide + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // The box around the pixels that are not the colour, and their number.
  RECT Ink(int* count = nullptr, COLORREF ground = kWhite) const {
    RECT r{kSide, kSide, 0, 0};
    int n = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if (At(x, y) != ground) {
          ++n;
          r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
                   std::max<LONG>(r.bottom, y + 1)};
        }
    if (count) *count = n;
    return n ? r : RECT{0, 0, 0, 0};
  }
  // The portrait preview: a 48 x 67 bitmap placed at (10, 4) of the picture.
  int DrawWatermark() { return DrawWatermarkPreview(s_, &control_, 50, 69, nullptr, &kRect); }
  int DrawCopyGuard(UiControl* c) { return DrawCopyGuardPreview(s_, c, 50, 69, nullptr, &kRect); }
  static constexpr int kSide = 80;
  static constexpr RECT kRect{10, 5, 60, 74};
  static constexpr RECT kArea{10, 4, 58, 71};
  HBITMAP bitmap_ = nullptr;
  uint32_t* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  WatermarkAttribute attribute_{};
  UiControl control_{};
};

TEST_F(Preview, ATextStampDarkensThePageInItsColourInsideThePreview) {
  EXPECT_EQ(DrawWatermark(), 1);
  int count = 0;
  const RECT ink = Ink(&count);
  ASSERT_GT(count, 0);
  // Inside the preview, centred, and wider than high; every touched pixel keeps full red (red over white, ANDed).
  EXPECT_GE(ink.left, kArea.left);
  EXPECT_LE(ink.right, kArea.right);
  EXPECT_GE(ink.top, kArea.top);
  EXPECT_LE(ink.bottom, kArea.bottom);
  EXPECT_GT(ink.right - ink.left, ink.bottom - ink.top);
  EXPECT_NEAR((ink.left + ink.right) / 2, (kArea.left + kArea.right) / 2, 3);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) EXPECT_EQ(GetRValue(At(x, y)), 255);
  // Turned by a quarter, the same text stands upright.
  Clear(kWhite);
  SetSettingCode(s_, Setting::wdmWmAngle, 90);
  EXPECT_EQ(DrawWatermark(), 1);
  const RECT turned = Ink();
  EXPECT_GT(turned.bottom - turned.top, turned.right - turned.left);
}

TEST_F(Preview, CasesThatLeaveThePictureUnchanged) {
  struct Case {
    const char* name;
    uint32_t id;
    uint64_t value;
    bool code;
    int answer;
  };
  const Case cases[] = {
      {"density 0 draws white", Setting::wdmWmDensity, 0, true, 1},
      {"an overlay draws nothing", Setting::pdmWmKind, 3, true, 1},
      {"watermarks off", Setting::pdmFuncSelectWaterMark, 0, true, 0},
      {"no resolution", Setting::pdmDstResolutionW, 0, false, 0},
      {"a paper shorter than an inch", Setting::pdmDstPaperWidthDot, 599, true, 0},
      {"a paper of no size", Setting::pdmDstPaperWidthDot, 0, true, 0},
  };
  for (const Case& c : cases) {
    Defaults();
    Clear(RGB(200, 200, 200));
    if (c.code) SetSettingCode(s_, c.id, static_cast<uint32_t>(c.value));
    else SetSetting(s_, c.id, c.value);
    EXPECT_EQ(DrawWatermark(), c.answer) << c.name;
    int count = 0;
    Ink(&count, RGB(200, 200, 200));
    EXPECT_EQ(count, 0) << c.name;
  }
  // Without the watermark settings there is nothing to draw.
  Defaults();
  control_.attribute = nullptr;
  EXPECT_EQ(DrawWatermark(), 0);
}

TEST_F(Preview, AnOpaqueStampKeepsThePageAroundItsText) {
  Clear(RGB(0, 0, 200));
  SetSettingCode(s_, Setting::wdmWmOpaque, 1);
  SetSetting(s_, Setting::wdmWmColor, 2);
  EXPECT_EQ(DrawWatermark(), 1);
  int blue = 0, green = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      blue += At(x, y) == RGB(0, 0, 200);
      green += At(x, y) == RGB(0, 255, 0);
    }
  EXPECT_GT(green, 0);
  EXPECT_GT(blue, kSide * kSide / 2);
}

TEST_F(Preview, TiledTextFillsThePreviewAndEffectsDrawTheirShapes) {
  SetSetting(s_, Setting::wdmWmPosiTile, 1);
  Text(Setting::wdmWmChar, u"I");
  EXPECT_EQ(DrawWatermark(), 1);
  const RECT tiled = Ink();
  EXPECT_LE(tiled.left, kArea.left + 4);
  EXPECT_GE(tiled.bottom, kArea.bottom - 14);
  // A frame and a circle add their lines to the letters.
  Text(Setting::wdmWmChar, u"WA");
  SetSetting(s_, Setting::wdmWmPosiTile, 0);
  int counts[3] = {};
  for (int effect = 0; effect < 3; ++effect) {
    Clear(kWhite);
    SetSetting(s_, Setting::wdmWmEffect, static_cast<uint64_t>(effect));
    EXPECT_EQ(DrawWatermark(), 1);
    Ink(&counts[effect]);
  }
  EXPECT_GT(counts[0], 0);
  EXPECT_GT(counts[1], counts[0]);
  EXPECT_GT(counts[2], counts[0]);
  // Outline letters touch fewer pixels than the filled ones.
  Text(Setting::wdmWmChar, u"O");
  SetSettingCode(s_, Setting::wdmWmFontPoint, 600);
  SetSetting(s_, Setting::wdmWmFontStyle, 1);
  int filled = 0, outlined = 0;
  Clear(kWhite);
  SetSetting(s_, Setting::wdmWmEffect, 0);
  DrawWatermark();
  Ink(&filled);
  Clear(kWhite);
  SetSetting(s_, Setting::wdmWmEffect, 3);
  DrawWatermark();
  Ink(&outlined);
  EXPECT_GT(outlined, 0);
  EXPECT_LT(outlined, filled);
}

// A DIB file of w x h black pixels with a header of the given size.
std::string DibFile(int w, int h, uint32_t headerSize) {
  const uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u;
  const uint32_t pixels = stride * uint32_t(h);
  std::string f(14 + headerSize + pixels, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = char((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&](size_t at, uint16_t v) {
    f[at] = char(v & 0xFF);
    f[at + 1] = char(v >> 8);
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, uint32_t(f.size()));
  put32(10, 14 + headerSize);
  put32(14, headerSize);
  if (headerSize >= 40) {
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    put16(26, 1);
    put16(28, 24);
  } else {  // the 12-byte core header
    put16(18, uint16_t(w));
    put16(20, uint16_t(h));
    put16(22, 1);
    put16(24, 24);
  }
  return f;
}

TEST_F(Preview, PictureStampsAreScaledToThePageAndTiledWithoutGaps) {
  const std::u16string path = u"C:\\stamp.bmp";
  WriteWindowsFile(path, DibFile(200, 200, 40));
  SetSettingCode(s_, Setting::pdmWmKind, 2);
  Text(Setting::wdmWmImage, path.c_str());
  SetSettingCode(s_, Setting::wdmWmFontScale, 100);
  // 200 pixels at 600 dots an inch on an 8-inch side: 12 x 12 preview pixels, in the middle.
  EXPECT_EQ(DrawWatermark(), 1);
  int count = 0;
  RECT ink = Ink(&count);
  EXPECT_EQ(count, 144);
  EXPECT_EQ(ink.right - ink.left, 12);
  // Tiled, the copies cover the whole preview.
  Clear(kWhite);
  SetSetting(s_, Setting::wdmWmPosiTile, 1);
  EXPECT_EQ(DrawWatermark(), 1);
  ink = Ink(&count);
  EXPECT_EQ(count, (kArea.right - kArea.left) * (kArea.bottom - kArea.top));
  // A tiny picture still shows one pixel; a file whose header is not 40 bytes, or none, shows nothing.
  struct Case {
    std::string file;
    int pixels;
  };
  const Case cases[] = {{DibFile(2, 2, 40), 48 * 67}, {DibFile(200, 200, 12), 0}, {DibFile(200, 200, 64), 0},
                        {"BM", 0}};
  for (const Case& c : cases) {
    Clear(kWhite);
    WriteWindowsFile(path, c.file);
    EXPECT_EQ(DrawWatermark(), 1);
    Ink(&count);
    EXPECT_EQ(count, c.pixels) << c.file.size();
  }
}

TEST_F(Preview, TheCopyGuardShowsItsColourAndItsPattern) {
  SetSettingCode(s_, Setting::pdmFuncSelectCopyProtect, 1);
  SetSetting(s_, Setting::pdmCopyProtectColor, 3);
  SetSettingCode(s_, Setting::pdmCopyProtectDensity, 5);
  UiControl colour{}, pattern{}, other{};
  colour.controlId = 2931;
  pattern.controlId = 2943;
  other.controlId = 2039;
  EXPECT_EQ(DrawCopyGuard(&other), 0);
  int count = 0;
  Ink(&count);
  EXPECT_EQ(count, 0);
  // The colour picture: the whole 48 x 67 bitmap in blue, one pixel left of the watermark's place.
  EXPECT_EQ(DrawCopyGuard(&colour), 1);
  int blue = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) blue += At(x, y) == RGB(0, 0, 255);
  EXPECT_EQ(blue, 48 * 67);
  EXPECT_EQ(At(9, 4), RGB(0, 0, 255));

  // The pattern: rows of text down the picture, every second one turned in reverse mode; a pitch past the picture
  // leaves one row.
  Text(Setting::pdmCopyProtectChar, u"COPY");
  Text(Setting::pdmCopyProtectFontName, u"Arial");
  SetSettingCode(s_, Setting::pdmCopyProtectFontPoint, 144);
  SetSettingCode(s_, Setting::pdmCopyProtectAngle, 0);
  SetSetting(s_, Setting::pdmCopyProtectFuncSelectCopyGuard, 0);
  SetSetting(s_, Setting::pdmCopyProtectFuncSelectRepeat, 1);
  struct Case {
    uint64_t pitch;
    int reverse;
    bool rows;
  };
  const Case cases[] = {{0, 0, true}, {700, 1, true}, {0, 1, true}, {65535, 0, false}};
  for (const Case& c : cases) {
    Clear(kWhite);
    SetSetting(s_, Setting::pdmCopyProtectLinePitch, c.pitch);
    SetSetting(s_, Setting::pdmCopyProtectFuncSelectReverse, static_cast<uint64_t>(c.reverse));
    EXPECT_EQ(DrawCopyGuard(&pattern), 1);
    const RECT ink = Ink(&count);
    EXPECT_GT(count, 0) << c.pitch;
    EXPECT_EQ(ink.bottom - ink.top > 20, c.rows) << c.pitch << " " << c.reverse;
  }
  // With the copy guard on, the pattern sits on a block of its own colour at the model's default density.
  Clear(kWhite);
  SetSetting(s_, Setting::pdmCopyProtectFuncSelectCopyGuard, 1);
  EXPECT_EQ(DrawCopyGuard(&pattern), 1);
  const int d = static_cast<uint8_t>(GetItemDefault(s_, Setting::pdmCopyProtectDensity));
  const COLORREF block = preview::StampColour(3, std::clamp(MulDiv(255, 5 - d, 5), 0, 255));
  int same = 0;
  for (int y = 4; y < 71; ++y)
    for (int x = 9; x < 57; ++x) same += At(x, y) == block;
  EXPECT_EQ(same, 48 * 67);
}

TEST_F(Preview, EventSevenDrawsThePreviewsThroughTheStampRow) {
  RECT area = kRect;
  PagePreviewParameter p{&control_, 50, 69, nullptr, &area, 0};
  EXPECT_EQ(WatermarkModuleUiEvent(s_, ModuleEvent::PagePreview, &p, nullptr), 1);
  int count = 0;
  Ink(&count);
  EXPECT_GT(count, 0);
  EXPECT_EQ(WatermarkModuleUiEvent(s_, ModuleEvent::SetUp, &p, nullptr), 0);
}

}  // namespace
}  // namespace hlcs::test
