// The spooler's answer packer: an answer larger than a DWORD can name is refused before any byte is written.
#include <gtest/gtest.h>

#include <cstring>

#include "spooler/pack.h"

namespace hlcs::test {
namespace {

using spl::PackAnswer;
using spl::Packer;

// No printer holds 4 GiB of names, so the limit is reached with structure sizes: the measuring pass reads none of
// the bytes it counts.
TEST(SpoolerPacker, AnAnswerPastTheDwordLimitIsRefusedAndNothingIsWritten) {
  constexpr size_t kLimit = 0xFFFFFFFFu;
  struct Case {
    const char* what;
    size_t count, one;
    bool withString;  // each structure also packs an empty string: 2 bytes
    DWORD error;
    DWORD needed;  // what *needed holds afterwards (kUntouched: as it was)
  };
  constexpr DWORD kUntouched = 0xABCD;
  const Case cases[] = {
      {"the structures alone", 2, size_t{1} << 31, false, ERROR_NOT_ENOUGH_MEMORY, kUntouched},
      {"the strings behind them", 1, kLimit - 1, true, ERROR_NOT_ENOUGH_MEMORY, kUntouched},
      {"one byte short of the limit", 1, kLimit - 1, false, ERROR_INSUFFICIENT_BUFFER, DWORD(kLimit - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BYTE buf[16];
    std::memset(buf, 0x5A, sizeof buf);
    DWORD needed = kUntouched;
    int filled = 0;
    SetLastError(0);
    EXPECT_FALSE(PackAnswer(c.count, c.one, buf, sizeof buf, &needed, [&](size_t, BYTE* at, Packer& pk) {
      if (at) ++filled;
      if (c.withString) pk.Str(u"");
    }));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(needed, c.needed);
    EXPECT_EQ(filled, 0);
    for (BYTE b : buf) ASSERT_EQ(b, 0x5A);
  }
}

}  // namespace
}  // namespace hlcs::test
