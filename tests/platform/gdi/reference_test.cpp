// The engine's rendering of the fixture metafile against a reference rendering made by another renderer
// (scripts/fixtures/make_reference_png.sh): the two agree within a stated tolerance.
#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

// Pixels 0x00RRGGBB, top row first.
struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF; }
};

bool LoadPng(const std::string& path, Image& out) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  out.w = cairo_image_surface_get_width(s);
  out.h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  out.px.resize(size_t(out.w) * size_t(out.h));
  for (int y = 0; y < out.h; ++y) memcpy(&out.px[size_t(y) * size_t(out.w)], d + size_t(y) * size_t(stride), size_t(out.w) * 4);
  cairo_surface_destroy(s);
  return true;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) return false;
  return true;
}

// The share of pixels of `a` that have no pixel of nearly the same colour within `radius` in `b`.
double Unmatched(const Image& a, const Image& b, int radius, int tolerance) {
  size_t bad = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      bool found = false;
      for (int dy = -radius; dy <= radius && !found; ++dy)
        for (int dx = -radius; dx <= radius && !found; ++dx) {
          int bx = x + dx, by = y + dy;
          found = bx >= 0 && by >= 0 && bx < b.w && by < b.h && Near(a.At(x, y), b.At(bx, by), tolerance);
        }
      bad += !found;
    }
  return double(bad) / (double(a.w) * a.h);
}

class ReferenceTest : public SysRootTest {};

// Pixels of ours without a counterpart in the reference (and the other way) within 2 pixels and 64
// levels a channel: at most 3 %. Text is where the renderers differ most (hinting, antialiasing); the
// reference renderer draws user-styled dashes solid, which the pen fixture's dashed line shows.
constexpr double kTolerance = 0.03;

// Plays a fixture metafile into a memory DC of its reference's size and compares the two.
void Compare(const std::string& name) {
  std::string dir = std::string(HLCS_TEST_SOURCE_DIR) + "/tests/fixtures/emf/";
  Image ref;
  ASSERT_TRUE(LoadPng(dir + name + ".ref.png", ref));
  std::ifstream in(dir + name + ".emf", std::ios::binary);
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HENHMETAFILE emf = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
  ASSERT_NE(emf, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bmi{};
  bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), ref.w, -ref.h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bm);
  RECT all{0, 0, ref.w, ref.h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ASSERT_TRUE(PlayEnhMetaFile(dc, emf, &all));
  Image ours;
  ours.w = ref.w;
  ours.h = ref.h;
  ours.px.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(ref.w) * size_t(ref.h));
  if (const char* dump = getenv("HLCS_DUMP_PNG")) {
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(ours.px.data()),
                                                             CAIRO_FORMAT_RGB24, ours.w, ours.h, ours.w * 4);
    cairo_surface_write_to_png(s, (std::string(dump) + name + ".png").c_str());
    cairo_surface_destroy(s);
  }
  double ourSide = Unmatched(ours, ref, 2, 64), refSide = Unmatched(ref, ours, 2, 64);
  EXPECT_LE(ourSide, kTolerance);
  EXPECT_LE(refSide, kTolerance);
  printf("%s: unmatched pixels: ours %.4f, reference %.4f\n", name.c_str(), ourSide, refSide);
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  DeleteEnhMetaFile(emf);
}

TEST_F(ReferenceTest, FixturesMatchTheirReferenceRenderings) {
  for (const char* name : {"sample-page", "pens"}) {
    SCOPED_TRACE(name);
    Compare(name);
  }
}

}  // namespace

}  // namespace hlcs::test
