// The in-memory INI text: whole-file reads, section and key lookups with the cursor, and the section writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory.h"
#include "storage/ini_text.h"
#include "sysroot_fixture.h"

namespace hlcs::test {
namespace {

using namespace core;

// An in-memory text of the given bytes (as LoadIniText holds it).
class Text {
 public:
  explicit Text(const std::string& bytes) {
    text_.text = static_cast<char*>(AllocZero(bytes.size() + 1));
    text_.size = static_cast<uint32_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), text_.text);
  }
  ~Text() { FreeIniText(&text_); }
  const IniText& get() const { return text_; }

 private:
  IniText text_;
};

std::u16string Get(IniTextSection* section, const char16_t* key, uint32_t capacity = 64, bool* found = nullptr) {
  char16_t buffer[300] = {};
  IniTextGetString(key, u"-", buffer, capacity, section, found);
  return buffer;
}

TEST(IniText, KeysAreFoundInFileOrderWithoutRescanning) {
  Text t("x=0\r\n[Other]\r\nA=other\r\n[Main]\r\nA=1\r\nb=2\r\nA=3\r\nkey = spaced\r\nLast=end");
  IniTextSection s = FindIniTextSection(u"main", t.get());
  ASSERT_NE(s.body, nullptr);
  EXPECT_EQ(Get(&s, u"a"), u"1");  // case-insensitive, the first one
  EXPECT_EQ(Get(&s, u"B"), u"2");
  EXPECT_EQ(Get(&s, u"A"), u"3");  // the first one after the cursor
  EXPECT_EQ(Get(&s, u"A"), u"1");  // wraps once to the start of the section
  EXPECT_EQ(Get(&s, u"last"), u"end");  // the last line without a line end
  EXPECT_EQ(Get(&s, u"key"), u"-");  // blanks around '=' are no key line
  EXPECT_EQ(s.cursor, 0u);  // a missing key found no line: the search starts at the body again
  EXPECT_EQ(Get(&s, u"x"), u"-");  // before the section
  EXPECT_EQ(FindIniTextSection(u"Mai", t.get()).body, nullptr);
  IniTextSection none{};
  EXPECT_EQ(Get(&none, u"A"), u"-");
  // A value is cut to capacity - 1 bytes.
  EXPECT_EQ(Get(&s, u"Last", 3), u"en");
  bool found = true;
  Get(&s, u"nothing", 64, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(IniTextGetInt(u"b", 7, &s), 2);
  EXPECT_EQ(IniTextGetInt(u"missing", 7, &s), 7);
}

// The key index gives every answer, and leaves every cursor, as the search line by line does: repeated keys by
// the cursor, wrapping, missing keys, keys of other sections, case, keys with "=" and lines without one.
TEST(IniText, TheKeyIndexAnswersAsTheSearchLineByLine) {
  const struct {
    const char* text;
    std::vector<const char16_t*> keys;
  } kCases[] = {
      {"x=0\r\n[Other]\r\nA=other\r\n[Main]\r\nA=1\r\nb=2\r\nA=3\r\nkey = spaced\r\nLast=end",
       {u"a", u"B", u"A", u"A", u"last", u"key", u"x", u"A", u"b", u"nothing", u"b", u"A", u"A", u"key ", u""}},
      {"[Main]\nk=1\nK=2\nj=3\nk=4\n[Next]\nk=5\nlone\nj=6",
       {u"j", u"k", u"k", u"k", u"K", u"j", u"missing", u"k", u"lone", u"k", u"j"}},
      {"[Main]\na=b=c\na=d\nplain\n=empty\n", {u"a=b", u"a", u"a", u"", u"plain", u"a=b", u"a"}},
      {"[Main]", {u"a", u"a"}},
      {"[Main]\r\n[Main]\r\na=1\r\n", {u"a", u"a"}},
      {"[Main]\r\nx=1\r", {u"x", u"X", u"y", u"x"}},
      {"[Main]\n\xe9" "=1\nA=2\n", {u"\u00e9", u"a", u"\u00c9", u"\u00e9"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    Text t(c.text);
    IniTextSection plain = FindIniTextSection(u"main", t.get());
    IniTextSection indexed = plain;
    IniKeyIndex index;
    ASSERT_TRUE(index.Build(indexed));
    indexed.index = &index;
    for (size_t k = 0; k < c.keys.size(); ++k) {
      SCOPED_TRACE(k);
      bool foundPlain = false, foundIndexed = true;
      const std::u16string a = Get(&plain, c.keys[k], 64, &foundPlain);
      EXPECT_EQ(Get(&indexed, c.keys[k], 64, &foundIndexed), a);
      EXPECT_EQ(foundIndexed, foundPlain);
      EXPECT_EQ(indexed.cursor, plain.cursor);
    }
  }
  IniKeyIndex none;
  EXPECT_FALSE(none.Build(IniTextSection{}));
}

TEST(IniText, ReadsFilesWholeAndNeverCreatesThem) {
  TempSysRoot root;
  const std::string host = root.Host("c/f.ini");
  IniText missing = LoadIniText(u"C:\\f.ini", 0);
  EXPECT_EQ(missing.text, nullptr);
  EXPECT_EQ(GetFileAttributesW(u"C:\\f.ini"), INVALID_FILE_ATTRIBUTES);  // a read created nothing

  WriteHostFile(host, "[S]\r\nk=v\r\n");
  IniText small = LoadIniText(u"C:\\f.ini", 0);
  ASSERT_NE(small.text, nullptr);
  EXPECT_EQ(std::string(small.text), "[S]\r\nk=v\r\n");
  FreeIniText(&small);
  EXPECT_EQ(LoadIniText(u"C:\\f.ini", 1).text, nullptr);  // large-only: smaller than 64 KiB
  EXPECT_EQ(LoadIniText(u"\\\\server\\f.ini", 0).text, nullptr);  // not a drive-letter path

  WriteHostFile(host, std::string(kMaxIniTextBytes + 1, 'x'));
  EXPECT_EQ(LoadIniText(u"C:\\f.ini", 0).text, nullptr);  // files of megabytes are refused

  // A UTF-16 file is held as its bytes, whose first zero byte ends the text before any section: none is found.
  for (const std::string mark : {"\xff\xfe", "\xfe\xff"}) {
    std::string utf16 = mark;
    for (char c : std::string("[S]\r\nk=v\r\n"))
      utf16 += mark[0] == '\xff' ? std::string{c, '\0'} : std::string{'\0', c};
    WriteHostFile(host, utf16);
    IniText wide = LoadIniText(u"C:\\f.ini", 0);
    ASSERT_NE(wide.text, nullptr);
    EXPECT_EQ(wide.size, utf16.size());
    EXPECT_EQ(std::string(wide.text, wide.size), utf16);
    EXPECT_EQ(FindIniTextSection(u"S", wide).body, nullptr);
    FreeIniText(&wide);
  }
}

TEST(IniText, BinaryAndOddTextsStayInsideTheirBuffer) {
  const std::string inputs[] = {std::string("[S]\0k=v\r\n", 9), "[S", "[S]", "[S]\n", "\n\n\r\r[S]\rk=v", "[S]\nk",
                                "[S]\nk=", std::string(5000, '\n') + "[S]\nk=v"};
  for (const std::string& bytes : inputs) {
    Text t(bytes);
    IniTextSection s = FindIniTextSection(u"S", t.get());
    for (int i = 0; i < 3; ++i) Get(&s, u"k");
    s.cursor = 1u << 30;  // a stale cursor is not followed out of the text
    Get(&s, u"k");
  }
}

TEST(IniSectionWriter, LinesGrowWithoutBoundAndLineBreaksBecomeBlanks) {
  IniSectionWriter w;
  ASSERT_TRUE(w.AppendKey(u"a", u"1"));
  ASSERT_TRUE(w.AppendKey(u"", u"ignored"));
  ASSERT_TRUE(w.AppendKey(u"empty", u""));
  ASSERT_TRUE(w.AppendKey(u"text", u"one\r\nInjected=1\n[Other]"));
  EXPECT_FALSE(w.AppendKey(nullptr, u"x"));
  EXPECT_EQ(std::string(w.text()), "a=1\r\nempty=\r\ntext=one  Injected=1 [Other]\r\n");
  // Far beyond the 32,768 bytes a section once had.
  const std::u16string big(4000, u'x');
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(w.AppendKey(u"k", big.c_str()));
  EXPECT_GT(w.length(), 160000u);
  char16_t* list = w.ToSectionList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::u16string(list), u"a=1");
  const char16_t* third = list + 4 + 7;
  EXPECT_EQ(std::u16string(third), u"text=one  Injected=1 [Other]");
  FreeMem(list);
}

TEST(IniSectionWriter, LineEndsBecomeOneZeroEach) {
  std::u16string text = u"a=1\r\nb=2\n\nc=3\rd";
  uint32_t n = LinesToSectionList(text.data(), static_cast<uint32_t>(text.size()));
  EXPECT_EQ(std::u16string(text.data(), n), std::u16string(u"a=1\0b=2\0c=3\0d", 13));
}

}  // namespace
}  // namespace hlcs::test
