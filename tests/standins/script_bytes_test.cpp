// Scripting the stand-ins from bytes: input that runs out makes the usual script, and varied input
// reaches the failures and odd answers fuzz targets need.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "standin_test/script_bytes.h"

namespace hlcs::test {
namespace {

using namespace hlcs::standin::test;

TEST(ScriptBytes, InputThatRunsOutMakesTheUsualScript) {
  // A null pointer is accepted with length 0, and the used-up reader can serve both builders in
  // turn.
  ScriptBytes none(nullptr, 0);
  JobCodeScript s = JobCodeScriptFromBytes(none);
  EXPECT_FALSE(s.refuseLoad);
  EXPECT_FALSE(s.versions);
  EXPECT_TRUE(s.errors.empty());
  EXPECT_TRUE(s.items.empty());  // every item answers from the store

  BidiDevice d = BidiDeviceFromBytes(none, u"Model X");
  EXPECT_TRUE(d.ready);
  EXPECT_EQ(u"Model X", d.model);
  EXPECT_TRUE(d.errors.empty());
  EXPECT_TRUE(d.exactAnswers.empty());
  EXPECT_EQ(262144u, d.memory.value_or(0));
}

TEST(ScriptBytes, VariedInputReachesFailuresAndOddAnswers) {
  // The fixed seed gives the same bytes on every run and platform, since the standard fixes this
  // engine's output, so a failure can be repeated.
  std::mt19937 random(7);
  bool lyingNeeded = false, itemFailure = false, answerFailure = false, exactAnswer = false, statedCount = false,
       unready = false, longTrays = false;
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> bytes(400);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    // Two readers over one buffer let both builders start at the first byte; with one reader, the
    // second builder would get just what the first left.
    ScriptBytes in(bytes.data(), bytes.size()), again(bytes.data(), bytes.size());
    JobCodeScript s = JobCodeScriptFromBytes(in);
    // An answer counts as lying when it states a needed size above 4096; one without a stated size
    // counts as 0.
    for (const auto& [item, answer] : s.items) lyingNeeded |= answer.needed.value_or(0) > 4096;
    itemFailure |= s.errors.count("JobCodeGetItem:10") > 0;
    BidiDevice d = BidiDeviceFromBytes(again, u"M");
    answerFailure |= d.errors.count("Answer:20") > 0;
    exactAnswer |= !d.exactAnswers.empty();
    statedCount |= !d.answerCounts.empty();
    unready |= !d.ready;
    longTrays |= d.trayPapers.size() > d.trays.size();
    EXPECT_LE(in.RestSize(), bytes.size());
  }
  // Checked after the loop because one round in 300 is enough for each case.
  EXPECT_TRUE(lyingNeeded);
  EXPECT_TRUE(itemFailure);
  EXPECT_TRUE(answerFailure);
  EXPECT_TRUE(exactAnswer);
  EXPECT_TRUE(statedCount);
  EXPECT_TRUE(unready);
  EXPECT_TRUE(longTrays);
}

TEST(ScriptBytes, TheSameBytesMakeTheSameScript) {
  std::vector<uint8_t> bytes(200);
  // Multiplying by an odd number modulo 256 makes all 200 bytes differ: 11, 48, 85 and so on, with
  // i = 7 giving 270, stored as 14.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  ScriptBytes a(bytes.data(), bytes.size()), b(bytes.data(), bytes.size());
  BidiDevice x = BidiDeviceFromBytes(a, u"M"), y = BidiDeviceFromBytes(b, u"M");
  EXPECT_EQ(x.trays, y.trays);
  EXPECT_EQ(x.errors, y.errors);
  EXPECT_EQ(x.exactAnswers, y.exactAnswers);
  EXPECT_EQ(a.RestSize(), b.RestSize());
}

}  // namespace
}  // namespace hlcs::test
