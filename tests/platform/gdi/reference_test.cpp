// The engine's rendering of the fixture metafile against a reference rendering made by another renderer
// (scripts/fixtures/make_reference_png.sh): the two agree within a stated tolerance.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hlcs/platform_test.h"
#include "image_compare.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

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
  if (const char* dump = getenv("HLCS_DUMP_PNG")) SavePng(ours, std::string(dump) + name + ".png");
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
