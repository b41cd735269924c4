// PJL SET text linked into the test: the line grammar, the growable buffer and the change-list merge.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "constraint.h"
#include "pjl_text.h"

namespace hlcs::exc {
namespace {

// A positive consumed counts the bytes up to and including the CR LF, which is where a caller goes
// on with the next line.
struct LineCase {
  const char* text;
  int consumed;  // -1 refused, 0 end of text
  const char* name;
  const char* value;
};

TEST(PjlSetLine, Grammar) {
  // A name of 271 characters is the longest taken, 272 bytes with its NUL; one more character is
  // refused, not cut. The value has the same limit.
  const std::string longName = "@PJL SET " + std::string(271, 'N') + " = 1\r\n";
  const std::string tooLongName = "@PJL SET " + std::string(272, 'N') + " = 1\r\n";
  const std::string tooLongValue = "@PJL SET A = " + std::string(272, 'V') + "\r\n";
  // Blanks and tabs may lead the line, and "@PJLSET" passes without one, but the name needs a
  // blank before "=", so "COPIES= 5" is refused while "COPIES =5" passes. Keywords must be in
  // capitals, the value is one word or empty, and the line must end in CR LF. The first case
  // counts 9 for "@PJL SET ", 6 for the name, 3 for " = ", then 1, 1 and 2: 22.
  const LineCase cases[] = {
      {"@PJL SET COPIES = 5 \r\n", 22, "COPIES", "5"},
      {"  \t@PJL\tSET COPIES =5 \r\n", 24, "COPIES", "5"},
      {"@PJLSET TRAY = ALL\r\n", 20, "TRAY", "ALL"},
      {"@PJL SET TRAY =\r\n", 17, "TRAY", ""},
      {"@PJL SET TRAY = ALL \r\n@PJL SET X = Y \r\n", 22, "TRAY", "ALL"},
      {"@PJL SET COPIES= 5\r\n", -1, "", ""},
      {"@pjl SET COPIES = 5\r\n", -1, "", ""},
      {"@PJL SET COPIES = 5\n", -1, "", ""},
      {"@PJL SET COPIES = 5 6\r\n", -1, "", ""},
      {"@PJL SET COPIES = 5\r", -1, "", ""},
      {"@PJL SET\r\n", -1, "", ""},
      {"@PJL INFO COPIES = 5\r\n", -1, "", ""},
      {" \t ", 0, "", ""},
      {"", 0, "", ""},
      {tooLongName.c_str(), -1, "", ""},
      {tooLongValue.c_str(), -1, "", ""},
  };
  char name[kPjlTokenBytes], value[kPjlTokenBytes];
  for (const LineCase& c : cases) {
    EXPECT_EQ(ParsePjlSetLine(c.text, name, value), c.consumed) << c.text;
    // The buffers are compared only after a line was taken; what they hold after a refusal is not
    // fixed here.
    if (c.consumed > 0) {
      EXPECT_STREQ(name, c.name) << c.text;
      EXPECT_STREQ(value, c.value) << c.text;
    }
  }
  EXPECT_EQ(ParsePjlSetLine(longName.c_str(), name, value), static_cast<int>(longName.size()));
  EXPECT_EQ(std::strlen(name), 271u);
  // A null argument answers 0, the same as the end of the text, and not -1.
  EXPECT_EQ(ParsePjlSetLine(nullptr, name, value), 0);
  EXPECT_EQ(ParsePjlSetLine("@PJL SET A = B\r\n", nullptr, value), 0);
}

TEST(PjlSetLine, WriterAndLookup) {
  ScopedExcText b;
  ASSERT_EQ(InitExcCommandBuffer(&b), 0);
  ASSERT_EQ(AppendPjlSetLine(&b, "TRAY", "ALL"), 0);
  ASSERT_EQ(AppendPjlSetLine(&b, "PAPER", "A4"), 0);
  // The writer puts a blank before the CR LF, a form the parser accepts, so written text can be
  // read back.
  EXPECT_STREQ(b.text, "@PJL SET TRAY = ALL \r\n@PJL SET PAPER = A4 \r\n");
  EXPECT_EQ(b.length, 44);
  char value[kPjlTokenBytes];
  EXPECT_EQ(FindPjlSetValue(b.text, "PAPER", value), 22);
  EXPECT_STREQ(value, "A4");
  EXPECT_EQ(FindPjlSetValue(b.text, "NUP", value), -1);
  // A failed lookup empties the buffer, so the "A4" found before cannot pass for the value of NUP.
  EXPECT_STREQ(value, "");
  // The search stops at the first line that does not parse.
  EXPECT_EQ(FindPjlSetValue("@PJL SET A = 1 \r\nbad\r\n@PJL SET B = 2 \r\n", "B", value), -1);
}

TEST(ExcTextBuffer, GrowsInStepsAndKeepsItsBytes) {
  ScopedExcText b;
  ASSERT_EQ(InitExcCommandBuffer(&b), 0);
  EXPECT_EQ(b.capacity, 4096);
  ASSERT_EQ(AppendExcChar(&b, 'x'), 0);
  std::string big(10000, 'a');
  // A running alphabet shows bytes lost or shifted while the buffer grows, which a run of one
  // letter would hide.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  ASSERT_EQ(AppendExcCommandText(&b, big.c_str()), 0);
  // The text needs 10001 bytes and a NUL, 10002 in all: two steps of 4096 hold 8192, so it takes
  // three, 12288.
  EXPECT_EQ(b.capacity, 12288);
  EXPECT_EQ(b.length, 10001);
  EXPECT_EQ(std::string(b.text), "x" + big);
  // A growth that cannot be met fails with -1 and must leave the length as it was.
  EXPECT_EQ(GrowExcCommandBuffer(&b, INT32_MAX), -1);
  EXPECT_EQ(b.length, 10001);
}

struct MergeCase {
  const char* newValue;
  const char* callerValue;  // nullptr: no caller's line
  bool reported;
};

TEST(MergeCommandLists, ReportsWhatMovedAndWhatWasRefused) {
  // EMPTY has no value here and NEW has no line at all. Each case gives both a value in the fresh
  // list, yet neither may be reported: only a name with a value in the base counts.
  const char* base = "@PJL SET NUP = OFF \r\n@PJL SET EMPTY = \r\n";
  const MergeCase cases[] = {
      {"2IN1P1", nullptr, true},    // moved, nothing asked
      {"2IN1P1", "2IN1P1", false},  // moved as asked
      {"2IN1P1", "4IN1P1", true},   // moved, but not to what was asked
      {"OFF", nullptr, false},      // unchanged
      {"OFF", "OFF", false},        // unchanged, as asked
      {"OFF", "4IN1P1", true},      // asked for and refused
  };
  for (const MergeCase& c : cases) {
    std::string fresh = "@PJL SET NUP = " + std::string(c.newValue) + " \r\n@PJL SET EMPTY = X \r\n@PJL SET NEW = 1 \r\n";
    // Without a caller's value the merge gets a null pointer, not an empty list.
    std::string line = c.callerValue ? "@PJL SET NUP = " + std::string(c.callerValue) + " \r\n" : "";
    ScopedExcText out;
    ASSERT_EQ(InitExcCommandBuffer(&out), 0);
    ASSERT_EQ(MergeCommandLists(&out, base, fresh.c_str(), c.callerValue ? line.c_str() : nullptr), 0);
    // A reported line carries the new value, never the one asked for: OFF with 4IN1P1 asked yields
    // "NUP = OFF", which tells the caller what holds now.
    EXPECT_EQ(std::string(out.text), c.reported ? "@PJL SET NUP = " + std::string(c.newValue) + " \r\n" : "")
        << c.newValue << " / " << (c.callerValue ? c.callerValue : "-");
  }
}

// A long has 32 bits on Windows but may have 64 on the host, so numbers out of range must stop at
// the 32-bit limits and not wrap.
TEST(ValueText, Atol32ReadsAsThePlatformAtol) {
  EXPECT_EQ(Atol32("  42abc"), 42);
  EXPECT_EQ(Atol32("-7"), -7);
  EXPECT_EQ(Atol32("+3"), 3);
  EXPECT_EQ(Atol32("x1"), 0);
  EXPECT_EQ(Atol32("99999999999999999999"), INT32_MAX);
  EXPECT_EQ(Atol32("-99999999999999999999"), INT32_MIN);
}

}  // namespace
}  // namespace hlcs::exc
