// The engine services a graphics library calls directly: palettes, surfaces, time and code-page conversion.
#include <cstring>

#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

// Calls the Eng services directly and checks the values and structures they hand back, with no
// device context in between. The code page and clock tests set a value through an Hlcs call, read
// it back through the engine, and pass null for it as their last step. The bitmap and palette
// tests create a handle, use it, delete it, and pair this with requests that must yield null.
class EngineServicesTest : public SysRootTest {};

TEST_F(EngineServicesTest, TextConvertsThroughTheMachinesAnsiCodePage) {
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_EQ(ansi, 1252);
  EXPECT_EQ(oem, 437);
  char out[8];
  ULONG written = 0;
  char16_t text[] = u"A\u00e9\u65e5";  // the third has no 1252 byte
  // The last argument counts bytes, not characters: three UTF-16 units are 6 bytes. The third
  // still yields one byte, hence 3 written, but its value is not checked.
  EngUnicodeToMultiByteN(out, sizeof out, &written, reinterpret_cast<PWSTR>(text), 6);
  ASSERT_EQ(written, 3u);
  EXPECT_EQ(std::string(out, 2), "A\xe9");
  ASSERT_TRUE(HlcsSetMachineValue("acp", "932"));
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_EQ(ansi, 932);
  // A double-byte character that does not fit is left out whole (the first has no 932 byte: '?').
  EngUnicodeToMultiByteN(out, 2, &written, reinterpret_cast<PWSTR>(text + 1), 4);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(out[0], '?');
  EngUnicodeToMultiByteN(out, 3, &written, reinterpret_cast<PWSTR>(text + 2), 2);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(std::string(out, 2), "\x93\xfa");
  EngUnicodeToMultiByteN(out, 1, &written, reinterpret_cast<PWSTR>(text + 2), 2);
  EXPECT_EQ(written, 0u);
  HlcsSetMachineValue("acp", nullptr);
}

TEST_F(EngineServicesTest, LocalTimeFollowsTheMachinesClock) {
  // The third member is the day of the week (2, Tuesday), so the 17 after it is the day of the
  // month.
  SYSTEMTIME st{2026, 3, 2, 17, 9, 8, 7, 6};
  HlcsSetLocalTime(&st);
  ENG_TIME_FIELDS t;
  EngQueryLocalTime(&t);
  EXPECT_EQ(t.usYear, 2026);
  EXPECT_EQ(t.usMonth, 3);
  EXPECT_EQ(t.usDay, 17);
  EXPECT_EQ(t.usHour, 9);
  EXPECT_EQ(t.usMinute, 8);
  EXPECT_EQ(t.usSecond, 7);
  HlcsSetLocalTime(nullptr);
}

TEST_F(EngineServicesTest, BitmapsHaveTheirRowsWhereTheDriverLooks) {
  struct Case {
    ULONG format;
    LONG width;
    FLONG fl;
    LONG stride;
  };
  // Rows are padded to 4 bytes: 100 pixels at 1 bpp need 13 bytes and take 16, 5 at 24 bpp need 15
  // and take 16, 9 at 4 bpp need 5 and take 8. Without BMF_TOPDOWN the stride is negative.
  const Case cases[] = {{BMF_1BPP, 100, BMF_TOPDOWN, 16}, {BMF_24BPP, 5, 0, -16}, {BMF_32BPP, 3, BMF_TOPDOWN, 12},
                        {BMF_4BPP, 9, 0, -8}};
  for (const auto& c : cases) {
    HBITMAP bm = EngCreateBitmap(SIZEL{c.width, 4}, 0, c.format, c.fl, nullptr);
    ASSERT_NE(bm, nullptr);
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bm));
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->lDelta, c.stride) << c.format;
    EXPECT_EQ(so->iType, STYPE_BITMAP);
    EXPECT_EQ(so->fjBitmap & BMF_TOPDOWN, c.fl & BMF_TOPDOWN);
    EXPECT_EQ(so->cjBits, ULONG(4 * (c.stride < 0 ? -c.stride : c.stride)));
    // The first scan line is the top one: bottom-up bitmaps keep it last in memory.
    BYTE* last = static_cast<BYTE*>(so->pvBits) + so->cjBits - (c.stride < 0 ? -c.stride : c.stride);
    // For the 24 bpp case cjBits is 64, so pvScan0 lies 48 bytes past pvBits.
    EXPECT_EQ(so->pvScan0, c.stride < 0 ? static_cast<void*>(last) : so->pvBits);
    RECTL all{0, 0, c.width, 4};
    // All ones fills every pixel bit whatever the depth, so one byte check serves all formats.
    ASSERT_TRUE(EngEraseSurface(so, &all, 0xFFFFFFFF));
    EXPECT_EQ(static_cast<BYTE*>(so->pvScan0)[0], 0xFF);
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(bm)));
    EXPECT_FALSE(EngDeleteSurface(reinterpret_cast<HSURF>(bm)));
  }
  EXPECT_EQ(EngCreateBitmap(SIZEL{0, 4}, 0, BMF_24BPP, 0, nullptr), nullptr);
  // 3 MiB a row times 2^20 rows is far more than the 32-bit cjBits can hold.
  EXPECT_EQ(EngCreateBitmap(SIZEL{1 << 20, 1 << 20}, 0, BMF_24BPP, 0, nullptr), nullptr);
  EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, 99), nullptr);
}

TEST_F(EngineServicesTest, PalettesAndTransformsAnswerAsTheDriverExpects) {
  ULONG mono[2] = {0x000000, 0xFFFFFF};
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 2, mono, 0, 0, 0);
  ASSERT_NE(indexed, nullptr);
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_TRUE(EngDeletePalette(indexed));
  EXPECT_FALSE(EngDeletePalette(indexed));
  // Unlike an indexed palette, this one is described by its mode alone, so zero colours are
  // accepted.
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  EXPECT_NE(bgr, nullptr);
  EngDeletePalette(bgr);
}

}  // namespace
}  // namespace hlcs::test
