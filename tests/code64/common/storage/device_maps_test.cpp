// The device answer maps: trays to settings, paper and media codes to values, option codes to settings, and the
// preferred default tray.
#include <gtest/gtest.h>

#include "record/setting_ids.h"
#include "storage/device_maps.h"

namespace hlcs::test {
namespace {

using namespace core;

TEST(DeviceMaps, TraysShareTheirIndexWhereTheTableSaysSo) {
  EXPECT_EQ(MapTrayPaperId(12), MapTrayPaperId(4));
  EXPECT_EQ(MapTrayLockId(4), 10240u);
  EXPECT_EQ(MapTrayInstalledId(7), 10111u + 25);
  EXPECT_EQ(MapTrayMediaId(11), 10207u + 25);
  EXPECT_EQ(MapTrayOrientId(55), 0u);
}

TEST(DeviceMaps, PaperCodesGiveAValueAndWhetherItIsTurned) {
  const struct {
    uint32_t code, value, rotated;
  } cases[] = {{0, 0, 0}, {1, 0, 0}, {9, 9, 0}, {8, 9, 1}, {57, 3, 1}, {284, 562, 0}, {3, 0, 1}, {99999, 0, 1}};
  for (const auto& c : cases) {
    uint32_t rotated = 7;
    EXPECT_EQ(MapDevicePaperSize(c.code, &rotated), c.value) << c.code;
    EXPECT_EQ(rotated, c.rotated) << c.code;
  }
}

TEST(DeviceMaps, MediaOptionsAndPreferredTrays) {
  EXPECT_EQ(MapDeviceMediaType(0), 0u);
  EXPECT_EQ(MapDeviceMediaType(6), 257u);  // the first pair of code 6 wins
  EXPECT_EQ(MapDeviceMediaType(115), 1040u);
  EXPECT_EQ(MapDeviceMediaType(35), 0u);
  EXPECT_EQ(MapDeviceOptionCode(1), Setting::pdmSourceOptionTypeDuplex);
  EXPECT_EQ(MapDeviceOptionCode(104), Setting::pdmSourceOptionTypeLCT1);
  EXPECT_EQ(MapDeviceOptionCode(2), 0u);
  const uint32_t a[] = {9, 0, 4}, b[] = {55, 0}, c[] = {101, 5, 101};
  EXPECT_EQ(PickPreferredTray(a, 3), 4u);
  EXPECT_EQ(PickPreferredTray(b, 2), 0u);
  EXPECT_EQ(PickPreferredTray(c, 3), 5u);
  EXPECT_EQ(PickPreferredTray(nullptr, 3), 0u);
}

}  // namespace
}  // namespace hlcs::test
