// hlcsexc's job settings export and quality data through HLCSDrvGetDevmode(Ex) and the quality exports.
#include <cstring>

#include "exc_fixture.h"

namespace hlcs::test {
namespace {

class DevmodeExportTest : public ExcTest {};

TEST_F(DevmodeExportTest, FlagsChooseHowTheRecordIsBuilt) {
  uint32_t id = Open(16);
  std::vector<uint8_t> dm(1236 + 16, 0xab);
  EXPECT_EQ(api_.GetDevmode(id, 3, dm.data()), 1236);  // 1 decides
  EXPECT_EQ(dm[1236], 0xab);
  EXPECT_EQ(Public(dm)->dmSize, 220);
  EXPECT_EQ(api_.GetDevmode(id, 2, nullptr), 1236);
  EXPECT_EQ(api_.GetDevmode(id, 4, nullptr), 1236);
  EXPECT_EQ(api_.GetDevmode(id, 0x10, dm.data()), -1);
  EXPECT_EQ(api_.GetLastError(id), 1);
  EXPECT_EQ(api_.GetDevmode(0, 4, dm.data()), -1);
}

TEST_F(DevmodeExportTest, MergingTheCallersRecord) {
  uint32_t id = Open(16);
  std::vector<uint8_t> dm = Devmode(id);
  EXPECT_EQ(api_.GetDevmodeEx(id, 0x18, dm.data(), dm.data()), -1);
  EXPECT_EQ(api_.GetLastError(id), 1);
  EXPECT_EQ(api_.GetDevmodeEx(id, 8, dm.data(), nullptr), -1);
  EXPECT_EQ(api_.GetLastError(id), 5);
  // A record with a new copy count comes back merged.
  auto* in = reinterpret_cast<DEVMODEW*>(dm.data());
  in->dmCopies = 4;
  in->dmFields |= DM_COPIES;
  std::vector<uint8_t> out(1236);
  EXPECT_EQ(api_.GetDevmodeEx(id, 8, out.data(), dm.data()), 1236);
  EXPECT_EQ(Public(out)->dmCopies, 4);
  // Flags 1, 2 or 4 are the plain export.
  EXPECT_EQ(api_.GetDevmodeEx(id, 4, nullptr, nullptr), 1236);
}

TEST_F(DevmodeExportTest, QualityDataRestoresOnlyTheQualityGroup) {
  uint32_t id = Open(16);
  EXPECT_EQ(api_.SaveQualityData(0), 0);
  EXPECT_EQ(api_.RestoreQualityData(0), 0);
  EXPECT_EQ(api_.SaveQualityData(id), 1);
  ValueRecord copies{1, 5, {}};
  ASSERT_EQ(api_.SetStatus(id, 9, &copies, nullptr, 0), 0);
  EXPECT_EQ(api_.RestoreQualityData(id), 1);
  // Copies are no quality setting: they stay.
  std::vector<uint8_t> dm = Devmode(id);
  EXPECT_EQ(Public(dm)->dmCopies, 5);
}

}  // namespace
}  // namespace hlcs::test
