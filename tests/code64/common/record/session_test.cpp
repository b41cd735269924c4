// The session's application-interface block: the last error the core writes into it.
#include <gtest/gtest.h>

#include "record/session.h"
#include "session_fixture.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;

TEST_F(SysRootTest, ApiSessionErrorReachesOnlyASessionWithTheBlock) {
  RecordSession s;
  ASSERT_TRUE(s.get() && s->work);
  EXPECT_EQ(s->work->apiBlock, nullptr);  // sessions of the other libraries have none
  EXPECT_EQ(SetApiSessionError(s.get(), 201), 0);
  EXPECT_EQ(SetApiSessionError(nullptr, 201), 0);
  ApiSessionBlock block{};
  s->work->apiBlock = &block;
  EXPECT_EQ(SetApiSessionError(s.get(), 201), 1);
  EXPECT_EQ(block.lastError, 201u);
  EXPECT_EQ(SetApiSessionError(s.get(), 0), 1);
  EXPECT_EQ(block.lastError, 0u);
  s->work->apiBlock = nullptr;
}

}  // namespace
}  // namespace hlcs::test
