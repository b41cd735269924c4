// Critical sections: recursion for the owner, exclusion of other threads, misuse left harmless.
#include <atomic>
#include <thread>
#include <vector>

#include "sysroot_fixture.h"

namespace {

TEST(CriticalSection, RecursiveForTheOwnerExclusiveForOthers) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  EXPECT_EQ(cs.SpinCount, 4000u);
  EnterCriticalSection(&cs);
  ASSERT_TRUE(TryEnterCriticalSection(&cs));
  EXPECT_EQ(cs.RecursionCount, 2);
  EXPECT_EQ(reinterpret_cast<intptr_t>(cs.OwningThread), static_cast<intptr_t>(GetCurrentThreadId()));

  BOOL otherGot = TRUE;
  std::thread([&] {
    otherGot = TryEnterCriticalSection(&cs);
    LeaveCriticalSection(&cs);  // not the owner: leaves nothing
  }).join();
  EXPECT_FALSE(otherGot);
  EXPECT_EQ(cs.RecursionCount, 2);

  LeaveCriticalSection(&cs);
  std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(otherGot);  // still entered once
  LeaveCriticalSection(&cs);
  EXPECT_EQ(cs.OwningThread, nullptr);
  std::thread([&] {
    otherGot = TryEnterCriticalSection(&cs);
    if (otherGot) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(otherGot);
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, GuardsSharedStateAcrossThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  long counter = 0;  // deliberately not atomic: the section is the only guard
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&cs);
        EnterCriticalSection(&cs);  // nested entry by the owner
        long seen = counter;
        counter = seen + 1;
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, ZeroFilledSectionWorks) {
  CRITICAL_SECTION cs{};
  EnterCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
  DeleteCriticalSection(&cs);  // twice: harmless
  EXPECT_EQ(cs.LockSemaphore, nullptr);
}

}  // namespace
