// Tests of the model-description reader: statement syntax, value scanners and ANSI conversions.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/ansi_text.h"
#include "hlcs/platform_test.h"
#include "model/model_cache.h"
#include "model/model_files.h"
#include "model/model_image.h"
#include "model/model_reader.h"
#include "model_test_support.h"
#include "sysroot_fixture.h"

namespace hlcs::test {
namespace {

using namespace core;

// Statements read from a text: "keyword|option|option2|value" each, and the syntax errors met.
struct ReadResult {
  // A part the statement lacks stays empty between its bars, so a lone keyword reads "CloseUI|||".
  std::vector<std::string> statements;
  int syntaxErrors = 0;
};

// Reads the text to its end with one reader and one reused statement. A syntax error is counted
// and reading goes on; any other code than these two ends the loop.
ReadResult ReadAll(const std::string& text) {
  ReadResult out;
  ModelReader* r = OpenModelReaderOnBytes(text.data(), text.size());
  // When no reader can be opened the result is empty, which looks the same as a text without
  // statements.
  if (!r) return out;
  ModelStatement st;
  for (int code = kReadOk; code == kReadOk || code == kReadSyntax;) {
    code = ReadModelStatement(st, r);
    // The joined string is a copy, needed because the next read fills the same st again.
    if (code == kReadOk)
      out.statements.push_back(st.keyword.text + "|" + st.option.text + "|" + st.option2.text + "|" + st.value.text);
    if (code == kReadSyntax) ++out.syntaxErrors;
  }
  CloseModelReader(r);
  return out;
}

// The table pins down where the reader picks up after trouble. A syntax error costs its own
// statement and the following line is read again, as in "empty keyword". A quote left open runs to
// the end of the text and counts as no error. A last line without a line end is not delivered.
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

// *Foo is unknown and the Default statement stands outside an OpenUI block. Both only add to the
// skipped count, and the FileVersion after them is still read.
TEST(ModelReader, UnknownAndOutOfBlockStatementsAreSkippedSilently) {
  auto ctx = Parse("*Foo: 1\n*DefaultKPD_RADIOLIST_1: IDC_PRESET_RADIO_PORTRAIT\n*FileVersion: 9.00\n");
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->stats.skipped, 2u);
  EXPECT_EQ(std::u16string(ctx->fileVersion), u"9.00");
}

// No text at all gives no context, unlike a text without any usable statement, which gives an
// empty one.
TEST(ModelReader, EmptyOrMissingInputGivesNoParse) {
  EXPECT_FALSE(Parse(""));
  EXPECT_FALSE(ParseModelFile(u"C:\\no\\such\\model.dat"));
}

TEST(ModelReader, BinaryInputParsesToNothing) {
  std::string bytes;
  // 131 is odd, so each run of 256 steps yields every byte value once, NUL included. The 4096
  // bytes go through all of them sixteen times.
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 131) & 0xff);
  auto ctx = Parse(bytes);
  ASSERT_TRUE(ctx);
  EXPECT_TRUE(ctx->items.empty());
}

TEST(ModelScanners, WordsQuotedStringsAndNumbers) {
  ModelToken t;
  t.text = "  *KPD_IDC_PRESET_CHOICE_PAPERSIZE:x";
  unsigned char stop = 0;
  // Leading blanks and the star are not part of the word, and the character that ended it is
  // handed back in stop.
  EXPECT_STREQ(NextWord(t, &stop), "KPD_IDC_PRESET_CHOICE_PAPERSIZE");
  EXPECT_EQ(stop, ':');

  // A writable array, because the decoded text replaces the quoted one in place.
  char text[] = "\"A%\"B<4344>\" tail";
  size_t size = 0, used = 0;
  unsigned char after = 0;
  // The percent sign makes the inner quote an ordinary character and <4344> gives "CD". The result
  // has 5 characters and size counts one byte more; used counts the 12 source characters from the
  // opening quote to the closing one.
  DecodeQuotedString(text, &size, &used, &after);
  EXPECT_EQ(std::string(text, size - 1), "A\"BCD");
  EXPECT_EQ(used, 12u);
  EXPECT_EQ(after, ' ');

  ModelToken n;
  n.text = " -12x";
  EXPECT_EQ(NextInt(n, &stop), -12);
  EXPECT_EQ(stop, 'x');
  // The minus sign inside the digits does not end the number but makes it negative: 1 and 2 give
  // -12, and the part from the equals sign on is ignored.
  EXPECT_EQ(ParseRuleNumber("1-2=3"), -12);
  EXPECT_EQ(ParseRuleNumber("Judge 7"), 0);
}

TEST(ModelScanners, AnsiToWideKeepsRoomForTheNul) {
  char16_t buffer[16];
  // Filled with a visible letter, so a missing terminator cannot go unnoticed because the buffer
  // happened to hold zeros.
  std::fill(std::begin(buffer), std::end(buffer), u'x');
  // The size counts the NUL: of 15 places 14 go to letters, a to n, and the last to the
  // terminator.
  AnsiToWide(buffer, "abcdefghijklmnopqrst", 15);
  EXPECT_EQ(std::u16string(buffer), u"abcdefghijklmn");
  char bytes[4];
  WideToAnsi(bytes, u"abcdef", 4);
  EXPECT_STREQ(bytes, "abc");
}

class ModelReaderCodePage : public SysRootTest {};

TEST_F(ModelReaderCodePage, DoubleByteTrailBytesHaveNoSyntaxMeaning) {
  // In code page 932 the byte 0x83 is a lead byte and takes the brace as its trail byte. In 1252
  // it is a character of its own, and the brace opens a block.
  const std::string text = "*A: x\x83{\n*B: 1\n";
  ASSERT_TRUE(HlcsSetMachineValue("acp", "932"));
  ReadResult dbcs = ReadAll(text);
  EXPECT_EQ(dbcs.statements.size(), 2u);
  ASSERT_TRUE(HlcsSetMachineValue("acp", "1252"));
  ReadResult single = ReadAll(text);
  EXPECT_TRUE(single.statements.empty());  // the brace stays open to the end of the file
}

// The version must be found at any offset of the file, also when its statement lies across two
// reads.
TEST_F(ModelReaderCodePage, FileVersionIsFoundWhereverItStands) {
  // Comment lines of 64 bytes move the statement past the first read of the file (4 KiB).
  auto comments = [](size_t bytes) {
    // A line is 3 + 60 + 1 = 64 bytes, and only whole lines are added: comments(5000) gives 78
    // lines, or 4992 bytes.
    std::string line = "*% " + std::string(60, '-') + "\n", out;
    while (out.size() + line.size() <= bytes) out += line;
    return out;
  };
  std::string straddling = comments(4032) + "*% " + std::string(52, '-') + "\n";
  // Guards the arithmetic of the case: 63 lines of 64 bytes and one of 56 make 4088. The first
  // 4096 bytes then end after "*FileVer", in the middle of the keyword.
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
    // The return value is 1 even when the file has no version; only the empty text tells the
    // caller so.
    EXPECT_EQ(GetModelFileVersion(u"C:\\m.dat", version), 1);
    EXPECT_EQ(std::u16string(version), std::u16string(c.version));
  }
}

// The model text as it changes under readers: a reader keeps the text it opened, and a compile gives
// one version of the file or none, never a crash or a mix.
class ModelTextChanging : public SysRootTest {
 protected:
  std::string Path() { return root_.Host("c/m.dat"); }
  // Sample - the sample followed by `strings` numbered command strings of about 60 bytes each.
  static std::string Sample(int strings) {
    std::string text = SampleModelText();
    for (int i = 1; i <= strings; ++i)
      text += "*CommandString " + std::to_string(1000 + i) + ": \"@PJL COMMENT FILLER TEXT " + std::to_string(i) + "<0D0A>\"\n";
    return text;
  }
};

TEST_F(ModelTextChanging, AReaderKeepsTheTextItOpenedWhenTheFileShrinks) {
  std::string text = Sample(2000);
  WriteHostFile(Path(), text);
  // Counted from the text in memory, so the expected number does not depend on the file that is
  // cut below.
  const size_t expected = ReadAll(text).statements.size();
  // Each way to fail has its own code: 2 for no reader, 3 when the file could not be cut, 4 for a
  // wrong number of statements.
  EXPECT_EQ(0, RunInChild([&] {
    ModelReader* r = OpenModelReader(u"C:\\m.dat");
    if (!r) return 2;
    // The cut comes after the open and before the first statement is read. A reader that went back
    // to the file from here on would find it empty.
    if (truncate(Path().c_str(), 0) != 0) return 3;  // another program rewrites the file in place
    size_t statements = 0;
    ModelStatement st;
    for (int code = kReadOk; code == kReadOk || code == kReadSyntax;)
      if ((code = ReadModelStatement(st, r)) == kReadOk) ++statements;
    CloseModelReader(r);
    return statements == expected ? 0 : 4;
  }));
}

TEST_F(ModelTextChanging, ACompileWhileTheFileIsRewrittenGivesOneVersionOrNone) {
  // The versions differ in length as well as content, so rewriting one with the other passes
  // through many sizes.
  const std::string texts[2] = {Sample(6000), Sample(2000)};
  WriteHostFile(Path(), texts[0]);
  EXPECT_EQ(0, RunInChild([&] {
    // Another program rewrites the file in place, one version after the other, as "cat b > m.dat" does.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      // Starts at 1 because the file already holds texts[0]: the first rewrite must bring the
      // other version.
      for (int k = 1; !stop; ++k) {
        // O_TRUNC empties the same file instead of replacing it, so a compile can meet it empty or
        // partly written.
        int fd = open(Path().c_str(), O_WRONLY | O_TRUNC);
        const std::string& t = texts[k % 2];
        // Writing in pieces of 64 KiB leaves moments in which only the start of a version is in
        // the file.
        for (size_t at = 0; fd >= 0 && at < t.size(); at += 65536)
          if (write(fd, t.data() + at, std::min<size_t>(65536, t.size() - at)) < 0) break;
        if (fd >= 0) close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
      }
    });
    // Each image was compiled from what the file held at one moment: one version, or the start of one
    // that was being written, never bytes of two versions.
    int mixed = 0;
    for (int i = 0; i < 40; ++i) {
      ImageHolder image(CompileModelFile(nullptr, u"C:\\m.dat", false));
      // Giving no image is a permitted outcome while the file is being rewritten.
      if (!image.p) continue;
      // The source record is found by a 32-bit offset from the start of the image, not through a
      // converted pointer.
      const uint8_t* source = image.p + Load32(image.p + kHdrSource);
      uint64_t size = Load64(source + kSourceSize), checksum = Load64(source + kSourceChecksum);
      bool one = false;
      // The size test must come first, as it keeps the checksum from reading beyond the end of t.
      // Summing only the first size bytes lets the start of a version pass as that version.
      for (const std::string& t : texts) one = one || (size <= t.size() && ModelTextChecksum(t.data(), size) == checksum);
      mixed += one ? 0 : 1;
    }
    stop = true;
    // The writer uses locals of this function by reference, and destroying a thread that was not
    // joined ends the process, so it is stopped and joined before the return.
    writer.join();
    return mixed;
  }));
}

}  // namespace
}  // namespace hlcs::test
