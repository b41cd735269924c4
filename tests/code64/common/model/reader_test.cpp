// Tests of the model-description reader: statement syntax, value scanners and ANSI conversions.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "base/ansi_text.h"
#include "hlcs/platform_test.h"
#include "model/model_reader.h"
#include "model_test_support.h"
#include "sysroot_fixture.h"

namespace hlcs::test {
namespace {

using namespace core;

// Statements read from a text: "keyword|option|option2|value" each, and the syntax errors met.
struct ReadResult {
  std::vector<std::string> statements;
  int syntaxErrors = 0;
};

ReadResult ReadAll(const std::string& text) {
  ReadResult out;
  ModelReader* r = OpenModelReaderOnBytes(text.data(), text.size());
  if (!r) return out;
  ModelStatement st;
  for (int code = kReadOk; code == kReadOk || code == kReadSyntax;) {
    code = ReadModelStatement(st, r);
    if (code == kReadOk)
      out.statements.push_back(st.keyword.text + "|" + st.option.text + "|" + st.option2.text + "|" + st.value.text);
    if (code == kReadSyntax) ++out.syntaxErrors;
  }
  CloseModelReader(r);
  return out;
}

TEST(ModelReader, StatementSyntax) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> statements;
    int syntaxErrors;
  } cases[] = {
      {"leading blank ignores the line", " *OpenUI *KPD_RADIOLIST_1: PickOne\n", {}, 0},
      {"comments", "*% note\n# note\n%x\n*CloseUI\n", {"CloseUI|||"}, 0},
      {"keyword only", "*CloseUI\n", {"CloseUI|||"}, 0},
      {"option without colon is dropped", "*KPD_X IDS_Y\n*CloseUI\n", {"CloseUI|||"}, 1},
      {"two options and blanks", "*A  opt  op2 :  v w  \n", {"A|opt|op2|v w  "}, 0},
      {"braces span lines", "*Item 1: {\n a b\n}\n*B: c\n", {"Item|1||{\n a b\n}", "B|||c"}, 0},
      {"paren in quotes", "*CommandString 9: \"a(b\"\n", {}, 1},
      {"escaped paren in quotes", "*CommandString 9: \"a%(b\"\n", {"CommandString|9||\"a%(b\""}, 0},
      {"stray brace", "*FileVersion: 9.00}\n", {}, 1},
      {"last line without line end", "*A: 1\n*B: 2", {"A|||1"}, 0},
      {"open quote swallows the rest", "*A: \"x\n*B: y\n", {}, 0},
      {"CR LF", "*A: v\r\n*B: w\r\n", {"A|||v", "B|||w"}, 0},
      {"percent before line end in quotes", "*A: \"x%\n\"\n*B: 1\n", {"B|||1"}, 1},
      {"empty keyword", "*:x\n*B: 1\n", {"B|||1"}, 1},
  };
  for (auto& c : cases) {
    ReadResult got = ReadAll(c.text);
    EXPECT_EQ(got.statements, c.statements) << c.name;
    EXPECT_EQ(got.syntaxErrors, c.syntaxErrors) << c.name;
  }
}

TEST(ModelReader, UnknownAndOutOfBlockStatementsAreSkippedSilently) {
  auto ctx = Parse("*Foo: 1\n*DefaultKPD_RADIOLIST_1: IDC_PRESET_RADIO_PORTRAIT\n*FileVersion: 9.00\n");
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->stats.skipped, 2u);
  EXPECT_EQ(std::u16string(ctx->fileVersion), u"9.00");
}

TEST(ModelReader, EmptyOrMissingInputGivesNoParse) {
  EXPECT_FALSE(Parse(""));
  EXPECT_FALSE(ParseModelFile(u"C:\\no\\such\\model.dat"));
}

TEST(ModelReader, BinaryInputParsesToNothing) {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 131) & 0xff);
  auto ctx = Parse(bytes);
  ASSERT_TRUE(ctx);
  EXPECT_TRUE(ctx->items.empty());
}

TEST(ModelScanners, WordsQuotedStringsAndNumbers) {
  ModelToken t;
  t.text = "  *KPD_IDC_PRESET_CHOICE_PAPERSIZE:x";
  unsigned char stop = 0;
  EXPECT_STREQ(NextWord(t, &stop), "KPD_IDC_PRESET_CHOICE_PAPERSIZE");
  EXPECT_EQ(stop, ':');

  char text[] = "\"A%\"B<4344>\" tail";
  size_t size = 0, used = 0;
  unsigned char after = 0;
  DecodeQuotedString(text, &size, &used, &after);
  EXPECT_EQ(std::string(text, size - 1), "A\"BCD");
  EXPECT_EQ(used, 12u);
  EXPECT_EQ(after, ' ');

  ModelToken n;
  n.text = " -12x";
  EXPECT_EQ(NextInt(n, &stop), -12);
  EXPECT_EQ(stop, 'x');
  EXPECT_EQ(ParseRuleNumber("1-2=3"), -12);
  EXPECT_EQ(ParseRuleNumber("Judge 7"), 0);
}

TEST(ModelScanners, AnsiToWideKeepsRoomForTheNul) {
  char16_t buffer[16];
  std::fill(std::begin(buffer), std::end(buffer), u'x');
  AnsiToWide(buffer, "abcdefghijklmnopqrst", 15);
  EXPECT_EQ(std::u16string(buffer), u"abcdefghijklmn");
  char bytes[4];
  WideToAnsi(bytes, u"abcdef", 4);
  EXPECT_STREQ(bytes, "abc");
}

class ModelReaderCodePage : public SysRootTest {};

TEST_F(ModelReaderCodePage, DoubleByteTrailBytesHaveNoSyntaxMeaning) {
  const std::string text = "*A: x\x83{\n*B: 1\n";
  ASSERT_TRUE(HlcsSetMachineValue("acp", "932"));
  ReadResult dbcs = ReadAll(text);
  EXPECT_EQ(dbcs.statements.size(), 2u);
  ASSERT_TRUE(HlcsSetMachineValue("acp", "1252"));
  ReadResult single = ReadAll(text);
  EXPECT_TRUE(single.statements.empty());  // the brace stays open to the end of the file
}

TEST_F(ModelReaderCodePage, FileVersionIsFoundWhereverItStands) {
  // Comment lines of 64 bytes move the statement past the first read of the file (4 KiB).
  auto comments = [](size_t bytes) {
    std::string line = "*% " + std::string(60, '-') + "\n", out;
    while (out.size() + line.size() <= bytes) out += line;
    return out;
  };
  std::string straddling = comments(4032) + "*% " + std::string(52, '-') + "\n";
  ASSERT_EQ(straddling.size(), 4088u);
  straddling += "*FileVersion: 7.20\n";
  struct Case {
    const char* what;
    std::string text;
    const char16_t* version;
  } cases[] = {
      {"at the top", "*FileVersion: 9.00\n*A: 1\n", u"9.00"},
      {"after the first read", comments(5000) + "*FileVersion: 8.10\n", u"8.10"},
      {"cut by the first read", straddling + comments(2000), u"7.20"},
      {"first of two", comments(6000) + "*FileVersion: 6.00\n*FileVersion: 5.00\n", u"6.00"},
      {"none in a long file", comments(9000), u""},
      {"none in a short file", "*A: 1\n", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHostFile(root_.Host("c/m.dat"), c.text);
    char16_t version[16] = {};
    EXPECT_EQ(GetModelFileVersion(u"C:\\m.dat", version), 1);
    EXPECT_EQ(std::u16string(version), std::u16string(c.version));
  }
}

}  // namespace
}  // namespace hlcs::test
