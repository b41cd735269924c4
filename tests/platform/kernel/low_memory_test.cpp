// Low blocks: below 2 GB, zero-filled, released once, never for an address they did not hand out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "hlcs/low_memory.h"
#include "hlcs/platform_test.h"

namespace {

TEST(LowMemory, BlocksLieBelowTwoGigabytesZeroFilledAndReleaseOnce) {
  void* blocks[4];
  for (auto& b : blocks) {
    b = HlcsLowAlloc(1144);
    ASSERT_NE(b, nullptr);
    EXPECT_LT(reinterpret_cast<uintptr_t>(b) + 1144, uintptr_t(1) << 31);
    const auto* bytes = static_cast<const unsigned char*>(b);
    for (int i = 0; i < 1144; ++i) ASSERT_EQ(bytes[i], 0);
    static_cast<unsigned char*>(b)[1143] = 0xAB;  // the whole size is writable
    EXPECT_TRUE(HlcsLowIsLive(b));
  }
  for (auto& b : blocks) {
    EXPECT_TRUE(HlcsLowFree(b));
    EXPECT_FALSE(HlcsLowIsLive(b));
    EXPECT_FALSE(HlcsLowFree(b));  // a second release frees nothing
  }
}

TEST(LowMemory, ForeignAddressesAndRefusals) {
  void* heap = std::malloc(64);
  int local = 0;
  EXPECT_FALSE(HlcsLowFree(heap));
  EXPECT_FALSE(HlcsLowFree(&local));
  EXPECT_FALSE(HlcsLowFree(nullptr));
  std::free(heap);
  void* block = HlcsLowAlloc(100);
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(HlcsLowFree(static_cast<char*>(block) + 16));  // inside a block is not a block
  EXPECT_TRUE(HlcsLowFree(block));
  EXPECT_EQ(HlcsLowAlloc(0), nullptr);
  HlcsFailAllocations(0, 1);
  EXPECT_EQ(HlcsLowAlloc(100), nullptr);
  HlcsFailAllocations(0, 0);
}

}  // namespace
