// hlcsexc's status items through HLCSDrvGetStatus and HLCSDrvSetStatus: record versions, the single-value
// items, refusals with their rollback, and the changed-items bitmap.
#include <cstring>

#include "exc_fixture.h"

namespace hlcs::test {
namespace {

class StatusTest : public ExcTest {
 protected:
  uint32_t Get(uint32_t id, uint32_t item) {
    ValueRecord r{1, 0xffffffff, {}};
    EXPECT_EQ(api_.GetStatus(id, item, &r, 1), 32) << item;
    return r.value;
  }
};

TEST_F(StatusTest, SingleValueItemsReadAndSet) {
  uint32_t id = Open(16);
  EXPECT_EQ(api_.GetStatus(id, 9, nullptr, 1), 32);
  ValueRecord copies{1, 3, {}};
  std::memset(copies.rest, 0x5a, sizeof copies.rest);
  uint8_t changed[64];
  std::memset(changed, 0xff, sizeof changed);
  EXPECT_EQ(api_.SetStatus(id, 9, &copies, changed, 0), 0);
  EXPECT_EQ(Get(id, 9), 3u);
  std::vector<uint8_t> dm = Devmode(id);
  EXPECT_EQ(Public(dm)->dmCopies, 3);
  EXPECT_TRUE(Public(dm)->dmFields & DM_COPIES);
  // The set item's own bit is not raised for a plain value; the rest of the bitmap was rewritten.
  EXPECT_EQ(changed[1] & 0x80, 0);
  // GET leaves the rest of the record as the caller put it.
  ValueRecord read{1, 0, {}};
  std::memset(read.rest, 0x77, sizeof read.rest);
  EXPECT_EQ(api_.GetStatus(id, 9, &read, 1), 32);
  EXPECT_EQ(read.rest[23], 0x77);
}

TEST_F(StatusTest, RecordVersionsAreStampedAndChecked) {
  uint32_t id = Open(16);
  ValueRecord r{};
  // Version 0 asks for the latest; the record comes back stamped with it.
  EXPECT_EQ(api_.GetStatus(id, 9, &r, 0), 32);
  EXPECT_EQ(r.version, 1u);
  EXPECT_EQ(api_.GetStatus(id, 9, &r, 2), -1);
  EXPECT_EQ(api_.GetLastError(id), 6);
  EXPECT_EQ(api_.GetStatus(id, 9, &r, -4), -1);
  EXPECT_EQ(api_.GetLastError(id), 6);
  // A newer record with mode 2 answers the latest version and changes nothing.
  const uint32_t before = Get(id, 9);
  ValueRecord newer{9, before + 1, {}};
  EXPECT_EQ(api_.SetStatus(id, 9, &newer, nullptr, 2), 1);
  EXPECT_EQ(Get(id, 9), before);
  // Any other mode reads it as the latest and answers that version on success.
  EXPECT_EQ(api_.SetStatus(id, 9, &newer, nullptr, 1), 1);
  EXPECT_EQ(Get(id, 9), before + 1);
}

TEST_F(StatusTest, RefusedValueRollsBackAndZeroesTheBitmap) {
  uint32_t id = Open(16);
  const std::vector<uint8_t> before = Devmode(id);
  ValueRecord source{1, 0x7777, {}};
  uint8_t changed[64];
  std::memset(changed, 0xff, sizeof changed);
  EXPECT_EQ(api_.SetStatus(id, 2, &source, changed, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
  for (uint8_t b : changed) EXPECT_EQ(b, 0);
  const std::vector<uint8_t> after = Devmode(id);
  EXPECT_EQ(Public(after)->dmDefaultSource, Public(before)->dmDefaultSource);
  EXPECT_EQ(std::memcmp(before.data() + 220, after.data() + 220, 1016), 0);
}

TEST_F(StatusTest, RowsWithoutHandlersAndMissingRecords) {
  uint32_t id = Open(16);
  ValueRecord r{1, 0, {}};
  EXPECT_EQ(api_.SetStatus(id, 36, &r, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 100);
  // A get without a handler keeps the last error.
  EXPECT_EQ(api_.GetStatus(id, 36, &r, 1), -1);
  EXPECT_EQ(api_.GetLastError(id), 100);
  EXPECT_EQ(api_.SetStatus(id, 9, nullptr, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 5);
  // Item 44 exists in no build.
  EXPECT_EQ(api_.SetStatus(id, 44, &r, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 2);
}

TEST_F(StatusTest, SuccessfulSetLeavesNoPreset) {
  uint32_t id = Open(16);
  ValueRecord orientation{1, 2, {}};
  EXPECT_EQ(api_.SetStatus(id, 6, &orientation, nullptr, 0), 0);
  EXPECT_EQ(Get(id, 6), 2u);
  std::vector<uint8_t> dm = Devmode(id);
  EXPECT_EQ(Public(dm)->dmOrientation, 2);
  EXPECT_TRUE(Public(dm)->dmFields & DM_ORIENTATION);
}

}  // namespace
}  // namespace hlcs::test
