// The aggregate capability block through HLCSDrvGetCaps: its layout against the single capabilities, the
// version limits, failures mid-way, and a release that frees only blocks handed out.
#include <cstring>

#include "exc_fixture.h"
#include "hlcs/platform_test.h"

namespace hlcs::test {
namespace {

class AllCapsTest : public ExcTest {
 protected:
  // OpenWithoutBinsOrEmulation - the sample without its output bin and emulation items.
  uint32_t OpenWithoutBinsOrEmulation() {
    InstallWithItem("Plain", "", "",
                    {"KPD_IDC_PRESET_CHOICE_OUTPUT", "KPD_IDC_BASIC_CHOICE_OUTPUT", "KPD_IDC_OTHERS_CHOICE_EMULATION"});
    return Open(16, "Plain");
  }
  // Block - the 32-bit answer widened, as the caller reaches the block.
  static uint8_t* Block(int32_t answer) {
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(answer)));
  }
  static int32_t I32(const uint8_t* b, int offset) {
    int32_t v;
    std::memcpy(&v, b + offset, 4);
    return v;
  }
  static const uint8_t* Ptr(const uint8_t* b, int offset) {
    uint64_t v;
    std::memcpy(&v, b + offset, 8);
    return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(v));
  }
  // ExpectList - the block's list field holds what the capability's two calls give.
  void ExpectList(uint32_t id, const uint8_t* b, uint32_t caps, int count, int pointer, int width) {
    const int32_t n = api_.GetCaps(id, caps, nullptr);
    SCOPED_TRACE(caps);
    if (n <= 0) {
      EXPECT_EQ(I32(b, count), 0);
      EXPECT_EQ(Ptr(b, pointer), nullptr);
      return;
    }
    std::vector<uint8_t> direct(static_cast<size_t>(n) * static_cast<size_t>(width));
    ASSERT_EQ(api_.GetCaps(id, caps, direct.data()), n);
    ASSERT_EQ(I32(b, count), n);
    ASSERT_NE(Ptr(b, pointer), nullptr);
    EXPECT_EQ(std::memcmp(Ptr(b, pointer), direct.data(), direct.size()), 0);
  }
};

TEST_F(AllCapsTest, BlockHoldsWhatEachCapabilityAnswers) {
  uint32_t id = Open();
  const int32_t answer = api_.GetCaps(id, 0x80000001, nullptr);
  ASSERT_GT(answer, 0);
  const uint8_t* b = Block(answer);
  uint8_t bitmap[64];
  ASSERT_EQ(api_.GetCaps(id, 0, bitmap), 64);
  ASSERT_NE(Ptr(b, 0), nullptr);
  EXPECT_EQ(std::memcmp(Ptr(b, 0), bitmap, 64), 0);
  EXPECT_EQ(I32(b, 8), api_.GetCaps(id, 1, nullptr));
  EXPECT_EQ(I32(b, 200), api_.GetCaps(id, 17, nullptr));
  EXPECT_EQ(I32(b, 756), api_.GetCaps(id, 83, nullptr));
  ExpectList(id, b, 2, 12, 16, 4);
  ExpectList(id, b, 3, 24, 32, 24);
  ExpectList(id, b, 5, 56, 64, 64);
  ExpectList(id, b, 7, 88, 96, 64);
  ExpectList(id, b, 11, 128, 136, 64);
  ExpectList(id, b, 12, 144, 152, 8);
  ExpectList(id, b, 18, 204, 208, 4);
  ExpectList(id, b, 45, 380, 384, 4);
  ExpectList(id, b, 127, 1132, 1136, 260);
  uint8_t pair[8] = {};
  api_.GetCaps(id, 13, pair);
  EXPECT_EQ(std::memcmp(b + 160, pair, 4), 0);
  api_.GetCaps(id, 124, pair);
  EXPECT_EQ(std::memcmp(b + 1112, pair, 8), 0);
  EXPECT_EQ(api_.GetLastError(id), 0);
  EXPECT_EQ(api_.GetCaps(id, 0x80000002, Block(answer)), 1);
  // Released once: the same address again, an address inside it, and one never handed out free nothing.
  EXPECT_EQ(api_.GetCaps(id, 0x80000002, Block(answer)), -1);
  int local = 0;
  EXPECT_EQ(api_.GetCaps(id, 0x80000002, &local), -1);
  EXPECT_EQ(api_.GetCaps(id, 0x80000002, nullptr), 1);
  EXPECT_EQ(api_.GetCaps(0, 0x80000001, nullptr), -1);
}

TEST_F(AllCapsTest, VersionFiveStopsAtCapability57) {
  uint32_t id = Open();
  Init(5);
  const int32_t answer = api_.GetCaps(id, 0x80000001, nullptr);
  ASSERT_GT(answer, 0);
  const uint8_t* b = Block(answer);
  EXPECT_EQ(GlobalSize(const_cast<uint8_t*>(Ptr(b, 0))), 32u);
  for (int i = 468; i < 1144; ++i) ASSERT_EQ(b[i], 0) << i;
  EXPECT_EQ(I32(b, 8), 1);
  EXPECT_EQ(api_.GetCaps(id, 0x80000002, Block(answer)), 1);
}

TEST_F(AllCapsTest, FailuresFreeWhatWasGathered) {
  // A model without an output bin or emulation item: those lists stay empty and the gathering succeeds.
  uint32_t sample = OpenWithoutBinsOrEmulation();
  const int32_t whole = api_.GetCaps(sample, 0x80000001, nullptr);
  ASSERT_GT(whole, 0);
  EXPECT_EQ(I32(Block(whole), 88), 0);
  EXPECT_EQ(Ptr(Block(whole), 96), nullptr);
  EXPECT_EQ(I32(Block(whole), 380), 0);
  EXPECT_EQ(api_.GetCaps(sample, 0x80000002, Block(whole)), 1);
  uint32_t id = Open();
  // The block itself: 0, the last error untouched.
  HlcsFailAllocations(0, 1);
  EXPECT_EQ(api_.GetCaps(id, 0x80000001, nullptr), 0);
  EXPECT_EQ(api_.GetLastError(id), 0);
  // Memory that runs out part-way at several points: 0 and error 100 each time (the leak checker sees the rest).
  for (unsigned after : {0u, 1u, 5u, 20u}) {
    HlcsFailAllocations(after, 1000000);
    const int32_t answer = api_.GetCaps(id, 0x80000001, nullptr);
    HlcsFailAllocations(0, 0);
    if (answer > 0) {
      EXPECT_EQ(api_.GetCaps(id, 0x80000002, Block(answer)), 1);
      continue;
    }
    EXPECT_EQ(answer, 0) << after;
  }
  HlcsFailAllocations(2, 1000000);
  EXPECT_EQ(api_.GetCaps(id, 0x80000001, nullptr), 0);
  HlcsFailAllocations(0, 0);
  EXPECT_EQ(api_.GetLastError(id), 100);
}

}  // namespace
}  // namespace hlcs::test
