// Pages printed through hlcsgr and drawn back by the job decoder, against reference renderings of the same
// metafiles made by another renderer (scripts/fixtures/make_reference_png.sh): within a stated tolerance.
#include <fstream>
#include <iterator>

#include "gr64_fixture.h"
#include "image_compare.h"
#include "jobstream.h"

namespace hlcs::test {
namespace {

using ReferenceTest = GrDeviceTest;

// Device pixels a reference pixel: the metafile is printed this many times the reference's size and the decoded
// page averaged back down.
constexpr int kScale = 4;

// Pixels of ours without a counterpart in the reference (and the other way) within 2 pixels and 64 levels a
// channel: at most 2 % (found: under 1 %). Text drawn by face name with other hinting and the dashed line the
// reference renderer draws solid are where the two differ; a face drawn in a substituted font, or pictures sent
// grey, pass 4 %.
constexpr double kTolerance = 0.02;

// The decoded page's top-left `w` x `h` reference pixels, each the mean of its kScale x kScale device pixels.
Image Reduced(const jobstream::Raster& page, int w, int h) {
  Image out;
  out.w = w;
  out.h = h;
  out.px.resize(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t sum[3] = {0, 0, 0};
      for (int dy = 0; dy < kScale; ++dy)
        for (int dx = 0; dx < kScale; ++dx) {
          uint32_t px = uint32_t(x * kScale + dx) < page.width && uint32_t(y * kScale + dy) < page.height
                            ? page.pixels[size_t(y * kScale + dy) * page.width + size_t(x * kScale + dx)]
                            : 0xFFFFFF;
          for (int c = 0; c < 3; ++c) sum[c] += (px >> (8 * c)) & 0xFF;
        }
      uint32_t v = 0;
      for (int c = 0; c < 3; ++c) v |= (sum[c] / (kScale * kScale)) << (8 * c);
      out.px[size_t(y) * size_t(w) + size_t(x)] = v;
    }
  return out;
}

TEST_F(ReferenceTest, DecodedPagesMatchTheirReferenceRenderings) {
  for (const char* name : {"sample-page", "pens"}) {
    SCOPED_TRACE(name);
    std::string dir = SourceDir() + "/tests/fixtures/emf/";
    Image ref;
    ASSERT_TRUE(LoadPng(dir + name + ".ref.png", ref));
    std::ifstream in(dir + name + ".emf", std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    ASSERT_NE(emf, nullptr);
    // A colour machine, so that pictures keep their colours.
    std::vector<BYTE> dm = PrinterDevmode([](core::SettingsSession* s) {
      core::SetSetting(s, core::Setting::pdmMachineTypeColor, 1);
      core::SetSetting(s, core::Setting::dmColor, DMCOLOR_COLOR);
    });
    ASSERT_FALSE(dm.empty());
    HDC dc = Dc(reinterpret_cast<const DEVMODEW*>(dm.data()));
    ASSERT_NE(dc, nullptr);
    RECT at{0, 0, ref.w * kScale, ref.h * kScale};
    ASSERT_GT(Print(dc, 1, u"Reference", [&](HDC d) { EXPECT_TRUE(PlayEnhMetaFile(d, emf, &at)); }), 0);
    DeleteDC(dc);
    DeleteEnhMetaFile(emf);

    std::string job = ReadHostFile(PortHost()), dump;
    jobstream::Error e;
    std::vector<std::vector<uint8_t>> pages;
    ASSERT_TRUE(jobstream::Decode(reinterpret_cast<const uint8_t*>(job.data()), job.size(), dump, e, &pages))
        << e.message;
    ASSERT_EQ(pages.size(), 1u);
    jobstream::Raster page;
    ASSERT_TRUE(jobstream::RenderCommands(pages[0].data(), pages[0].size(), page, e, uint64_t(1) << 26)) << e.message;
    Image ours = Reduced(page, ref.w, ref.h);
    if (const char* keep = getenv("HLCS_DUMP_PNG")) SavePng(ours, std::string(keep) + name + ".decoded.png");
    double ourSide = Unmatched(ours, ref, 2, 64), refSide = Unmatched(ref, ours, 2, 64);
    EXPECT_LE(ourSide, kTolerance);
    EXPECT_LE(refSide, kTolerance);
    printf("%s: unmatched pixels: decoded %.4f, reference %.4f\n", name, ourSide, refSide);
  }
  jobstream::ReleaseRasterCaches();
}

}  // namespace
}  // namespace hlcs::test
