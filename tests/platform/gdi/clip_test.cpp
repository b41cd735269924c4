// Clip rectangles of a DC under scaled, moved and mirrored mappings: the pixels they select.
#include <string>
#include <vector>

#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

// A memory DC on a 64 x 48 DIB section, in the advanced graphics mode.
class ClipTest : public SysRootTest {
 protected:
  void SetUp() override {
    SysRootTest::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc_, nullptr);
    BITMAPINFO bmi{};
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bm_ = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bm_, nullptr);
    old_ = SelectObject(dc_, bm_);
    ASSERT_EQ(SetGraphicsMode(dc_, GM_ADVANCED), GM_COMPATIBLE);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bm_);
    DeleteDC(dc_);
    SysRootTest::TearDown();
  }
  // The DC's clip as "kind: left,top,right,bottom ..." of its rectangles ("none" without a clip).
  std::string Clip() {
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    std::string out;
    if (GetClipRgn(dc_, r) != 1) {
      out = "none";
    } else {
      DWORD size = GetRegionData(r, 0, nullptr);
      std::vector<BYTE> bytes(size);
      auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
      if (size >= sizeof(RGNDATAHEADER) && GetRegionData(r, size, data) == size) {
        out = std::to_string(data->rdh.nCount) + ":";
        const RECT* rc = reinterpret_cast<const RECT*>(data->Buffer);
        for (DWORD i = 0; i < data->rdh.nCount; ++i)
          out += " " + std::to_string(rc[i].left) + "," + std::to_string(rc[i].top) + "," +
                 std::to_string(rc[i].right) + "," + std::to_string(rc[i].bottom);
      }
    }
    DeleteObject(r);
    return out;
  }
  // Selects, with a mode, the clip path of the rectangle's outline drawn with a fifth corner halfway along its top
  // edge: a polygon the scan converter fills, not a rectangle.
  void ClipPathOf(int l, int t, int r, int b, int mode) {
    ASSERT_TRUE(BeginPath(dc_));
    POINT p[5] = {{l, t}, {(l + r) / 2, t}, {r, t}, {r, b}, {l, b}};
    ASSERT_TRUE(Polygon(dc_, p, 5));
    ASSERT_TRUE(EndPath(dc_));
    ASSERT_TRUE(SelectClipPath(dc_, mode));
  }
  static constexpr LONG kW = 64, kH = 48;
  HDC dc_ = nullptr;
  HBITMAP bm_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(ClipTest, ClipRectanglesSelectThePixelsTheirOutlineSelects) {
  // Mappings whose device coordinates are sixteenths (what a path keeps), pixel edges halfway between pixel centres
  // among them, and rectangles inside, across the surface's edges, outside and empty.
  struct Case {
    const char* what;
    XFORM xf;
    RECT rc;
  };
  const Case cases[] = {
      {"identity", {1, 0, 0, 1, 0, 0}, {5, 6, 40, 30}},
      {"half scale, edges on pixel centres", {0.5f, 0, 0, 0.5f, 0, 0}, {3, 5, 61, 47}},
      {"sixteenths moved", {1.25f, 0, 0, 0.75f, 0.5625f, -0.3125f}, {2, 3, 33, 41}},
      {"mirrored in x", {-0.75f, 0, 0, 1, 60.5f, 0}, {4, 2, 50, 20}},
      {"mirrored in y, corners swapped", {1, 0, 0, -1.5f, 0, 47.25f}, {30, 25, 7, 3}},
      {"across the surface's edges", {2, 0, 0, 2, -10, -6}, {2, 1, 40, 60}},
      {"outside the surface", {1, 0, 0, 1, 0, 0}, {70, 10, 90, 20}},
      {"empty", {1, 0, 0, 1, 0, 0}, {10, 10, 10, 30}},
  };
  for (const Case& c : cases) {
    for (int mode : {RGN_AND, RGN_DIFF}) {
      SCOPED_TRACE(std::string(c.what) + (mode == RGN_AND ? ", intersected" : ", excluded"));
      ASSERT_TRUE(SetWorldTransform(dc_, &c.xf));
      SelectClipRgn(dc_, nullptr);
      if (mode == RGN_AND) IntersectClipRect(dc_, c.rc.left, c.rc.top, c.rc.right, c.rc.bottom);
      else ExcludeClipRect(dc_, c.rc.left, c.rc.top, c.rc.right, c.rc.bottom);
      std::string rect = Clip();
      SelectClipRgn(dc_, nullptr);
      ClipPathOf(c.rc.left, c.rc.top, c.rc.right, c.rc.bottom, mode);
      EXPECT_EQ(rect, Clip());
    }
  }
  // A rectangle stays one rectangle.
  XFORM scaled{1.25f, 0, 0, 0.75f, 0.5625f, -0.3125f};
  ASSERT_TRUE(SetWorldTransform(dc_, &scaled));
  SelectClipRgn(dc_, nullptr);
  IntersectClipRect(dc_, 2, 3, 33, 41);
  EXPECT_EQ(Clip(), "1: 3,2,42,30");
}

// Bounds accumulation gathers the box of what drawing calls draw, cut to the clip, in logical units; white paint on a
// bitmap changes its pixels and counts.
TEST_F(ClipTest, BoundsGatherWhatIsDrawnWithinTheClip) {
  RECT rc{};
  auto bounds = [&](UINT flags) {
    rc = RECT{-1, -1, -1, -1};
    return GetBoundsRect(dc_, &rc, flags);
  };
  auto box = [&] { return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) +
                          "," + std::to_string(rc.bottom); };
  EXPECT_EQ(bounds(0), UINT(DCB_DISABLE | DCB_RESET));
  EXPECT_EQ(box(), "0,0,0,0");
  ASSERT_TRUE(PatBlt(dc_, 1, 1, 4, 4, BLACKNESS));
  EXPECT_EQ(bounds(0), UINT(DCB_DISABLE | DCB_RESET)) << "nothing is gathered while it is off";
  EXPECT_EQ(SetBoundsRect(dc_, nullptr, DCB_ENABLE), UINT(DCB_DISABLE | DCB_RESET));
  SelectObject(dc_, GetStockObject(WHITE_BRUSH));
  ASSERT_TRUE(PatBlt(dc_, 10, 8, 10, 8, PATCOPY));
  EXPECT_EQ(bounds(0), UINT(DCB_ENABLE | DCB_SET));
  EXPECT_EQ(box(), "10,8,20,16");
  // Cut to the clip; a call wholly clipped away adds nothing; DCB_RESET empties the box once it is given.
  ASSERT_NE(IntersectClipRect(dc_, 0, 0, 30, 40), ERROR);
  ASSERT_TRUE(PatBlt(dc_, 25, 30, 20, 30, BLACKNESS));
  ASSERT_TRUE(PatBlt(dc_, 50, 2, 5, 5, BLACKNESS));
  EXPECT_EQ(bounds(DCB_RESET), UINT(DCB_ENABLE | DCB_SET));
  EXPECT_EQ(box(), "10,8,30,40");
  EXPECT_EQ(bounds(0), UINT(DCB_ENABLE | DCB_RESET));
  // In logical units, and a box of the caller's own added to it.
  ASSERT_TRUE(SetViewportOrgEx(dc_, 4, 2, nullptr));
  ASSERT_TRUE(PatBlt(dc_, 0, 0, 6, 6, BLACKNESS));
  const RECT added{-3, 1, -1, 2};
  EXPECT_EQ(SetBoundsRect(dc_, &added, DCB_ACCUMULATE), UINT(DCB_ENABLE | DCB_SET));
  EXPECT_EQ(bounds(0), UINT(DCB_ENABLE | DCB_SET));
  EXPECT_EQ(box(), "-3,0,6,6");
  EXPECT_EQ(SetBoundsRect(dc_, nullptr, DCB_DISABLE | DCB_RESET), UINT(DCB_ENABLE | DCB_SET));
  EXPECT_EQ(bounds(0), UINT(DCB_DISABLE | DCB_RESET));
  EXPECT_EQ(GetBoundsRect(dc_, nullptr, 0), 0u);
  EXPECT_EQ(GetBoundsRect(nullptr, &rc, 0), 0u);
}

}  // namespace
}  // namespace hlcs::test
