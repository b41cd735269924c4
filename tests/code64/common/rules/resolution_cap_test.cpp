// Resolution codes by dpi, the page dot limits and the resolution cap under a resolution lock.
#include <gtest/gtest.h>

#include "session_fixture.h"
#include "record/access.h"
#include "rules/resolution_cap.h"
#include "rules/resolution_codes.h"

namespace hlcs::test {
namespace {

using namespace core;

TEST(ResolutionCodes, CodesOfADpiInTableOrder) {
  struct Case { int dpi, after, expect; } cases[] = {
      {600, 0, 3},     // the first row of 600 dpi
      {600, 3, 17},    {600, 17, 18}, {600, 19, 36}, {600, 36, 20},
      {600, 20, 0},    // the last 600 dpi row
      {1200, 0, 4},    {1200, 4, 37},
      {0, 0, 0},       {700, 0, 0},
      {600, 99, 0},    // a code without a row
  };
  for (const auto& c : cases) {
    const int got = c.after ? FindNextResolutionCodeByDpi(c.dpi, c.after) : FindResolutionCodeByDpi(c.dpi);
    EXPECT_EQ(got, c.expect) << c.dpi << " after " << c.after;
  }
  ASSERT_NE(FindResolutionEntry(6), nullptr);
  EXPECT_EQ(FindResolutionEntry(6)->horizontal, 200);
  EXPECT_EQ(FindResolutionEntry(0), nullptr);
  EXPECT_EQ(FindResolutionEntry(99), nullptr);
}

class ResolutionCap : public SysRootTest {
 protected:
  RecordSession s;
};

TEST_F(ResolutionCap, ScaledSourcePaperAgainstTheDotLimit) {
  // Settings: 41 width, 40 length (dots); 55 scale on, 87 scale type, 89/90 percent; 56 N-up on, 91 kind, 92 type.
  struct Case {
    const char* what;
    int32_t width, length;
    int scale, scaleType, h, v;
    int nup, kind, nupType;
    int expect;
  } cases[] = {
      {"at the limit", 30708, 30708, 0, 0, 0, 0, 0, 0, 0, 1},
      {"one dot over", 30709, 100, 0, 0, 0, 0, 0, 0, 0, 0},
      {"zoom halves both sides", 60000, 61000, 1, 1, 50, 200, 0, 0, 0, 1},
      {"fit to paper leaves them", 40000, 100, 1, 2, 50, 50, 0, 0, 0, 0},
      {"independent scales", 60000, 20000, 1, 3, 50, 160, 0, 0, 0, 0},
      {"independent scales within", 60000, 20000, 1, 3, 50, 150, 0, 0, 0, 1},
      {"poster doubles the width", 16000, 20000, 0, 0, 0, 0, 1, 9, 0x8001, 0},
      {"poster doubles the length when equal", 15354, 15354, 0, 0, 0, 0, 1, 9, 0x8001, 1},
      {"poster triples both", 10000, 10300, 0, 0, 0, 0, 1, 9, 0x8003, 0},
      {"poster below 0x8001 multiplies nothing", 20000, 20000, 0, 0, 0, 0, 1, 9, 0x8000, 1},
      {"N-up without poster", 20000, 20000, 0, 0, 0, 0, 1, 1, 0x8003, 1},
  };
  for (const auto& c : cases) {
    SetSetting(s.get(), Setting::pdmSrcPaperWidthDot, static_cast<uint32_t>(c.width));
    SetSetting(s.get(), Setting::pdmSrcPaperLengthDot, static_cast<uint32_t>(c.length));
    SetSetting(s.get(), Setting::pdmFuncSelectScale, c.scale);
    SetSetting(s.get(), Setting::pdmScaleType, c.scaleType);
    SetSetting(s.get(), Setting::pdmScaleH, c.h);
    SetSetting(s.get(), Setting::pdmScaleV, c.v);
    SetSetting(s.get(), Setting::pdmFuncSelectNup, c.nup);
    SetSetting(s.get(), Setting::pdmNUPPOSTKind, c.kind);
    SetSetting(s.get(), Setting::pdmNUPType, c.nupType);
    EXPECT_EQ(IsScaledSourcePaperWithinDotLimit(s.get()), c.expect) << c.what;
  }
}

TEST_F(ResolutionCap, LockedResolutionIsWrittenBeforeTheTest) {
  SetSetting(s.get(), Setting::dmPrintQuality, 1200);
  EXPECT_EQ(GetResolutionCap(s.get(), 0), 0);  // no lock, and the unset papers fit
  SetSetting(s.get(), Setting::pdmLock000InfoBitResolution, 1);  // resolution locked at code 6 (200 dpi)
  SetSetting(s.get(), Setting::pdmLockDstResolutionBoth, 6);
  EXPECT_EQ(GetResolutionCap(s.get(), 0), 0);
  EXPECT_EQ(static_cast<int16_t>(GetSetting(s.get(), Setting::dmPrintQuality)), 200);
  SetSetting(s.get(), Setting::pdmDstResolutionW, 1200);  // the device form writes the device resolution instead
  EXPECT_EQ(GetResolutionCapAtMost(s.get(), 1), 0);
  EXPECT_EQ(static_cast<int16_t>(GetSetting(s.get(), Setting::pdmDstResolutionW)), 200);
  SetSetting(s.get(), Setting::pdmLockDstResolutionBoth, 99);  // a lock code without a row counts as no lock
  SetSetting(s.get(), Setting::dmPrintQuality, 1200);
  GetResolutionCap(s.get(), 0);
  EXPECT_EQ(static_cast<int16_t>(GetSetting(s.get(), Setting::dmPrintQuality)), 1200);
}

// The cap by resolution, load share and dot sizes. Without a model the papers leave the dots as they are set here.
TEST_F(ResolutionCap, LargePagesAboveSixHundredDpiFallBackToIt) {
  constexpr int16_t kDmresHigh = -4;
  constexpr uint64_t kA4 = 9, kSameAsSource = 1024;
  struct Case {
    const char* what;
    int16_t quality;
    uint8_t share;
    uint32_t outWidth, outLength, srcWidth, srcLength;
    uint64_t outPaper;
    uint16_t expect;
  } cases[] = {
      {"600 dpi fits whatever the paper", 600, 16, 40000, 40000, 40000, 40000, kA4, 0},
      {"601 dpi, output one dot over", 601, 16, 30709, 100, 100, 100, kA4, 600},
      {"601 dpi at the limit", 601, 16, 30708, 30708, 30708, 30708, kA4, 0},
      {"share 16 also scales the source", 1200, 16, 100, 100, 100, 30709, kA4, 600},
      {"share 0 at the wide limit", 1200, 0, 32124, 32124, 40000, 40000, kA4, 0},
      {"share 0 one dot over it", 1200, 0, 32124, 32125, 100, 100, kA4, 600},
      {"share 2, same size: the source", 1200, 2, 100, 100, 32125, 100, kSameAsSource, 600},
      {"share 1, same size within", 1200, 1, 40000, 40000, 32124, 32124, kSameAsSource, 0},
      {"a negative quality is above 600", kDmresHigh, 16, 30709, 100, 100, 100, kA4, 600},
      {"a negative quality within the limit", kDmresHigh, 16, 30708, 100, 100, 100, kA4, 0},
  };
  for (const auto& c : cases) {
    SetSetting(s.get(), Setting::dmPrintQuality, static_cast<uint16_t>(c.quality));
    SetSetting(s.get(), Setting::pdmLoadShare, c.share);
    SetSetting(s.get(), Setting::pdmOutPaperSize, c.outPaper);
    SetSetting(s.get(), Setting::pdmDstPaperWidthDot, c.outWidth);
    SetSetting(s.get(), Setting::pdmDstPaperLengthDot, c.outLength);
    SetSetting(s.get(), Setting::pdmSrcPaperWidthDot, c.srcWidth);
    SetSetting(s.get(), Setting::pdmSrcPaperLengthDot, c.srcLength);
    EXPECT_EQ(GetResolutionCap(s.get(), 0), c.expect) << c.what;
    EXPECT_EQ(GetSetting(s.get(), Setting::pdmDstPaperWidthDot), c.outWidth) << c.what << ": the dots stay";
  }

  // Locked at code 4 (1200 dpi) with the page too large: the cap depends on the resolution before the lock, and
  // the record holds the locked one until the caller writes the answer.
  SetSetting(s.get(), Setting::pdmLock000InfoBitResolution, 1);
  SetSetting(s.get(), Setting::pdmLockDstResolutionBoth, 4);
  SetSetting(s.get(), Setting::pdmLoadShare, 16);
  SetSetting(s.get(), Setting::pdmOutPaperSize, kA4);
  SetSetting(s.get(), Setting::pdmDstPaperWidthDot, 30709);
  struct LockCase {
    int16_t previous;
    int atMost;
    uint16_t expect;
  } locks[] = {{1200, 0, 600}, {600, 0, 0}, {300, 0, 600}, {1200, 1, 600}, {600, 1, 0}, {300, 1, 0}};
  for (const auto& c : locks) {
    SetSetting(s.get(), Setting::dmPrintQuality, static_cast<uint16_t>(c.previous));
    EXPECT_EQ(c.atMost ? GetResolutionCapAtMost(s.get(), 0) : GetResolutionCap(s.get(), 0), c.expect)
        << c.previous << (c.atMost ? " at most" : "");
    EXPECT_EQ(static_cast<int16_t>(GetSetting(s.get(), Setting::dmPrintQuality)), 1200) << c.previous;
  }
}

}  // namespace
}  // namespace hlcs::test
