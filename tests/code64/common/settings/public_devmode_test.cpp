// The public DEVMODE: version and copy rules, field validation, merge, transfer into settings, library variants.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../model/condition_fixture.h"
#include "settings/custom_sizes.h"
#include "settings/public_devmode.h"
#include "settings/record_build.h"
#include "settings/rule_modules.h"
#include "settings/settings.h"
#include "settings/variant.h"

namespace hlcs::test {
namespace {

using namespace core;

// ---- versions and copies ---------------------------------------------------------------------------------

// A DEVMODE as an application hands it over: exactly `bytes` long (its declared extent unless cut short),
// public bytes 0x10 + i, private bytes 0x80 + i, and block bases that lie.
std::vector<uint8_t> SourceDevmode(uint16_t size, uint16_t extra, uint16_t spec, uint16_t driver, uint32_t bytes = 0) {
  std::vector<uint8_t> v(bytes ? bytes : size + extra);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i < size ? 0x10 + i : 0x80 + i);
  auto put = [&v](size_t at, uint16_t x) {
    if (at + 2 <= v.size()) std::memcpy(v.data() + at, &x, 2);
  };
  put(64, spec);
  put(66, driver);
  put(68, size);
  put(70, extra);
  for (uint32_t at : {kOffBase1, kOffBase2, kOffBase3}) put(size + at - kPublicDevmodeSize, 0x7777);
  return v;
}

// A destination record of this driver: its first 1,236 bytes 0xEE, the rest 0xDD, its own header fields.
struct Destination {
  SettingsRecord r{};
  Destination() {
    std::memset(r.bytes, 0xEE, kDevmodeSize);
    std::memset(r.bytes + kDevmodeSize, 0xDD, kSettingsRecordSize - kDevmodeSize);
    StoreU16(&r, 64, 0x0401);
    StoreU16(&r, 66, 0x0400);
    StoreU16(&r, 68, 220);
    StoreU16(&r, 70, 1016);
    RestampBlockBases(&r);
  }
};

TEST(PublicDevmodeVersion, SizeImpliesTheVersionElseTheStoredOne) {
  struct Case { uint16_t size, stored, expect; } cases[] = {
      {188, 0x0999, 0x0320}, {212, 0x0999, 0x0400}, {220, 0x0999, 0x0401}, {300, 0x0500, 0x0500}, {96, 0, 0}};
  for (const auto& c : cases) {
    auto dm = SourceDevmode(c.size, 0, c.stored, 0, 220);
    EXPECT_EQ(GetDevmodeSpecVersion(dm.data()), c.expect) << c.size;
  }
  EXPECT_EQ(GetDevmodeSpecVersion(nullptr), 0);
}

TEST(PublicDevmodeCopy, VersionsSizesAndExtentsDecideWhatIsCopied) {
  enum Fn { kConvert, kCopy };
  struct Case {
    const char* what;
    Fn fn;
    uint16_t size, extra, spec, driver;
    uint32_t bytes;  // length of the caller's buffer; 0: exactly the declared extent, not passed
    int32_t result;
    uint32_t publicCopied, privateCopied;
  } cases[] = {
      {"3.20 layout", kConvert, 188, 0, 0x0320, 0x0300, 0, 188, 188, 0},
      {"3.20 layout through the copy", kCopy, 188, 1016, 0x0320, 0x0300, 0, 1204, 188, 1016},
      {"3.20 layout with a larger private part", kConvert, 188, 2000, 0x0320, 0x0300, 0, 1204, 188, 1016},
      {"current size converted", kConvert, 220, 1016, 0x0401, 0x0400, 0, 1236, 220, 1016},
      {"4.00 size refused by the conversion", kConvert, 212, 1016, 0x0400, 0x0400, 0, -1, 0, 0},
      {"4.00 size copied", kCopy, 212, 1016, 0x0400, 0x0400, 0, 1228, 212, 1016},
      {"this driver", kCopy, 220, 1016, 0x0401, 0x0400, 0, 1236, 220, 1016},
      {"foreign driver version", kCopy, 220, 1016, 0x0401, 0x0301, 0, -1, 220, 0},
      {"foreign private part", kCopy, 220, 500, 0x0401, 0x0400, 0, -1, 220, 0},
      {"another driver without private part", kCopy, 220, 0, 0x0401, 0x0001, 0, -1, 220, 0},
      {"odd size with its own version", kCopy, 300, 1016, 0x0500, 0x0400, 0, 1236, 220, 1016},
      {"odd size without version", kCopy, 300, 1016, 0, 0x0400, 0, -1, 0, 0},
      {"cut short in the private part", kCopy, 220, 1016, 0x0401, 0x0400, 600, -1, 220, 0},
      {"cut short in the private part, converted", kConvert, 188, 1016, 0x0320, 0x0400, 600, 600, 188, 412},
      {"cut short in the public part", kCopy, 220, 1016, 0x0401, 0x0400, 150, -1, 0, 0},
      {"too short for its size fields", kCopy, 220, 1016, 0x0401, 0x0400, 70, -1, 0, 0},
      {"declares less than its size fields", kCopy, 40, 20, 0x0401, 0x0400, 72, -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto src = SourceDevmode(c.size, c.extra, c.spec, c.driver, c.bytes);
    Destination dst;
    const Destination before;
    const int32_t got = c.fn == kConvert ? ConvertDevmodeFromOld(src.data(), &dst.r, c.bytes)
                                         : CopyDevmodeInto(src.data(), &dst.r, c.bytes);
    EXPECT_EQ(got, c.result);

    // The destination keeps its own version, size and extra fields whatever was copied.
    EXPECT_EQ(LoadU16(&dst.r, 64), 0x0401);
    EXPECT_EQ(LoadU16(&dst.r, 66), 0x0400);
    EXPECT_EQ(LoadU16(&dst.r, 68), 220);
    EXPECT_EQ(LoadU16(&dst.r, 70), 1016);
    for (uint32_t i = 0; i < kPublicDevmodeSize; ++i) {
      if (i >= 64 && i < 72) continue;
      ASSERT_EQ(dst.r.bytes[i], i < c.publicCopied ? src[i] : before.r.bytes[i]) << "public byte " << i;
    }
    for (uint32_t i = 0; i < kPrivateDevmodeSize; ++i) {
      const uint32_t at = kPublicDevmodeSize + i;
      if (at >= kOffBase1 && at < kOffBase3 + 2) continue;
      ASSERT_EQ(dst.r.bytes[at], i < c.privateCopied ? src[c.size + i] : before.r.bytes[at]) << "private byte " << i;
    }
    // The block bases are always the fixed ones, and nothing beyond the DEVMODE is written.
    EXPECT_EQ(LoadU16(&dst.r, kOffBase1), 0);
    EXPECT_EQ(LoadU16(&dst.r, kOffBase2), 1236);
    EXPECT_EQ(LoadU16(&dst.r, kOffBase3), 6500);
    EXPECT_EQ(std::memcmp(dst.r.bytes + kDevmodeSize, before.r.bytes + kDevmodeSize, kSettingsRecordSize - kDevmodeSize), 0);
  }
}

TEST(PublicDevmodeCopy, MissingDevmodesAreRefused) {
  auto src = SourceDevmode(220, 1016, 0x0401, 0x0400);
  Destination dst;
  EXPECT_EQ(CopyDevmodeInto(nullptr, &dst.r), -1);
  EXPECT_EQ(CopyDevmodeInto(src.data(), nullptr), -1);
  EXPECT_EQ(ConvertDevmodeFromOld(nullptr, &dst.r), -1);
  EXPECT_EQ(ConvertDevmodeFromOld(src.data(), nullptr), -1);
  StoreU16(&dst.r, 68, 96);  // a destination of an odd size without a version
  StoreU16(&dst.r, 64, 0);
  EXPECT_EQ(CopyDevmodeInto(src.data(), &dst.r), -1);
}

}  // namespace
}  // namespace hlcs::test
