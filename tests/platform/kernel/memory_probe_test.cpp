// IsBadWritePtr: writable heap and stack memory passes unchanged; unmapped and read-only pages fail without a fault.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

#include "win/kernel.h"

namespace {

TEST(MemoryProbe, WritableRangesPassAndKeepTheirBytes) {
  char stack[100];
  std::memset(stack, 'q', sizeof stack);
  EXPECT_FALSE(IsBadWritePtr(stack, sizeof stack));
  EXPECT_EQ(stack[99], 'q');
  EXPECT_FALSE(IsBadWritePtr(nullptr, 0));
  EXPECT_TRUE(IsBadWritePtr(nullptr, 1));
}

TEST(MemoryProbe, UnmappedAndReadOnlyPagesFail) {
  const long page = 4096;
  void* p = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  auto* bytes = static_cast<char*>(p);
  ASSERT_EQ(mprotect(bytes + page, page, PROT_READ), 0);
  ASSERT_EQ(munmap(bytes + 2 * page, page), 0);
  EXPECT_FALSE(IsBadWritePtr(bytes, page));
  // A range that runs into the read-only page, and one that runs into the unmapped page.
  EXPECT_TRUE(IsBadWritePtr(bytes + page - 8, 16));
  EXPECT_TRUE(IsBadWritePtr(bytes + page, 8));
  EXPECT_TRUE(IsBadWritePtr(bytes + 2 * page - 8, 16));
  // A range that wraps the address space.
  EXPECT_TRUE(IsBadWritePtr(bytes, ~UINT_PTR{0}));
  munmap(bytes, 2 * page);
}

}  // namespace
