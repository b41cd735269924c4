// The record's fixed layout helpers: the size fields of a DEVMODE read at any address.
#include <gtest/gtest.h>
#include <cstring>

#include "record/record.h"

using namespace hlcs::core;

TEST(DevmodeSizeFields, AreReadUnalignedFromTheirPublicOffsets) {
  DEVMODEW dm{};
  dm.dmDriverVersion = 0x0501;
  dm.dmSize = 220;
  dm.dmDriverExtra = 1016;
  alignas(8) unsigned char bytes[sizeof(DEVMODEW) + 1] = {};
  std::memcpy(bytes + 1, &dm, sizeof dm);  // one byte off any alignment
  const DevmodeSizeFields f = ReadDevmodeSizeFields(bytes + 1);
  EXPECT_EQ(f.driverVersion, 0x0501);
  EXPECT_EQ(f.size, 220);
  EXPECT_EQ(f.driverExtra, 1016);
  EXPECT_EQ(f.Extent(), kDevmodeSize);
  EXPECT_EQ(kDevmodeSizeFieldsEnd, 72u);
}
