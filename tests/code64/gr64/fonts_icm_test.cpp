// The font hooks answer as a driver without device fonts; colour transforms are made from the destination
// profile the engine hands over, released before a second one and when deleted, their handles emptied.
#include <cstring>

#include "gr64_fixture.h"
#include "record/setting_ids.h"
#include "win/icm.h"
#include "win/icm_mode.h"

namespace hlcs::test {
namespace {

using namespace gr;

class FontsIcm : public GrDeviceTest {
 protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    ASSERT_NE(Enable(), nullptr);
    d_ = reinterpret_cast<DHPDEV>(dev_);
  }
  // A profile of `size` bytes whose header declares `declared` bytes, with the "acsp" signature when `signed`.
  static std::vector<BYTE> Profile(size_t size, uint32_t declared, bool signedHeader = true) {
    std::vector<BYTE> p(size, 0);
    if (size >= 4) {
      p[0] = BYTE(declared >> 24), p[1] = BYTE(declared >> 16), p[2] = BYTE(declared >> 8), p[3] = BYTE(declared);
    }
    if (signedHeader && size >= 40) std::memcpy(p.data() + 36, "acsp", 4);
    return p;
  }
  HANDLE Create(std::vector<BYTE>& profile) {
    return DrvIcmCreateColorTransform(d_, &space_, nullptr, 0, profile.empty() ? nullptr : profile.data(),
                                      ULONG(profile.size()), nullptr, 0, 0);
  }
  DHPDEV d_ = nullptr;
  LOGCOLORSPACEW space_{};
};

TEST_F(FontsIcm, TheFontHooksAnswerAsADriverWithoutDeviceFonts) {
  ULONG_PTR id = 99;
  SetLastError(0);
  EXPECT_EQ(DrvQueryFont(d_, 0, 1, &id), nullptr);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  id = 99;
  SetLastError(0);
  auto* pairs = static_cast<const FD_KERNINGPAIR*>(DrvQueryFontTree(d_, 0, 1, QFT_KERNPAIRS, &id));
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(pairs[0].wcFirst, 0);
  EXPECT_EQ(pairs[0].wcSecond, 0);
  EXPECT_EQ(pairs[0].fwdKern, 0);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(DrvQueryFontTree(d_, 0, 1, QFT_GLYPHSET, &id), nullptr);
  EXPECT_EQ(GetLastError(), 0u) << "a glyph-set query sets no error";
  EXPECT_EQ(DrvQueryFontTree(d_, 0, 1, 7, &id), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  FONTOBJ font{};
  HGLYPH glyph = 1;
  USHORT width = 0;
  EXPECT_TRUE(DrvQueryAdvanceWidths(d_, &font, QAW_GETWIDTHS, &glyph, &width, 0));
  SetLastError(0);
  EXPECT_FALSE(DrvQueryAdvanceWidths(d_, &font, QAW_GETEASYWIDTHS, &glyph, &width, 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(DrvQueryAdvanceWidths(d_, &font, 5, &glyph, &width, 0));
  EXPECT_EQ(DrvQueryFontData(d_, &font, 0, 0, nullptr, nullptr, 0), LONG(FD_ERROR));
}

TEST_F(FontsIcm, AColourTransformIsMadeFromTheDestinationProfileAndDeleted) {
  auto good = Profile(200, 180);
  HANDLE first = Create(good);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(dev_->colorTransform, first);
  HANDLE firstProfile = dev_->colorProfile;
  ASSERT_NE(firstProfile, nullptr);
  // A second create releases what the device held.
  HANDLE second = Create(good);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(DeleteColorTransform(first));
  EXPECT_FALSE(CloseColorProfile(firstProfile));
  // Delete releases what the device holds, whatever the engine names, and empties the handles.
  HANDLE secondProfile = dev_->colorProfile;
  EXPECT_TRUE(DrvIcmDeleteColorTransform(d_, nullptr));
  EXPECT_EQ(dev_->colorTransform, nullptr);
  EXPECT_EQ(dev_->colorProfile, nullptr);
  EXPECT_FALSE(DeleteColorTransform(second));
  EXPECT_FALSE(CloseColorProfile(secondProfile));
  EXPECT_TRUE(DrvIcmDeleteColorTransform(d_, second)) << "nothing held: nothing to delete";
}

// Through the engine: switching colour management on for a device that does its own asks it for a transform to
// the DC's output profile (none: the switch fails); switching off and deleting the DC delete it. A device
// without its own colour management needs no transform.
TEST_F(FontsIcm, TheEngineAsksADeviceWithItsOwnColourManagementForATransform) {
  namespace S = core::Setting;
  std::vector<BYTE> dm = PrinterDevmode([](core::SettingsSession* s) {
    core::SetSetting(s, S::dmColor, DMCOLOR_COLOR);
    core::SetSetting(s, S::pdmColorMatching, 1);
    core::SetSetting(s, S::pdmICMType, 1);
  });
  HDC dc = Dc(reinterpret_cast<const DEVMODEW*>(dm.data()));
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(SetICMMode(dc, ICM_ON), 0) << "no output profile, no transform";
  EXPECT_EQ(SetICMMode(dc, ICM_QUERY), ICM_OFF);
  auto good = Profile(200, 180);
  WriteHostFile(root_.Host("c/out.icm"), std::string(good.begin(), good.end()));
  ASSERT_TRUE(SetICMProfileW(dc, const_cast<LPWSTR>(u"C:\\out.icm")));
  EXPECT_NE(SetICMMode(dc, ICM_ON), 0);
  EXPECT_EQ(SetICMMode(dc, ICM_QUERY), ICM_ON);
  EXPECT_NE(SetICMMode(dc, ICM_OFF), 0);
  EXPECT_EQ(SetICMMode(dc, ICM_QUERY), ICM_OFF);
  EXPECT_NE(SetICMMode(dc, ICM_ON), 0);
  EXPECT_EQ(SetICMMode(dc, 7), 0);
  EXPECT_TRUE(DeleteDC(dc));
  std::vector<BYTE> engineIcm = PrinterDevmode([](core::SettingsSession* s) {
    core::SetSetting(s, S::dmColor, DMCOLOR_COLOR);
    core::SetSetting(s, S::pdmColorMatching, 0);
  });
  HDC plain = Dc(reinterpret_cast<const DEVMODEW*>(engineIcm.data()));
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(SetICMMode(plain, ICM_ON), 0);
  EXPECT_TRUE(DeleteDC(plain));
}

TEST_F(FontsIcm, EmptyOrDamagedProfilesGiveNoTransform) {
  struct {
    const char* what;
    std::vector<BYTE> profile;
  } cases[] = {
      {"no profile", {}},
      {"shorter than a header", Profile(100, 100)},
      {"a size beyond the buffer", Profile(200, 201)},
      {"a size below a header", Profile(200, 127)},
      {"no signature", Profile(200, 200, false)},
  };
  for (auto& c : cases) {
    EXPECT_EQ(Create(c.profile), nullptr) << c.what;
    EXPECT_EQ(dev_->colorTransform, nullptr) << c.what;
    EXPECT_EQ(dev_->colorProfile, nullptr) << c.what;
  }
  // A profile of exactly a header is taken.
  auto exact = Profile(128, 128);
  EXPECT_NE(Create(exact), nullptr);
  EXPECT_TRUE(DrvIcmDeleteColorTransform(d_, nullptr));
}

}  // namespace
}  // namespace hlcs::test
